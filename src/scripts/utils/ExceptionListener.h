#pragma once

#include <any>
#include <functional>
#include <vector>

namespace tesmora {

// A list of handlers for failures that a caller wants reported: each takes one value of
// any kind (a std::exception_ptr for an exception, a text, a number). Handlers are kept
// in the order they were added. Main thread only.
class ExceptionListener {
public:
    ExceptionListener() = delete;

    using Handler = std::function<void(const std::any&)>;
    static std::vector<Handler>& onException();
    // Calls every handler with value, in order.
    static void notify(const std::any& value);
};

} // namespace tesmora
