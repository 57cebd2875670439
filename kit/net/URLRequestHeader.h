#pragma once

#include <QString>

namespace kit {

// One extra header of a URLRequest.
struct URLRequestHeader {
    QString name;
    QString value;
    bool operator==(const URLRequestHeader&) const = default;
};

} // namespace kit
