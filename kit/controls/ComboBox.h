#pragma once

#include "kit/controls/ITextControl.h"
#include "kit/controls/ListChooser.h"

#include <any>
#include <memory>
#include <optional>

namespace kit {

class Button;
class KeyboardEvent;
class TextInput;
template <typename T>
class ArrayCollection;

// An editable drop-down: a text input with an arrow button at its right end that opens
// the list of items. Typing opens the list filtered to the items whose text contains what
// was typed; choosing an item puts its text into the input. With the list open, Up, Down,
// Page Up, Page Down, Home and End move the highlight and Enter chooses (see DropDown);
// closed, Up and Down step through the items.
//
// The selection follows the text: a text equal to an item's text selects that item; any
// other text, when allowCustomUserValue is on (the default), is itself the selected item
// (a QString, selectedIndex -1); with it off, or with no text, nothing is selected.
// "change" after every change of the selection, by the user or by code.
//
// dataProvider is shared, not copied (items added later are offered at once); a
// non-empty collection given to the box selects its first item. Items match by value for
// texts and numbers, by identity for records.
class ComboBox : public ListChooser, public ITextControl {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("ComboBox");
    inline static const QString CHILD_VARIANT_TEXT_INPUT = QStringLiteral("comboBox_textInput");
    inline static const QString CHILD_VARIANT_BUTTON = QStringLiteral("comboBox_button");
    inline static const QString CHILD_VARIANT_LIST_VIEW = QStringLiteral("comboBox_listView");

    explicit ComboBox(std::shared_ptr<ICollection> dataProvider = nullptr, Listener onChange = {});
    ~ComboBox() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    void set_dataProvider(std::shared_ptr<ICollection> collection);
    void set_itemToText(ItemToTextFunction fn);

    int selectedIndex() const { return _selectedIndex; }
    void set_selectedIndex(int index);
    // An item of the list, a typed text (QString), or empty.
    const std::any& selectedItem() const { return _selectedItem; }
    // An item of the list selects it; a text that is none, with allowCustomUserValue,
    // becomes the custom value; anything else selects nothing.
    void set_selectedItem(const std::any& item);
    bool allowCustomUserValue() const { return _allowCustomUserValue; }
    void set_allowCustomUserValue(bool value);

    // The inner text input's text, exactly as typed.
    QString text() const override;
    const QString& prompt() const { return _prompt; }
    void set_prompt(const QString& value);
    // Shown by the inner text input in its error state; std::nullopt clears it.
    const std::optional<QString>& errorString() const;
    void set_errorString(const std::optional<QString>& value);

    void openListView();
    void closeListView() override;

    TextInput* textInput() const { return _input; }
    Button* button() const { return _button; }

    void set_enabled(bool value) override;

protected:
    void update() override;

private:
    void onTextChanged();
    void onUserEdit();
    void onKeyDown(KeyboardEvent& key);
    void followCollection();
    void filterList(const QString& typed);
    void createList();
    void choose(int providerIndex);
    void setSelection(int index, std::any item);
    void showSelectionText();

    int _selectedIndex = -1;
    std::any _selectedItem;
    bool _allowCustomUserValue = true;
    QString _prompt;
    TextInput* _input;
    Button* _button;
    // The positions in dataProvider of the items the list offers now.
    std::shared_ptr<ArrayCollection<int>> _offered;
    bool _settingText = false;
    bool _inputWidthGiven = false;
};

} // namespace kit
