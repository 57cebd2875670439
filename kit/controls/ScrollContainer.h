#pragma once

#include "kit/controls/VerticalScroller.h"
#include "kit/core/Control.h"
#include "kit/layout/ILayout.h"
#include "kit/layout/LayoutGroup.h"

#include <memory>

namespace kit {

class ScrollBar;

// Shows a laid-out content in a window of its own size and scrolls it vertically, by the
// mouse wheel anywhere over the view (the room between its controls included) and by a
// scroll bar shown while the content is higher than the view.
// Children added to the container are its content, placed by its layout (a style
// property) at the view's width; nothing outside the view is drawn or hit.
//
// fixedScrollBars: the scroll bar takes room of its own beside the content; otherwise it
// floats over the content's right edge. The kit's default look fixes them, so that the
// bar never hides what lies at the content's right edge.
class ScrollContainer : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("ScrollContainer");
    // Dispatched after scrollY changed.
    inline static const QString SCROLL = QStringLiteral("scroll");

    ScrollContainer();
    ~ScrollContainer() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    ILayout* layout() const { return _layout.get().get(); }
    void set_layout(std::shared_ptr<ILayout> layout);
    ILayout* clearStyle_layout();
    KIT_STYLE_PROPERTY(bool, fixedScrollBars)
    // Pixels scrolled per wheel step (three steps per notch).
    KIT_STYLE_PROPERTY(double, scrollStep)
    // Whether the content is laid out at least as high as the view, so that its layout's
    // vertical alignment places a content that fits (a column centred in the view); a
    // higher content scrolls as ever. Off until set.
    bool contentFillsView() const { return _contentFillsView; }
    void set_contentFillsView(bool value);

    double scrollY() const { return _scroller.scrollY(); }
    // Kept within 0 and maxScrollY().
    void set_scrollY(double value) { _scroller.set_scrollY(value); }
    double maxScrollY() const { return _scroller.maxScrollY(); }

    // Children go into the scrolled content.
    KIT_CHILDREN_IN(_content)

    Hit hitTarget(const QPointF& local) override;

    LayoutGroup* contentGroup() const { return _content; }
    // Scrolls so that descendant is wholly in view (its top, when it is taller than the
    // view), laid out as it is now: right after the content changed too. The keyboard focus
    // does this for whatever takes it (Tab included).
    void scrollToShow(const DisplayObject* descendant);
    // Scrolls to the end of the content, laid out as it is now.
    void scrollToEnd();
    // Styled by the theme as (ScrollBar, no variant).
    ScrollBar* scrollBar() const { return _bar; }

protected:
    bool clipsChildren() const override { return true; }
    void update() override;

private:
    void validateContent();

    LayoutGroup* _content;
    ScrollBar* _bar;
    VerticalScroller _scroller;
    StyleValue<std::shared_ptr<ILayout>> _layout{nullptr};
    StyleValue<bool> _fixedScrollBars{false};
    StyleValue<double> _scrollStep{VerticalScroller::WHEEL_STEP};
    bool _layingOut = false;
    bool _contentFillsView = false;
};

} // namespace kit
