#pragma once

namespace kit {

// How a layout group without an explicit size sizes itself: to the stage, or to what
// its layout measures of its content.
enum class AutoSizeMode { STAGE, CONTENT };

} // namespace kit
