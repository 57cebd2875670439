#pragma once

#include <QByteArray>
#include <vector>

namespace platform {

// One header line of a request or a reply, as sent or received (names keep their case).
struct HttpHeader {
    QByteArray name;
    QByteArray value;
    bool operator==(const HttpHeader&) const = default;
};

using HttpHeaders = std::vector<HttpHeader>;

} // namespace platform
