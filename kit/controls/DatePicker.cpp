/*
 * Keeps the picked day in _selectedDate and shows it through a hosted QCalendarWidget. A pick by
 * the user and a call from code both go through set_selectedDate, which clamps, stores, redraws
 * and then dispatches the change. Calendar signals are blocked while code writes to the calendar,
 * so they stand for the user's actions. The calendar has no state for "no date", so the look
 * depends on the selection too and is applied again after each change of it, as well as when
 * styles change.
 */
#include "kit/controls/DatePicker.h"

#include "kit/controls/WidgetHost.h"
#include "kit/core/Guarded.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QPixmap>
#include <QTextCharFormat>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// A month arrow: a chevron in a square of the text's size, centred in it.
QPixmap chevron(int side, bool pointsLeft, const QColor& colour)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // For a side of 20 the middle is 10 and the reach 4.4: a left arrow has its tip at x 5.6, its
    // tails at 14.4, and runs from y 1.2 to 18.8.
    const double mid = side / 2.0, reach = side * 0.22;
    const double tip = pointsLeft ? mid - reach : mid + reach;
    const double tail = pointsLeft ? mid + reach : mid - reach;
    p.drawPolyline(QPolygonF({QPointF(tail, mid - 2 * reach), QPointF(tip, mid), QPointF(tail, mid + 2 * reach)}));
    return pixmap;
}

} // namespace

// The host is built from _calendar, so _calendar must stay declared before _host. The starting
// date is stored directly, without clamping and without a change event.
DatePicker::DatePicker(std::optional<QDate> selectedDate, Listener onChange)
    : _calendar(new QCalendarWidget), _host(new WidgetHost(_calendar)), _selectedDate(selectedDate)
{
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    _calendar->setGridVisible(false);
    addRawChild(_host, RawLayer::Above);
    set_focusEnabled(true);
    // The keys are handled by the calendar, so focus given to this control has to land there.
    setFocusProxy(_calendar);
    showSelection();
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
    // A day the user clicks or chooses with the keyboard.
    connect(_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        guarded([&] { set_selectedDate(date); });
    });
    // When one pick raises both signals, the second call finds the date already stored and
    // returns, so listeners hear one change.
    connect(_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
        guarded([&] { set_selectedDate(date); });
    });
}

void DatePicker::set_selectedDate(const std::optional<QDate>& value)
{
    // Clamping comes before the comparison: with a range ending on 20 May and 20 May selected,
    // setting 25 May changes nothing and dispatches nothing. An empty value passes through and
    // clears the selection.
    const std::optional<QDate> date =
        value && value->isValid() ? std::optional(std::clamp(*value, minimumDate(), maximumDate())) : value;
    if (date == _selectedDate)
        return;
    _selectedDate = date;
    // The calendar is brought up to date before the event, so a listener sees both in agreement.
    showSelection();
    dispatchEvent(Event::CHANGE);
}

QDate DatePicker::minimumDate() const
{
    return _calendar->minimumDate();
}

QDate DatePicker::maximumDate() const
{
    return _calendar->maximumDate();
}

void DatePicker::set_dateRange(QDate minimum, QDate maximum)
{
    {
        const QSignalBlocker blocker(_calendar);
        _calendar->setDateRange(minimum, maximum);
    }
    // Puts the current date through the new range; if it has to move, this stores the nearest end
    // and dispatches the change.
    set_selectedDate(_selectedDate);
}

void DatePicker::showSelection()
{
    const QSignalBlocker blocker(_calendar);
    // Without a date the calendar still needs a selected day, so it gets today, which also decides
    // the month shown; applyLook then hides the mark.
    _calendar->setSelectedDate(_selectedDate ? *_selectedDate : QDate::currentDate());
    applyLook();
}

void DatePicker::applyLook()
{
    const QColor text = textFormat().toQColor();
    QTextCharFormat days;
    days.setFont(textFormat().toQFont());
    days.setForeground(text);
    // Covers all seven days, which also replaces the red that Qt gives weekends by default.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        _calendar->setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(day), days);
    QTextCharFormat header = days;
    header.setForeground(QColor::fromRgb(headerTextColor()));
    _calendar->setHeaderTextFormat(header);

    // The day grid: the chosen day in the selection colour; without a date none is marked.
    QPalette grid = _calendar->palette();
    const QColor selection = _selectedDate ? QColor::fromRgb(selectionColor()) : QColor(Qt::transparent);
    // Inactive is set as well, so the mark keeps its colour when the window loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        grid.setColor(group, QPalette::Highlight, selection);
        // Over a transparent mark the selected day must use the ordinary text colour, or it would
        // stand out as white.
        grid.setColor(group, QPalette::HighlightedText, _selectedDate ? QColor(Qt::white) : text);
        grid.setColor(group, QPalette::Text, text);
    }
    _calendar->setPalette(grid);
    // The month bar: Qt paints it in the highlight colour; ours is the header colour.
    if (auto* bar = _calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette palette = bar->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Highlight, QColor::fromRgb(headerColor()));
            palette.setColor(group, QPalette::HighlightedText, QColor::fromRgb(headerTextColor()));
            palette.setColor(group, QPalette::ButtonText, QColor::fromRgb(headerTextColor()));
        }
        bar->setPalette(palette);
        for (auto* button : bar->findChildren<QWidget*>())
            button->setPalette(palette);
    }
    // The month arrows: drawn chevrons centred on the month's text, not glyphs of a larger
    // font, which hang below its baseline.
    const int side = static_cast<int>(std::lround(textFormat().resolvedSize()));
    // These are the object names Qt gives its own buttons; if a lookup finds nothing, that arrow
    // is left as Qt draws it.
    for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
        if (auto* arrow = _calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
            const bool back = QString::fromLatin1(name).endsWith(QLatin1String("prevmonth"));
            arrow->setText(QString());
            arrow->setIcon(QIcon(chevron(side, back, QColor::fromRgb(headerTextColor()))));
            arrow->setIconSize(QSize(side, side));
        }
    }
}

int DatePicker::displayedYear() const
{
    return _calendar->yearShown();
}

int DatePicker::displayedMonth() const
{
    return _calendar->monthShown();
}

void DatePicker::showMonth(int year, int month)
{
    // Turns the page without touching the selected date, so no change is dispatched.
    _calendar->setCurrentPage(year, month);
}

void DatePicker::set_enabled(bool value)
{
    Control::set_enabled(value);
    _calendar->setEnabled(value);
}

void DatePicker::update()
{
    if (isInvalid(InvalidationFlag::STYLES))
        applyLook();
    const QSize hint = _calendar->sizeHint();
    // The calendar's hints serve only as this control's measurements; the host then fills whatever
    // size the control really has.
    saveMeasurements(hint.width(), hint.height(), _calendar->minimumSizeHint().width(),
                     _calendar->minimumSizeHint().height());
    _host->setPosition(0, 0);
    _host->setSize(width(), height());
    Control::update();
}

} // namespace kit
