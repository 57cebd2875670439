#pragma once

#include "kit/controls/TextInput.h"

#include <QDateTime>
#include <QPointer>
#include <memory>

namespace kit {
class Button;
class Callout;
class DatePicker;
} // namespace kit

namespace tesmora {

// A read-only date field of the entry form: the date as "DD/MM/YYYY" and a calendar
// button at its right end that opens a date picker in a callout below the button.
// Picking a day sets the date (local midnight) and closes the callout. The field takes
// neither typing nor the keyboard focus; only the button opens the picker.
class DateSelector : public kit::TextInput {
    Q_OBJECT
public:
    inline static const QString ICON = QStringLiteral("images/icoCalendar.png");
    inline static const QString PROMPT = QStringLiteral("DD/MM/YYYY");

    DateSelector();
    ~DateSelector() override;

    // A null date means none. Writing a date shows it (with its time of day kept in the
    // value); writing none clears the text so the prompt shows. Dispatches nothing.
    const QDateTime& selectedDate() const { return _selectedDate; }
    void set_selectedDate(const QDateTime& value);

    // Enables or disables the calendar button with the field.
    void set_enabled(bool value) override;

    kit::Button* btnCalendar() const { return _btnCalendar; }
    // The callout while it is open, else null.
    kit::Callout* callout() const;
    // Made at the first opening and kept, with its own last selection.
    kit::DatePicker* datePicker() const { return _datePicker.get(); }

    void onCalendar(kit::Event& event);
    void onDatePickerSelect(kit::Event& event);

private:
    QDateTime _selectedDate;
    kit::Button* _btnCalendar = nullptr;
    QPointer<kit::Callout> _callout;
    std::unique_ptr<kit::DatePicker> _datePicker;
};

} // namespace tesmora
