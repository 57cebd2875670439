#include "scripts/utils/ExceptionListener.h"

namespace tesmora {

std::vector<ExceptionListener::Handler>& ExceptionListener::onException()
{
    static std::vector<Handler> handlers;
    return handlers;
}

void ExceptionListener::notify(const std::any& value)
{
    // A copy: a handler may add another while the list is walked.
    const std::vector<Handler> handlers = onException();
    for (const Handler& handler : handlers)
        handler(value);
}

} // namespace tesmora
