#pragma once

#include "kit/controls/TextInput.h"

#include <memory>

namespace kit {
class AssetLoader;
}

namespace tesmora {

// The search box of the collection screens' header: a text input in the theme's
// header-search look that shows a small Enter-key picture at its right end while it
// holds text, telling the user that Enter starts the search. The control itself does
// nothing on Enter; its owner listens for the key. It takes the header-search variant on
// construction, so the theme styles it in that look from the start.
class SearchTextInput : public kit::TextInput {
    Q_OBJECT
public:
    inline static const QString ENTER_KEY_ICON = QStringLiteral("images/icoEnterKey.png");

    explicit SearchTextInput(const QString& text = {}, const QString& prompt = {}, kit::Listener onChange = {});
    ~SearchTextInput() override;

    // The Enter-key picture; a child of the control from initialize on.
    kit::AssetLoader* imgEnterKey() const { return _imgEnterKey; }

protected:
    void initialize() override;
    void update() override;

private:
    void onTextInputChange(kit::Event& event);
    void showEnterKeyForText();

    kit::AssetLoader* _imgEnterKey;
    // Holds the picture until initialize makes it a child.
    std::unique_ptr<kit::AssetLoader> _unplacedEnterKey;
};

} // namespace tesmora
