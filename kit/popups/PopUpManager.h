#pragma once

#include <functional>

namespace kit {

class Control;
class DisplayObject;
class Event;
class EventDispatcher;
class KeyboardEvent;
class MouseEvent;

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
    // Whether popUp is shown and no other pop-up has been shown above it since.
    static bool isTopMostPopUp(const DisplayObject* popUp);
    // The shown pop-up that holds object (object itself, or one of its display
    // ancestors), or whose modal blocker object is; null for anything outside every
    // pop-up, such as the stage or the application's screens.
    static DisplayObject* popUpContaining(const EventDispatcher* object);
    // For a pop-up that closes itself on keys and clicks heard on the stage: whether
    // such an event is its own to act on. It is while popUp is the topmost pop-up and
    // the event's target lies in popUp, in its blocker or outside every pop-up. A target
    // that left the stage while the event was delivered (an alert closed by that very
    // key) counts as inside another pop-up: the event was that one's.
    static bool isStageEventFor(const DisplayObject* popUp, const Event& event);
    // For such a pop-up: whether a key heard on the stage closes it (Escape, its own).
    static bool isCloseKeyFor(const DisplayObject* popUp, const KeyboardEvent& event);
    // For such a pop-up: whether a click heard on the stage lies outside it (its bounds
    // on the stage) and is its own to act on. StageCloseListeners hears both.
    static bool isClickOutside(const DisplayObject* popUp, const MouseEvent& event);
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
