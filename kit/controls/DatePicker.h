#pragma once

#include "kit/core/Control.h"
#include "kit/text/TextFormat.h"

#include <QDate>
#include <optional>

class QCalendarWidget;

namespace kit {

class WidgetHost;

// A month grid to pick a day from, over a QCalendarWidget (months, weeks and keyboard are
// Qt's). Without a selected date it opens on today's month with no day marked. "change"
// after selectedDate changed, whether the user picked a day or code set one. Its owner
// gives it a size (220 by 220 fits a month); without one it measures the calendar's own.
class DatePicker : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("DatePicker");

    explicit DatePicker(std::optional<QDate> selectedDate = std::nullopt, Listener onChange = {});
    QString styleContext() const override { return STYLE_CONTEXT; }

    // A date outside the range is taken as the nearest end of it.
    const std::optional<QDate>& selectedDate() const { return _selectedDate; }
    void set_selectedDate(const std::optional<QDate>& date);
    // The days that can be picked, by mouse or keys (Qt's whole calendar until set).
    QDate minimumDate() const;
    QDate maximumDate() const;
    void set_dateRange(QDate minimum, QDate maximum);
    // The month shown.
    int displayedYear() const;
    int displayedMonth() const;
    void showMonth(int year, int month);

    // The days' text; the month bar's colour and text colour; the chosen day's colour.
    KIT_STYLE_PROPERTY(TextFormat, textFormat)
    KIT_STYLE_PROPERTY(quint32, headerColor)
    KIT_STYLE_PROPERTY(quint32, headerTextColor)
    KIT_STYLE_PROPERTY(quint32, selectionColor)

    QCalendarWidget* calendar() const { return _calendar; }
    void set_enabled(bool value) override;

protected:
    void update() override;

private:
    void showSelection();
    void applyLook();

    QCalendarWidget* _calendar;
    WidgetHost* _host;
    std::optional<QDate> _selectedDate;
    StyleValue<TextFormat> _textFormat;
    StyleValue<quint32> _headerColor{0xEEF1F4};
    StyleValue<quint32> _headerTextColor{0x1F2328};
    StyleValue<quint32> _selectionColor{0x0969DA};
};

} // namespace kit
