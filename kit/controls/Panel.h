#pragma once

#include "kit/controls/VerticalScroller.h"
#include "kit/core/Control.h"
#include "kit/layout/ILayout.h"
#include "kit/layout/LayoutGroup.h"

#include <memory>

namespace kit {

class ScrollBar;

// A box with an optional header above and footer below its content (the base of titled
// pop-up windows). Children added to the panel are its content, placed by its layout (a
// style property). Header and footer are any display objects; a control among them that
// has no variant of its own gets CHILD_VARIANT_HEADER / CHILD_VARIANT_FOOTER, so the
// theme can style it. Header and footer span the panel's width.
//
// The panel owns its header and footer; a replaced one is taken out and handed back.
//
// A panel of fixed height whose content needs more room than lies between header and
// footer scrolls it: by the mouse wheel and by a scroll bar (styled as ScrollBar, no
// variant) beside the content, which then lays out that much narrower. Content that fits
// is laid out at the full room, so percentage heights fill it.
class Panel : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("Panel");
    inline static const QString CHILD_VARIANT_HEADER = QStringLiteral("panel_header");
    inline static const QString CHILD_VARIANT_FOOTER = QStringLiteral("panel_footer");

    Panel();
    ~Panel() override;
    QString styleContext() const override { return STYLE_CONTEXT; }
    // A window class of the application's own gets the panel's look unless styled itself.
    QString baseStyleContext() const override { return STYLE_CONTEXT; }

    DisplayObject* header() const { return _header; }
    void set_header(DisplayObject* header);
    DisplayObject* footer() const { return _footer; }
    void set_footer(DisplayObject* footer);

    ILayout* layout() const { return _layout.get().get(); }
    void set_layout(std::shared_ptr<ILayout> layout);
    ILayout* clearStyle_layout();

    // Children go into the content area.
    KIT_CHILDREN_IN(_content)

    // The group that holds the content (tests, subclasses).
    LayoutGroup* contentGroup() const { return _content; }

    double scrollY() const { return _scroller.scrollY(); }
    // Kept within 0 and maxScrollY().
    void set_scrollY(double value) { _scroller.set_scrollY(value); }
    // The keys scroll the content (VerticalScroller::set_scrollsByKeys): for a pane of text
    // to read, where the panel itself is the stop in the Tab order.
    bool scrollsByKeys() const { return _scroller.scrollsByKeys(); }
    void set_scrollsByKeys(bool value) { _scroller.set_scrollsByKeys(value); }
    double maxScrollY() const { return _scroller.maxScrollY(); }
    // Pixels scrolled per wheel step (three steps per notch).
    KIT_STYLE_PROPERTY(double, scrollStep)
    ScrollBar* scrollBar() const { return _bar; }
    // Scrolls so that descendant (in the content) and its focus ring are wholly in view, or
    // its top when it is taller than the room; the keyboard focus does this for whatever
    // takes it, and again after each layout that moves it, until the person scrolls.
    void scrollToShow(const DisplayObject* descendant) { _scroller.scrollToShow(descendant); }

protected:
    void update() override;
    // The variant a header or footer without one gets.
    virtual QString headerVariant() const { return CHILD_VARIANT_HEADER; }
    virtual QString footerVariant() const { return CHILD_VARIANT_FOOTER; }

private:
    void setPart(DisplayObject*& slot, DisplayObject* part, ListenerId& listener);
    QSizeF naturalSize(DisplayObject* part, bool fitWidth);
    // Lays the content out in a room of the given height; true when it scrolls there.
    bool layoutContent(double width, double room);

    LayoutGroup* _viewport;
    LayoutGroup* _content;
    ScrollBar* _bar;
    VerticalScroller _scroller;
    DisplayObject* _header = nullptr;
    DisplayObject* _footer = nullptr;
    ListenerId _headerListener;
    ListenerId _footerListener;
    ListenerId _contentListener;
    StyleValue<std::shared_ptr<ILayout>> _layout{nullptr};
    StyleValue<double> _scrollStep{VerticalScroller::WHEEL_STEP};
    bool _layingOut = false;
};

} // namespace kit
