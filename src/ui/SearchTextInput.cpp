#include "ui/SearchTextInput.h"

#include "themes/AppTheme.h"

#include "kit/controls/AssetLoader.h"

namespace tesmora {

namespace {
// The picture is 22 pixels high and its left edge 26 pixels from the control's right edge.
constexpr double ICON_RIGHT_OFFSET = 26;
constexpr double ICON_HEIGHT = 22;
} // namespace

SearchTextInput::SearchTextInput(const QString& text, const QString& prompt, kit::Listener onChange)
    : kit::TextInput(text, prompt, std::move(onChange)),
      _unplacedEnterKey(std::make_unique<kit::AssetLoader>(ENTER_KEY_ICON))
{
    _imgEnterKey = _unplacedEnterKey.get();
    // The theme styles a control once, just before its initialize: the variant must be in
    // place by then, or the input keeps the plain text input's look (and its state skins).
    set_variant(AppTheme::THEME_VARIANT_HEADER_SEARCH);
}

SearchTextInput::~SearchTextInput() = default;

void SearchTextInput::initialize()
{
    addEventListener(kit::Event::CHANGE, this, &SearchTextInput::onTextInputChange);
    TextInput::initialize();
    addChild(_unplacedEnterKey.release()); // topmost, above the text
    showEnterKeyForText();
}

void SearchTextInput::onTextInputChange(kit::Event&)
{
    showEnterKeyForText();
}

void SearchTextInput::showEnterKeyForText()
{
    _imgEnterKey->set_visible(!text().isEmpty());
}

void SearchTextInput::update()
{
    if (isInvalid(kit::InvalidationFlag::SIZE))
        _imgEnterKey->setPosition(width() - ICON_RIGHT_OFFSET, (height() - ICON_HEIGHT) * 0.5);
    TextInput::update();
}

} // namespace tesmora
