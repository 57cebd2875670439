#pragma once

namespace kit {

// Where items sit across a row's width. JUSTIFY stretches controls to the full width
// where the layout stretches items across (a vertical layout); along a row it is LEFT.
enum class HorizontalAlign { LEFT, CENTER, RIGHT, JUSTIFY };

} // namespace kit
