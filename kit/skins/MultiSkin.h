#pragma once

#include "kit/skins/ProgrammaticSkin.h"

#include <QHash>

namespace kit {

// A skin that shows one display object per state of its control: the view set for the
// current state, else disabledView while the control is disabled, else selectedView
// while it is a selected IToggle, else defaultView. Only the shown view is a child.
//
// Views belong to the skin (a replaced view is deleted; one view may serve several
// states). Unsized, the skin measures as its shown view (at least minWidth by
// minHeight); sized, it sizes a view that is a control or a skin to its own size and
// leaves other display objects as they are drawn.
class MultiSkin : public ProgrammaticSkin {
    Q_OBJECT
public:
    MultiSkin();
    ~MultiSkin() override;

    DisplayObject* defaultView() const { return _defaultView; }
    void set_defaultView(DisplayObject* view);
    DisplayObject* selectedView() const { return _selectedView; }
    void set_selectedView(DisplayObject* view);
    DisplayObject* disabledView() const { return _disabledView; }
    void set_disabledView(DisplayObject* view);
    // Null removes the state's view.
    void setViewForState(const QString& state, DisplayObject* view);
    DisplayObject* getViewForState(const QString& state) const;

    // The view shown now (null when there is none for the state).
    DisplayObject* currentView() const { return _shown; }

protected:
    void draw() override;
    QSizeF measuredSize() const override;
    void contextChanged() override;

private:
    DisplayObject* pickView() const;
    void replace(DisplayObject*& slot, DisplayObject* view);
    void release(DisplayObject* old);
    bool holds(const DisplayObject* view) const;
    void sizeView(DisplayObject* view);

    DisplayObject* _defaultView = nullptr;
    DisplayObject* _selectedView = nullptr;
    DisplayObject* _disabledView = nullptr;
    QHash<QString, DisplayObject*> _stateViews;
    DisplayObject* _shown = nullptr;
};

} // namespace kit
