// The date field: its text for a date and for none, the calendar callout, and that the
// field itself neither opens the picker nor takes typing.
#include "app/themes/StageFixture.h"

#include "kit/assets/Assets.h"
#include "kit/controls/Button.h"
#include "kit/controls/Callout.h"
#include "kit/controls/DatePicker.h"
#include "platform/DateText.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"
#include "views/components/DateSelector.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

using tesmora::DateSelector;

using tesmora::test::tap;

namespace {

struct DateSelectorTest : tesmora::test::StageFixture {
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }
    DateSelector* make()
    {
        auto* field = new DateSelector;
        field->set_width(240);
        return place(field, 20, 20);
    }
    static QPoint stagePointOf(const kit::DisplayObject* object, double x, double y)
    {
        const kit::Point p = object->localToGlobal({x, y});
        return QPointF(p.x, p.y).toPoint();
    }
};

} // namespace

TEST_F(DateSelectorTest, TextFollowsTheDate)
{
    DateSelector* field = make();
    EXPECT_TRUE(field->selectedDate().isNull());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->prompt(), "DD/MM/YYYY");
    EXPECT_FALSE(field->editable());
    EXPECT_FALSE(field->focusEnabled());

    int changes = 0;
    field->addEventListener(kit::Event::CHANGE, [&](kit::Event&) { ++changes; });
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 30));
    field->set_selectedDate(afternoon);
    EXPECT_EQ(field->text(), "05/03/2024");
    EXPECT_EQ(field->selectedDate(), afternoon) << "the time of day stays in the value";
    const int afterFirst = changes;
    // The same moment told in a zone twelve hours ahead is equal by comparison, yet it
    // would show the next day: written again, it must change nothing at all.
    const QDateTime sameMoment = afternoon.toOffsetFromUtc(afternoon.offsetFromUtc() + 12 * 3600);
    ASSERT_EQ(sameMoment, afternoon);
    ASSERT_NE(sameMoment.toString(QStringLiteral("dd/MM/yyyy")), "05/03/2024");
    field->set_selectedDate(sameMoment);
    EXPECT_EQ(field->text(), "05/03/2024") << "the same date again changes nothing";
    EXPECT_EQ(field->selectedDate().timeSpec(), afternoon.timeSpec()) << "the stored value stays";
    EXPECT_EQ(changes, afterFirst) << "and the text sends no change";

    field->set_selectedDate({});
    EXPECT_EQ(field->text(), "") << "no date shows the prompt again";
    EXPECT_TRUE(field->selectedDate().isNull());
}

TEST_F(DateSelectorTest, PickingADayClosesTheCallout)
{
    DateSelector* field = make();
    tap(field->btnCalendar());
    ASSERT_TRUE(field->callout());
    kit::DatePicker* picker = field->datePicker();
    EXPECT_EQ(picker->width(), 220);
    EXPECT_EQ(picker->height(), 220);
    EXPECT_EQ(field->callout()->position(), kit::RelativePosition::BOTTOM);
    picker->set_selectedDate(QDate(2023, 12, 24));
    EXPECT_EQ(field->selectedDate(), QDateTime(QDate(2023, 12, 24), QTime(0, 0))) << "a picked day is local midnight";
    EXPECT_EQ(field->text(), "24/12/2023");
    EXPECT_FALSE(field->callout());
    // The picker is kept, with its own selection, for the next opening.
    tap(field->btnCalendar());
    EXPECT_EQ(field->datePicker(), picker);
    EXPECT_EQ(picker->selectedDate(), QDate(2023, 12, 24));
}

// Where clocks go forward at midnight a day has no 00:00 (Chile on 6 September 2026,
// Egypt on 24 April 2026): the day is picked all the same, as its first moment.
TEST_F(DateSelectorTest, ADayWithoutAMidnightIsPickedAsItsFirstMoment)
{
    const struct {
        const char* zone;
        QDate day;
        const char* stored;
    } cases[] = {
        {"America/Santiago", QDate(2026, 9, 6), "2026-09-06 01:00:00"},
        {"Africa/Cairo", QDate(2026, 4, 24), "2026-04-24 01:00:00"},
        {"Europe/Berlin", QDate(2026, 3, 29), "2026-03-29 00:00:00"},
    };
    for (const auto& c : cases) {
        testing_support::ScopedTimeZone zone(c.zone);
        DateSelector* field = make();
        tap(field->btnCalendar());
        ASSERT_TRUE(field->datePicker());
        field->datePicker()->set_selectedDate(c.day);
        ASSERT_TRUE(field->selectedDate().isValid()) << c.zone;
        EXPECT_EQ(platform::formatDateText(field->selectedDate()), c.stored) << c.zone;
        EXPECT_EQ(field->text(), c.day.toString(QStringLiteral("dd/MM/yyyy"))) << c.zone;
    }
}

