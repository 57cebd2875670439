/*
 * Builds a message box from labels and buttons and shows it as a modal pop-up. A triggered button
 * and the Escape key both end in choose(), which closes the alert once, schedules its deletion and
 * only then hands the chosen text to the callback. The constructor takes the button list as it is,
 * while show() makes sure there is at least one.
 */
#include "kit/controls/Alert.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/PopUpManager.h"

namespace kit {
namespace {

// Messages wrap at this width.
constexpr double MESSAGE_WIDTH = 360;

} // namespace

Alert* Alert::show(const QString& text, const QString& title, QStringList buttons, Callback callback,
                   DisplayObject* parent)
{
    if (buttons.isEmpty())
        buttons << QStringLiteral("OK");
    auto* alert = new Alert(text, title, buttons, std::move(callback));
    PopUpManager::addPopUp(alert, parent, true, true);
    // The first button takes the focus, so Enter and Space answer at once.
    if (auto* first = qobject_cast<Button*>(alert->_buttonGroup->getChildAt(0)))
        first->setFocus();
    return alert;
}

Alert::Alert(const QString& text, const QString& title, const QStringList& buttons, Callback callback)
    : _message(text), _title(title), _buttons(buttons), _callback(std::move(callback)), _messageLabel(new Label(text)),
      _buttonGroup(new LayoutGroup)
{
    if (!title.isEmpty()) {
        auto* header = new LayoutGroup;
        auto* titleLabel = new Label(title);
        titleLabel->set_variant(Label::VARIANT_HEADING);
        header->addChild(titleLabel);
        set_header(header);
    }
    _messageLabel->set_variant(CHILD_VARIANT_MESSAGE);
    _messageLabel->set_wordWrap(true);
    _messageLabel->set_maxWidth(MESSAGE_WIDTH);
    addChild(_messageLabel);
    for (const QString& label : buttons) {
        auto* button = new Button(label);
        button->set_variant(CHILD_VARIANT_BUTTON);
        button->addEventListener(Button::TRIGGER, [this, label](Event&) { choose(label); });
        _buttonGroup->addChild(button);
    }
    set_footer(_buttonGroup);
    addEventListener(KeyboardEvent::KEY_DOWN, [this](Event& e) {
        const auto* key = e.as<KeyboardEvent>();
        // An alert constructed directly may have no buttons, and last() needs a non-empty list;
        // Escape then does nothing.
        if (key && key->keyCode() == Keyboard::ESCAPE && !_buttons.isEmpty())
            choose(_buttons.last());
    });
}

void Alert::choose(const QString& buttonText)
{
    // Deletion is deferred, so another trigger or key can still arrive; the flag keeps the
    // callback to one call.
    if (_closed)
        return;
    _closed = true;
    if (PopUpManager::isPopUp(this))
        PopUpManager::removePopUp(this);
    // The copy does not depend on the alert's members, and the callback runs last, with the pop-up
    // already removed.
    const Callback callback = _callback;
    deleteLater();
    if (callback)
        callback(buttonText);
}

} // namespace kit
