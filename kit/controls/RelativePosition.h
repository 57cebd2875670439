#pragma once

namespace kit {

// Where something sits relative to another: a form item's text beside its content, a
// callout beside its origin.
enum class RelativePosition { TOP, RIGHT, BOTTOM, LEFT };

} // namespace kit