TEST_F(DateSelectorTest, TheTextOpensNothingAndTakesNoTyping)
{
    DateSelector* field = make();
    const QPoint text = stagePointOf(field, 20, field->height() / 2);
    press(text);
    release(text);
    QTest::keyClicks(field->lineEdit(), "12");
    EXPECT_FALSE(field->callout());
    EXPECT_EQ(field->text(), "");
}

TEST_F(DateSelectorTest, DisablingDisablesTheButton)
{
    DateSelector* field = make();
    field->set_enabled(false);
    EXPECT_FALSE(field->btnCalendar()->enabled());
    const QPoint button = centre(field->btnCalendar());
    press(button);
    release(button);
    EXPECT_FALSE(field->callout());
    field->set_enabled(true);
    EXPECT_TRUE(field->enabled());
    EXPECT_TRUE(field->btnCalendar()->enabled());
}

TEST_F(DateSelectorTest, ClosingWithTheFieldGone)
{
    auto* field = make();
    tap(field->btnCalendar());
    QPointer<kit::Callout> callout = field->callout();
    ASSERT_TRUE(callout);
    stage->removeChild(field);
    delete field;
    EXPECT_TRUE(!callout || !callout->isOpen()) << "the callout shows no freed picker";
}

// The calendar offers the days the collection file holds: every day near either end of its
// range, picked and stored on an entry, is written and read back as that day, in a zone
// far east and one far west; the keyboard steps past neither end, and the day beyond each
// end would not come back from the file.
TEST_F(DateSelectorTest, EveryDayTheCalendarOffersComesBackFromTheFile)
{
    for (const char* zoneName : {"Pacific/Kiritimati", "America/Los_Angeles"}) {
        SCOPED_TRACE(zoneName);
        testing_support::ScopedTimeZone zone(zoneName);
        DateSelector* field = make();
        tap(field->btnCalendar());
        kit::DatePicker* picker = field->datePicker();
        ASSERT_TRUE(picker);
        const QDate first = picker->calendar()->minimumDate();
        const QDate last = picker->calendar()->maximumDate();
        ASSERT_TRUE(first.isValid() && last.isValid());

        // From the first day, Left and Enter: still the first day.
        auto* view = picker->calendar()->findChild<QAbstractItemView*>();
        ASSERT_NE(view, nullptr);
        picker->set_selectedDate(first);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(field->selectedDate().date(), first);
        picker->set_selectedDate(first.addDays(-1));
        EXPECT_EQ(field->selectedDate().date(), first) << "a day before the range is its first";

        std::vector<std::shared_ptr<tesmora::TesmoraItem>> entries;
        std::vector<QDate> days;
        for (int n = 0; n < 40; ++n)
            days.insert(days.end(), {first.addDays(n), last.addDays(-n)});
        for (const QDate& day : days) {
            picker->set_selectedDate(day);
            auto entry = std::make_shared<tesmora::TesmoraItem>();
            entry->set_id(QStringLiteral("day-%1").arg(entries.size()));
            entry->set_addedOnType(QStringLiteral("Dated"));
            entry->set_addedOnDate(field->selectedDate());
            entries.push_back(entry);
        }
        const QByteArray bytes = tesmora::CollectionWriter::write(entries);
        const tesmora::CollectionReadResult read = tesmora::CollectionReader::read(bytes.toStdString());
        ASSERT_EQ(read.entries.size(), days.size()) << "no day left out";
        for (std::size_t i = 0; i < days.size(); ++i)
            EXPECT_EQ(read.entries[i]->addedOnDate().toLocalTime().date(), days[i]) << days[i].toString(Qt::ISODate).toStdString();

        // The range is the whole of what comes back: the day beyond either end does not.
        std::vector<std::shared_ptr<tesmora::TesmoraItem>> beyond;
        for (const QDate& day : {first.addDays(-1), last.addDays(1)}) {
            auto entry = std::make_shared<tesmora::TesmoraItem>();
            entry->set_id(day.toString(Qt::ISODate));
            entry->set_addedOnType(QStringLiteral("Dated"));
            entry->set_addedOnDate(day.startOfDay());
            beyond.push_back(entry);
        }
        const QByteArray outside = tesmora::CollectionWriter::write(beyond);
        for (const auto& entry : tesmora::CollectionReader::read(outside.toStdString()).entries) {
            const QDate back = entry->addedOnDate().toLocalTime().date();
            EXPECT_TRUE(back != first.addDays(-1) && back != last.addDays(1)) << entry->id().toStdString();
        }
    }
}
