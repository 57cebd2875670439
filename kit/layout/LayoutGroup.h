#pragma once

#include "kit/core/Control.h"
#include "kit/layout/AutoSizeMode.h"
#include "kit/layout/ILayout.h"

#include <memory>

namespace kit {

// A control that holds children and places them with its layout (a style property, so a
// theme can give one). Without a layout the children keep their positions.
//
// Size: an explicit width or height wins; otherwise autoSizeMode decides: CONTENT (the
// default) takes what the layout measures of the children (at least the background
// skin's own size), STAGE takes the stage's size and follows it.
//
// Every child takes part: controls (unless includeInLayout is false) and plain display
// objects such as shapes and bitmaps, placed at their drawn size. A child control's
// resize, layout data or includeInLayout change lays the group out again at the next
// validation; a plain display object that draws anew needs setInvalid(LAYOUT).
class LayoutGroup : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("LayoutGroup");
    // The default look's tool bar: a row of controls on a header-coloured strip.
    inline static const QString VARIANT_TOOL_BAR = QStringLiteral("toolBar");

    LayoutGroup();
    ~LayoutGroup() override;

    ILayout* layout() const { return _layout.get().get(); }
    // The group shares ownership of the layout (keep a pointer to change its settings).
    void set_layout(std::shared_ptr<ILayout> layout);
    ILayout* clearStyle_layout();

    AutoSizeMode autoSizeMode() const { return _autoSizeMode; }
    void set_autoSizeMode(AutoSizeMode value);

    QString styleContext() const override { return STYLE_CONTEXT; }
    void dispose() override;

protected:
    void update() override;
    void childAdded(DisplayObject* child) override;
    void childRemoved(DisplayObject* child) override;
    void childInvalidated(Control& child) override;
    void stageJoined() override;
    void stageLeaving() override;

private:
    void layoutChildren();
    ILayout::Result measureWithoutLayout(const std::vector<DisplayObject*>& items) const;
    void onChildChange(Event& event);
    void watchLayout();
    void listenToStage();

    StyleValue<std::shared_ptr<ILayout>> _layout{nullptr};
    ILayout* _watchedLayout = nullptr;
    ListenerId _layoutListener;
    AutoSizeMode _autoSizeMode = AutoSizeMode::CONTENT;
    bool _layingOut = false;
    ScopedListeners _stageListening;
};

} // namespace kit
