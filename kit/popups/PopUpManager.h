#pragma once

#include <functional>

namespace kit {

class Control;
class DisplayObject;

// Shows display objects above everything else in the window: modal ones behind a
// semi-transparent blocker that swallows the pointer events meant for what lies beneath
// (stage listeners still hear them), centred ones kept centred when the window resizes.
//
// Ownership: while shown, the pop-up belongs to the stage's pop-up layer; removePopUp
// hands it back to the caller, who keeps, re-shows or deletes it (deleteLater() from
// within its own handlers). Blockers belong to the layer.
class PopUpManager {
public:
    PopUpManager() = delete;

    // Shows popUp on the stage of parent (or of the top-level application when parent is
    // null or not on a stage). Throws std::logic_error when there is no stage at all.
    static DisplayObject* addPopUp(DisplayObject* popUp, DisplayObject* parent, bool isModal = true,
                                   bool isCentered = true);
    // Takes a shown pop-up off the screen; does nothing for one that is not shown.
    static DisplayObject* removePopUp(DisplayObject* popUp);
    static bool isPopUp(const DisplayObject* popUp);
    static void centerPopUp(DisplayObject* popUp);

    // The application's root control: the one registered with set_topLevelApplication,
    // else the first control on the main window's stage; null before there is one.
    static Control* topLevelApplication();
    static void set_topLevelApplication(Control* application);

    // Makes the blocker shown behind modal pop-ups (a look can install its own); the
    // default is black at 25 % opacity. The layer sizes it to the stage.
    using OverlayFactory = std::function<DisplayObject*()>;
    static void set_overlayFactory(OverlayFactory factory);
    static DisplayObject* createOverlay();
};

} // namespace kit
