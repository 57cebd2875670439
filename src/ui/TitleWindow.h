#pragma once

#include "themes/AppTheme.h"

#include "kit/controls/Panel.h"
#include "kit/events/EventDispatcher.h"

namespace kit {
class Button;
class KeyboardEvent;
class Label;
class LayoutGroup;
class MouseEvent;
} // namespace kit

namespace tesmora {

// The base of the application's titled pop-up windows: a panel whose header holds the
// title, a flexible gap and a close button. The user drags the window by its header
// (not from the close button or another focusable control in it).
//
// Closing: the window dispatches "close" when its close button is triggered, or when
// Escape or the platform's back key is pressed while the focus is inside it, whether the
// close button is shown or not. It never removes itself: the code that showed it removes
// it through the pop-up manager in answer to "close".
//
// Subclassing: build the content (and footer) in initialize(), then call
// TitleWindow::initialize() last so the header is built after the content; an override of
// update() calls TitleWindow::update() at its end; closeButton_triggerHandler() may be
// overridden (a window that removes itself there). A subclass that sets _titleLabel or
// _closeButton before initialize places it in the header itself.
//
// Styles are looked up under "TitleWindow", never "Panel".
class TitleWindow : public kit::Panel {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("TitleWindow");
    // The variants of the header parts, which the theme styles.
    inline static const QString CHILD_VARIANT_HEADER = AppTheme::TITLE_WINDOW_HEADER;
    inline static const QString CHILD_VARIANT_TITLE = AppTheme::TITLE_WINDOW_TITLE;
    inline static const QString CHILD_VARIANT_CLOSE_BUTTON = AppTheme::TITLE_WINDOW_CLOSE_BUTTON;

    TitleWindow();
    ~TitleWindow() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    // Shown in the header; empty shows an empty title.
    const QString& title() const { return _title; }
    void set_title(const QString& value);
    // Whether the close button is shown, usable and laid out; false at first.
    bool closeEnabled() const { return _closeEnabled; }
    void set_closeEnabled(bool value);

    // Variants the header and footer take on every refresh; empty leaves theirs.
    KIT_STYLE_PROPERTY(QString, customHeaderVariant)
    KIT_STYLE_PROPERTY(QString, customFooterVariant)

    kit::Label* titleLabel() const { return _titleLabel; }
    kit::Button* closeButton() const { return _closeButton; }
    // Whether a drag by the header is in progress.
    bool dragging() const { return _dragTarget != nullptr; }

    // Stops a drag in progress and removes the window's listeners.
    void dispose() override;

protected:
    void initialize() override;
    void update() override;
    void updateTitle();
    void updateCloseButton();
    // Dispatches "close" (not bubbling, not cancelable); removes nothing.
    virtual void closeButton_triggerHandler(kit::Event& event);
    void dispatchClose();

    kit::Label* _titleLabel = nullptr;
    kit::Button* _closeButton = nullptr;

private:
    kit::LayoutGroup* buildHeader();
    // Whether a press on target (inside the header) may start a drag.
    bool startsDrag(kit::EventDispatcher* target, const kit::EventDispatcher* header) const;
    void endDrag();
    void titleWindow_keyDownHandler(kit::KeyboardEvent& event);
    void titleWindow_header_mouseDownHandler(kit::MouseEvent& event);
    void titleWindow_header_stage_mouseMoveHandler(kit::MouseEvent& event);
    void titleWindow_header_stage_mouseUpHandler(kit::MouseEvent& event);

    QString _title;
    bool _closeEnabled = false;
    kit::DisplayObject* _dragTarget = nullptr;
    double _dragStartX = 0;
    double _dragStartY = 0;
    double _dragStartStageX = 0;
    double _dragStartStageY = 0;
    kit::StyleValue<QString> _customHeaderVariant;
    kit::StyleValue<QString> _customFooterVariant;
    kit::ScopedListeners _dragListeners; // on the stage, while dragging
};

} // namespace tesmora
