#pragma once

namespace kit {

class DefaultTheme;

// The default styles of each control family, one file per family in this folder.
// DefaultTheme's constructor calls every function listed here (in DefaultTheme.cpp).

void registerLayoutGroupStyles(DefaultTheme& theme);

// -- controls (labels, buttons, inputs, panels...) --
void registerLabelStyles(DefaultTheme& theme);
void registerButtonStyles(DefaultTheme& theme);
void registerCheckStyles(DefaultTheme& theme);
void registerTextInputStyles(DefaultTheme& theme);
void registerFormItemStyles(DefaultTheme& theme);
void registerPanelStyles(DefaultTheme& theme);
void registerChooserStyles(DefaultTheme& theme);
void registerScrollBarStyles(DefaultTheme& theme);
// The panel's white surface with a soft shadow, for every raised box (pop-ups, callouts).
class RectangleSkin;
RectangleSkin* raisedSurfaceSkin(DefaultTheme& theme);

// -- collections (lists, grids, tab bars, navigators...) --
void registerListViewStyles(DefaultTheme& theme);
void registerGridViewStyles(DefaultTheme& theme);
void registerTabBarStyles(DefaultTheme& theme);

} // namespace kit
