#pragma once

namespace tesmora {

// The kind of a toast: something runs, something finished, something went wrong.
enum class NotificationType { WORKING = 0, COMPLETED = 1, ERROR = 2 };

} // namespace tesmora
