#pragma once

namespace kit {

// Where items sit across a column's height. JUSTIFY stretches controls to the full
// height where the layout stretches items across (a horizontal layout); down a column
// it is TOP.
enum class VerticalAlign { TOP, MIDDLE, BOTTOM, JUSTIFY };

} // namespace kit
