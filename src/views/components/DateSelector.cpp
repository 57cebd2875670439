#include "views/components/DateSelector.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Callout.h"
#include "kit/controls/DatePicker.h"
#include "platform/DateText.h"

namespace tesmora {

DateSelector::DateSelector()
{
    set_editable(false);
    set_focusEnabled(false);
    set_prompt(PROMPT);
    _btnCalendar = new kit::Button;
    _btnCalendar->set_icon(new kit::AssetLoader(ICON));
    _btnCalendar->addEventListener(kit::Button::TRIGGER, this, &DateSelector::onCalendar);
    _btnCalendar->setInvalid();
    set_rightView(_btnCalendar);
}

DateSelector::~DateSelector()
{
    // The picker is this field's, also while a callout shows it.
    if (_callout)
        _callout->close();
}

kit::Callout* DateSelector::callout() const
{
    return _callout && _callout->isOpen() ? _callout.data() : nullptr;
}

void DateSelector::set_selectedDate(const QDateTime& value)
{
    if (value == _selectedDate)
        return;
    _selectedDate = value;
    set_text(value.isNull() ? QString() : value.toString(QStringLiteral("dd/MM/yyyy")));
}

void DateSelector::set_enabled(bool value)
{
    TextInput::set_enabled(value);
    _btnCalendar->set_enabled(value);
}

void DateSelector::onCalendar(kit::Event&)
{
    if (!_datePicker) {
        _datePicker = std::make_unique<kit::DatePicker>();
        _datePicker->set_height(220);
        _datePicker->set_width(220);
        // Only days the collection file and the reminders file hold and read back.
        _datePicker->set_dateRange(QDate(platform::FIRST_DATE_TEXT_YEAR, 1, 1),
                                   QDate(platform::LAST_DATE_TEXT_YEAR, 12, 31));
        _datePicker->addEventListener(kit::Event::CHANGE, this, &DateSelector::onDatePickerSelect);
    }
    _callout = kit::Callout::show(_datePicker.get(), _btnCalendar, {kit::RelativePosition::BOTTOM}, true);
}

void DateSelector::onDatePickerSelect(kit::Event&)
{
    const auto& day = _datePicker->selectedDate();
    // Not QDateTime(day, 00:00): where clocks go forward at midnight (Chile, Egypt) that
    // moment does not exist and the day could not be picked at all.
    set_selectedDate(day ? day->startOfDay() : QDateTime());
    if (_callout)
        _callout->close();
}

} // namespace tesmora
