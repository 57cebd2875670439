#pragma once

#include <QtGlobal>

namespace tesmora {

// Every colour of the application theme, as 0xRRGGBB. One name per use, so that a colour
// shared by two looks can later part ways without a search through the style functions.
class AppPalette {
public:
    AppPalette() = delete;

    // Text
    static constexpr quint32 LABEL_TEXT = 0x000000;
    static constexpr quint32 LINK_TEXT = 0x000000;
    static constexpr quint32 FORM_ITEM_TEXT = 0x999999;
    static constexpr quint32 INPUT_TEXT = 0x333333;
    static constexpr quint32 INPUT_PROMPT_TEXT = 0x666666;
    static constexpr quint32 TITLE_WINDOW_TITLE_TEXT = 0x292929;
    static constexpr quint32 GRID_HEADER_TEXT = 0x895400;
    static constexpr quint32 ROOT_TAB_TEXT = 0x996633;

    // Text input
    static constexpr quint32 INPUT_FILL = 0xFFFFFF;
    static constexpr quint32 INPUT_DISABLED_FILL = 0xCCCCCC;
    static constexpr quint32 INPUT_BORDER = 0x4B4B4B;
    static constexpr quint32 INPUT_FOCUS_GLOW = 0x27A5EC;
    // The ring around the control with the keyboard focus: the inputs' focus blue, so the
    // focus looks alike wherever it is.
    static constexpr quint32 FOCUS_RING = 0x27A5EC;
    // The line around a grid's current row while the grid has the keyboard focus: a
    // darker blue of the same hue, 4.9:1 on white and 4.1:1 on the rows' #ECECEC band,
    // where the ring's own blue would be under 3:1.
    static constexpr quint32 CURRENT_ROW = 0x1B75BB;
    // The glow filter's own default colour: an input in error glows red.
    static constexpr quint32 INPUT_ERROR_GLOW = 0xFF0000;

    // Header search field and the drop-down beside it
    static constexpr quint32 HEADER_SEARCH_FILL = 0xBAAECC;
    static constexpr quint32 HEADER_SEARCH_BORDER = 0x9D8BB9;
    static constexpr quint32 HEADER_DROPDOWN_FILL = 0xBAAECC;
    // States the kit would draw in its own greys and blue, in shades of the header's purple.
    static constexpr quint32 HEADER_DROPDOWN_HOVER_FILL = 0xAD9FC3;
    static constexpr quint32 HEADER_DROPDOWN_DOWN_FILL = 0x9D8BB9;
    static constexpr quint32 HEADER_SEARCH_FOCUS_BORDER = 0x5E4A86;
    static constexpr quint32 HEADER_SEARCH_ERROR_BORDER = 0xB00043;
    // Readable on the purple fill: the prompt by 4.6:1, disabled text by 3.5:1.
    static constexpr quint32 HEADER_SEARCH_PROMPT_TEXT = 0x4A3F5C;
    static constexpr quint32 HEADER_SEARCH_DISABLED_TEXT = 0x5C5070;

    // Large green call-to-action button
    static constexpr quint32 GREEN_BUTTON_FILL = 0x158532;
    static constexpr quint32 GREEN_BUTTON_HOVER_FILL = 0x12B33C;
    static constexpr quint32 GREEN_BUTTON_TEXT = 0xFFFFFF;
    static constexpr quint32 GREEN_BUTTON_DISABLED_TEXT = 0x666666;

    // Main section tab bar
    static constexpr quint32 ROOT_TABBAR_FILL = 0xEDEDF5;
    static constexpr quint32 ROOT_TAB_FILL = 0xECECEC;
    static constexpr quint32 ROOT_TAB_BORDER = 0xF5F5F5;
    static constexpr quint32 ROOT_TAB_SELECTED_FILL = 0xF5F5F5;
    static constexpr quint32 ROOT_TAB_SELECTED_BORDER = 0xF5F5F5;
    // Pointer and disabled states, between the tab's own greys.
    static constexpr quint32 ROOT_TAB_HOVER_FILL = 0xF1F1F1;
    static constexpr quint32 ROOT_TAB_DOWN_FILL = 0xE3E3E3;
    static constexpr quint32 ROOT_TAB_DISABLED_TEXT = 0xBFA58A;

    // Grids
    static constexpr quint32 GRID_HEADER_FILL = 0xD3DBCD;
    static constexpr quint32 GRID_HEADER_BORDER = 0xD9D9D9;
    static constexpr quint32 GRID_SORT_ARROW = 0xB00043;
    static constexpr quint32 GRID_SORT_ARROW_DISABLED = 0xCCCCCC;
    static constexpr quint32 GRID_ROW_SELECTED_FILL = 0xECECEC;

    // Notification box
    static constexpr quint32 NOTIFICATION_FILL = 0xFFFFCC;
    static constexpr quint32 NOTIFICATION_BORDER = 0xBAAECC;

    // Popup window
    static constexpr quint32 TITLE_WINDOW_HEADER_FILL = 0xEAEAEA;
    static constexpr quint32 CLOSE_BUTTON_BORDER = 0x000000;
    static constexpr quint32 CLOSE_BUTTON_CROSS = 0x000000;
    static constexpr quint32 CLOSE_BUTTON_GRADIENT_LIGHT = 0xFFFFFF;
    static constexpr quint32 CLOSE_BUTTON_GRADIENT_DARK = 0xCCCCCC;

    // Drawn icons get their measured size from a rectangle in this colour at alpha 0.
    static constexpr quint32 SIZING_RECT = 0xFF00FF;
};

} // namespace tesmora
