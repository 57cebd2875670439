#pragma once

#include "kit/display/DisplayObjectContainer.h"

#include <QPointer>
#include <vector>

namespace kit {

class Stage;

// The layer above everything else on a stage that holds the pop-ups, in the order they
// were added, each modal one with an overlay (the blocker) right beneath it. The blocker
// takes the pointer events that would reach what lies beneath, and the keyboard focus is
// kept inside the topmost modal pop-up. A pop-up that goes with the focus inside it gives
// the focus back to where it was when the pop-up opened. Pop-ups may draw outside their
// own bounds; the layer covers the whole stage. Reached through PopUpManager.
class PopUpLayer : public DisplayObjectContainer {
    Q_OBJECT
public:
    explicit PopUpLayer(Stage* stage);

    DisplayObject* add(DisplayObject* popUp, bool modal, bool centered);
    // A pop-up that is not here is returned untouched.
    DisplayObject* remove(DisplayObject* popUp);
    bool isPopUp(const DisplayObject* popUp) const;
    void center(DisplayObject* popUp);
    int popUpCount() const { return static_cast<int>(_entries.size()); }
    // The blocker behind a modal pop-up (null for others).
    DisplayObject* overlayOf(const DisplayObject* popUp) const;
    // The pop-up shown last (above all others), or null.
    DisplayObject* topPopUp() const;
    // The modal pop-up shown last, which holds the keyboard, or null.
    DisplayObject* topModalPopUp() const;
    // The pop-up that is child itself, or whose blocker child is; null for anything else.
    DisplayObject* popUpOfChild(const DisplayObject* child) const;

    // Called by the stage.
    void setLayerSize(int width, int height);
    void keepFocus(QWidget* focused);

protected:
    bool clipsChildren() const override { return true; }
    bool focusNextPrevChild(bool next) override;
    QRectF ownPaintBounds() const override;
    void childDeleted() override;

private:
    struct Entry {
        QPointer<DisplayObject> popUp;
        QPointer<DisplayObject> overlay;
        bool centered = false;
        ListenerId resizeListener;
        QPointer<QWidget> previousFocus;
    };

    Entry* find(const DisplayObject* popUp);
    const Entry* find(const DisplayObject* popUp) const;
    DisplayObject* makeOverlay();
    void fitOverlay(DisplayObject* overlay);
    const Entry* topModal() const;
    // Drops the entry at it: its blocker goes, and the focus it held goes back.
    void forget(std::vector<Entry>::iterator it);
    // Whether the focus can go back to widget as leaving goes: still on the stage, shown,
    // enabled, not in leaving, and inside modal, the topmost modal pop-up left (if any).
    bool canTakeFocusBack(const QWidget* widget, const QWidget* leaving, const QWidget* modal) const;

    Stage* _stage;
    int _width = 0;
    int _height = 0;
    std::vector<Entry> _entries;
};

} // namespace kit
