// The entry form: its state before input, the handlers that enable and show controls,
// the submit checks, what Save writes (and what it leaves), and that opening an entry and
// saving it, or leaving with "Return", changes nothing.
#include "FormFixture.h"

#include "app/scripts/services/DiscogsStandIn.h"

#include "kit/controls/Button.h"
#include "kit/controls/Callout.h"
#include "kit/controls/Check.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/FormItem.h"
#include "kit/controls/Label.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/controls/TextArea.h"
#include "kit/controls/TextDisplay.h"
#include "kit/controls/TextInput.h"
#include "kit/data/ArrayCollection.h"
#include "kit/lists/ListView.h"
#include "kit/navigation/TabBar.h"
#include "kit/navigation/TabNavigator.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/testing/Screenshot.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/Storage.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DiscogsParser.h"
#include "scripts/data/UIDUtil.h"
#include "scripts/services/DiscogsSearchManager.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/FormItems.h"
#include "ui/BorderedThumbnail.h"
#include "ui/StarRating.h"
#include "views/components/AdditionalDescriptions.h"
#include "views/components/DateSelector.h"
#include "views/components/acquisitionComponent/AcquisitionDetails.h"
#include "views/components/acquisitionComponent/AcquisitionGifted.h"
#include "views/components/acquisitionComponent/AcquisitionInherited.h"
#include "views/components/acquisitionComponent/AcquisitionLost.h"
#include "views/components/acquisitionComponent/AcquisitionPromotion.h"
#include "views/components/acquisitionComponent/AcquisitionPurchased.h"
#include "views/components/acquisitionComponent/AcquisitionSplSource.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QFontMetricsF>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tesmora;
using tesmora::test::FormFixture;
using tesmora::test::tap;

namespace {

QString textOf(const std::any& item)
{
    const auto* text = std::any_cast<QString>(&item);
    return text ? *text : QStringLiteral("<none>");
}

// Wraps the one entry in an array because the writer takes a collection. Tests compare two of
// these results, taken before and after an action, so a change in anything CollectionWriter writes
// shows, not only in the members a test thinks of.
QByteArray entryBytes(const std::shared_ptr<TesmoraItem>& item)
{
    const std::shared_ptr<TesmoraItem> one[] = {item};
    return CollectionWriter::write(one);
}

// The collection file's bytes; empty while none was written.
QByteArray collectionFile()
{
    // The array returned for an absent file is null, not just empty. The write-failure test relies
    // on that: it calls isNull() to decide whether there was a file to put back.
    const QString path = DataManager::getInstance()->collectionFilePath();
    return QFile::exists(path) ? platform::readFile(path) : QByteArray();
}


// Adds to FormFixture what these tests share: a form at the smallest size, the visible field tip,
// a quick way to fill the four required texts, and a stored entry to edit. The usual course of a
// test is to open a form, call settle() so that its delayed steps have run, enter values, tap Save
// or Return, and then look at the entry, the collection file and the alerts. A test that leaves
// out settle() does so to check the time before those steps.
struct AddEditFormTest : FormFixture {
    // A new form as large as it is in the program's smallest window (1300 by 900, less
    // the status bar).
    AddEditKestoItem* openAtTheSmallestWindow()
    {
        // The form stands at (10, 10), so the window is 10 larger than the form on each side: 10 +
        // 1300 + 10 = 1320 and 10 + 870 + 10 = 890. Change the form's size, its place and the
        // window's size together, or part of the form lies outside the window.
        window->resize(1320, 890);
        auto* form = new AddEditKestoItem;
        form->setSize(1300, 870);
        return place(form, 10, 10);
    }
    // The sentence a field tells in the window's pop-up layer; null while none shows.
    const kit::Label* shownTip() const
    {
        // findChildren looks through the whole tree and also returns hidden labels, so each one is
        // asked whether it and its parents up to the window are shown. The first visible label
        // wins; the method does not tell apart two tips shown at once.
        for (const kit::Label* label : stage->popUpLayer()->findChildren<kit::Label*>()) {
            if (label->isVisibleTo(window.get()))
                return label;
        }
        return nullptr;
    }
    // The form item that holds control.
    static kit::FormItem* formItemOf(kit::DisplayObject* control)
    {
        // Looks at the direct parent only. A control nested one level deeper inside its item gives
        // null, which a caller has to expect before using the result.
        return qobject_cast<kit::FormItem*>(control->parentWidget());
    }
    // Title, artist, publisher and country as typed.
    static void fill(AddEditKestoItem& form, const QString& title, const QString& artist, const QString& publisher,
                     const QString& country)
    {
        // All four fields are overwritten on each call, so an empty string stands for a field left
        // blank. The three boxes take any text as their selected item, whether or not their list
        // offers it, which lets tests enter names nobody has stored before.
        form.txtTitle()->set_text(title);
        form.ddlArtists()->set_selectedItem(artist);
        form.ddlPublisher()->set_selectedItem(publisher);
        form.cmbCountry()->set_selectedItem(country);
    }
    // An entry in the store with a picture path, ready to edit.
    std::shared_ptr<TesmoraItem> stored(const std::function<void(TesmoraItem&)>& shape = {})
    {
        // Builds the entry in a fixed order: defaults, then the test's own changes, then the
        // summary, then the store. The caller gets the same shared object the store holds, so what
        // Save writes can be read straight from the returned pointer.
        auto item = std::make_shared<TesmoraItem>();
        item->set_id(UIDUtil::createUID());
        item->set_title(QStringLiteral("Kind of Blue"));
        item->set_artist(QStringLiteral("Miles Davis"));
        item->set_publisherLabel(QStringLiteral("Columbia"));
        item->set_country(QStringLiteral("US"));
        item->set_yearOfRelease(1959);
        // No files exist at these two paths, but a path is enough for Save to see a cover on the
        // entry. Tests that edit a stored entry can therefore save without choosing a picture
        // first.
        item->set_thumbImage(QStringLiteral("/no/such/thumb.jpg"));
        item->set_coverImage(QStringLiteral("/no/such/cover.jpg"));
        item->set_acquiredInWay(QStringLiteral("Purchased"));
        item->set_numberOfDisc(1);
        if (shape)
            shape(*item);
        // Has to come after shape, because the summary is derived from the other members and Save
        // computes it again. Made earlier, it would describe the defaults, and a save of an
        // untouched entry would then change its bytes.
        item->generateLongDetails();
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns the item.
        EXPECT_TRUE(store()->addItem(item));
        return item;
    }
};

} // namespace

TEST_F(AddEditFormTest, NewFormBeforeInput)
{
    // Checks the form twice: straight after opening, which shows what the constructor and the
    // first build set, and again after settle(), which shows what the delayed steps add. Moving a
    // check across the settle() call below changes what it proves.
    AddEditKestoItem* form = open();
    EXPECT_EQ(textOf(form->ddlType()->selectedItem()), "Vinyl");
    EXPECT_EQ(form->ddlType()->dataProvider()->length(), 2) << "no third type to choose";
    EXPECT_EQ(textOf(form->ddlAddedOnType()->selectedItem()), "Undated");
    EXPECT_FALSE(form->dtAddedOn()->visible());
    EXPECT_FALSE(form->dtAddedOn()->includeInLayout());
    EXPECT_EQ(textOf(form->ddlAcquiringTypes()->selectedItem()), "Purchased");
    // The year list holds int values, unlike the text lists read through textOf. This form of
    // any_cast throws std::bad_any_cast if the item is of another type, which also fails the test.
    EXPECT_EQ(std::any_cast<int>(form->ddlYear()->selectedItem()), QDate::currentDate().year());
    EXPECT_EQ(std::any_cast<int>(form->ddlYear()->dataProvider()->itemAt(0)), 1950);
    EXPECT_EQ(form->ddlCoverCondition()->button()->text(), "Mint");
    EXPECT_EQ(form->ddlMediaCondition()->button()->text(), "Mint");
    EXPECT_EQ(textOf(form->ddlChannel()->selectedItem()), "Mono");
    EXPECT_EQ(textOf(form->ddlGenre()->selectedItem()), "Pop");
    EXPECT_EQ(form->nsNumberOfDiscs()->value(), 1) << "a new entry starts with one disc";
    EXPECT_EQ(form->nsNumberOfDiscs()->minimum(), 1);
    EXPECT_EQ(form->nsNumberOfDiscs()->maximum(), 30);
    EXPECT_EQ(form->nsNumberOfDiscs()->textInput()->restrict(), "0-9");
    EXPECT_EQ(form->rating()->rating(), 0);
    EXPECT_EQ(form->txtTitle()->text(), "");
    for (kit::Check* check : {form->cbInvolveCleanup(), form->cbNeedCleanupReminder(), form->cbVinylGatefold(),
                              form->cbVinylSingle(), form->cbVinylPictureDisc(), form->cbVinylReissue(),
                              form->cbVinylLtdEdition(), form->cbCDReissue(), form->cbCDlDeluxe(),
                              form->cbCDLtdEdition()})
        EXPECT_FALSE(check->selected()) << check->text().toStdString();
    // The casts to kit::Control* give the list elements one common type; lists and check boxes of
    // different classes could not be deduced as one initializer list. Vinyl is the type selected
    // at the start, so its group is enabled and the CD group in the next loop is not.
    for (kit::Control* vinyl : {(kit::Control*)form->ddlVinylSize(), (kit::Control*)form->ddlVinylSpeed(),
                                (kit::Control*)form->cbVinylGatefold(), (kit::Control*)form->cbVinylLtdEdition()})
        EXPECT_TRUE(vinyl->enabled());
    for (kit::Control* cd : {(kit::Control*)form->ddlCDType(), (kit::Control*)form->cbCDReissue(),
                             (kit::Control*)form->cbCDlDeluxe(), (kit::Control*)form->cbCDLtdEdition()})
        EXPECT_FALSE(cd->enabled());
    // Pins the timing and not a wish: the date is still enabled here and disabled after settle()
    // below. If the delayed step became immediate, this line would fail first.
    EXPECT_TRUE(form->dtLastCleanedOn()->enabled()) << "disabled only 200 ms after the build";

    settle();
    EXPECT_FALSE(form->dtLastCleanedOn()->enabled());
    EXPECT_FALSE(form->dtCleanupReminderOn()->enabled());
    EXPECT_FALSE(form->dtCleanupReminderOn()->btnCalendar()->enabled());
    EXPECT_TRUE(form->cbInvolveCleanup()->enabled());
    EXPECT_FALSE(form->cbNeedCleanupReminder()->enabled()) << "no reminder without cleanups";
    // "Purchased" is already selected in the list, but opening a new form has not enabled a single
    // way in the details: the index stays -1. Choosing a way later does set it, as ChangeHandlers
    // shows with index 3.
    EXPECT_EQ(form->acquisitionDetails()->enabledIndex(), -1);
}

TEST_F(AddEditFormTest, ChoosersShareTheRememberedLists)
{
    // A reference to the store's own list, not a copy, so the name added below goes into the list
    // the forms use.
    FormRecords::List& artists = store()->artists();
    AddEditKestoItem* first = open();
    // The remembered names may or may not be there when the test begins, so the empty case is
    // checked only when it occurs. The add below then makes sure that the second form meets a
    // filled list.
    if (artists.length() == 0) {
        EXPECT_FALSE(first->ddlArtists()->selectedItem().has_value()) << "an empty list gives an empty box";
    }
    // The unique suffix keeps the name from being in the list already, so finding it in the first
    // form's box can only be due to the add that follows.
    const QString name = QStringLiteral("Remembered ") + UIDUtil::createUID();
    artists.add(name);
    EXPECT_GE(first->ddlArtists()->dataProvider()->indexOfItem(QString(name)), 0)
        << "a name added later is offered in an open form";
    AddEditKestoItem* second = open();
    EXPECT_EQ(textOf(second->ddlArtists()->selectedItem()), artists.get(0)) << "a filled list starts on its first name";
    // Publisher and country may still be empty at this point, so the expected index depends on the
    // list: 0 with at least one name, -1 with none.
    for (kit::ComboBox* box : {second->ddlArtists(), second->ddlPublisher(), second->cmbCountry()})
        EXPECT_EQ(box->selectedIndex(), box->dataProvider()->length() > 0 ? 0 : -1);
    // Compares addresses, not contents. Two equal copies would pass a comparison of names but
    // would drift apart as soon as one form added a name.
    EXPECT_EQ(second->cmbCountry()->dataProvider().get(), store()->formRecords().sharedCountries().get());
    EXPECT_EQ(second->ddlPublisher()->dataProvider().get(), store()->formRecords().sharedPublishers().get());
}

TEST_F(AddEditFormTest, ChangeHandlers)
{
    AddEditKestoItem* form = open();
    // Lets the delayed steps run first, so that none of them can change an enabled state between
    // an action below and its check.
    settle();
    // Vinyl and CD swap which group is enabled; every selection stays.
    form->ddlVinylSpeed()->set_selectedIndex(2);
    form->cbVinylGatefold()->set_selected(true);
    // Set while the CD group is still disabled: a disabled list can be changed from code, though
    // not by a user. The value 3 has to survive the switch to CD and back to Vinyl.
    form->ddlCDType()->set_selectedIndex(3);
    form->ddlType()->set_selectedItem(QStringLiteral("CD"));
    EXPECT_FALSE(form->ddlVinylSize()->enabled());
    EXPECT_FALSE(form->cbVinylGatefold()->enabled());
    EXPECT_TRUE(form->ddlCDType()->enabled());
    EXPECT_TRUE(form->cbCDLtdEdition()->enabled());
    form->ddlType()->set_selectedItem(QStringLiteral("Vinyl"));
    EXPECT_TRUE(form->ddlVinylSpeed()->enabled());
    EXPECT_FALSE(form->ddlCDType()->enabled());
    EXPECT_EQ(form->ddlVinylSpeed()->selectedIndex(), 2);
    EXPECT_TRUE(form->cbVinylGatefold()->selected());
    EXPECT_EQ(form->ddlCDType()->selectedIndex(), 3);

    // The added-on date shows for "I have a date" and keeps its date when hidden.
    const QDateTime day(QDate(2024, 3, 5), QTime(0, 0));
    // Visibility and includeInLayout are checked together each time, because a control that is
    // only hidden would still take its place in the row and leave a gap.
    form->ddlAddedOnType()->set_selectedIndex(1);
    EXPECT_TRUE(form->dtAddedOn()->visible());
    EXPECT_TRUE(form->dtAddedOn()->includeInLayout());
    form->dtAddedOn()->set_selectedDate(day);
    form->ddlAddedOnType()->set_selectedIndex(0);
    EXPECT_FALSE(form->dtAddedOn()->visible());
    EXPECT_FALSE(form->dtAddedOn()->includeInLayout());
    EXPECT_EQ(form->dtAddedOn()->selectedDate(), day);

    form->ddlAcquiringTypes()->set_selectedItem(QStringLiteral("Promotional Copy"));
    // The ways are numbered from 0 in list order: Purchased 0, Gifted 1, Inherited 2, Promotional
    // Copy 3. The same number picks the tab in the details.
    EXPECT_EQ(form->acquisitionDetails()->enabledIndex(), 3);
}

TEST_F(AddEditFormTest, CleaningChecks)
{
    // What a person's click does: nothing on a disabled box.
    const auto click = [](kit::Check* box) {
        if (box->enabled())
            box->set_selected(!box->selected());
    };
    // The first two flags are the clicks to make; the four after them are the states expected once
    // the clicks are done.
    struct Case {
        const char* why;
        bool involve, reminder;
        bool lastEnabled, reminderCheckEnabled, reminderTicked, reminderDateEnabled;
    };
    // In the second row only the reminder is clicked. Its box is disabled while cleanups are off,
    // so the click helper does nothing and the box stays unticked. In the last row the first click
    // enables the reminder box, so the second one ticks it and enables its date.
    const Case cases[] = {
        {"neither: the reminder is off with cleanups", false, false, false, false, false, false},
        {"the reminder alone cannot be ticked: Save would not keep it", false, true, false, false, false, false},
        {"cleanups alone", true, false, true, true, false, false},
        {"both", true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        AddEditKestoItem* form = open();
        settle();
        EXPECT_FALSE(form->cbNeedCleanupReminder()->enabled()) << "a new form: " << c.why;
        // Click in the order a person would.
        if (c.involve)
            click(form->cbInvolveCleanup());
        // Has to follow the click on cleanups, which is what enables this box. With the two
        // swapped, the case with both clicks would lose the reminder click and end like "cleanups
        // alone".
        if (c.reminder)
            click(form->cbNeedCleanupReminder());
        EXPECT_EQ(form->dtLastCleanedOn()->enabled(), c.lastEnabled) << c.why;
        EXPECT_EQ(form->cbNeedCleanupReminder()->enabled(), c.reminderCheckEnabled) << c.why;
        EXPECT_EQ(form->cbNeedCleanupReminder()->selected(), c.reminderTicked) << c.why;
        EXPECT_EQ(form->dtCleanupReminderOn()->enabled(), c.reminderDateEnabled) << c.why;
    }
    // Clearing cleanups dims the reminder and its date, which keep what they hold;
    // ticking cleanups again brings them back as they were, and Save stores the reminder.
    auto item = stored();
    // Works on a stored entry because this part ends with a Save, and a stored entry already has
    // the texts and the picture path that Save asks for.
    AddEditKestoItem* form = open(item);
    settle();
    const QDateTime date(QDate(2030, 1, 2), QTime(0, 0));
    click(form->cbInvolveCleanup());
    click(form->cbNeedCleanupReminder());
    form->dtCleanupReminderOn()->set_selectedDate(date);
    click(form->cbInvolveCleanup());
    EXPECT_FALSE(form->dtLastCleanedOn()->enabled());
    EXPECT_FALSE(form->cbNeedCleanupReminder()->enabled());
    EXPECT_TRUE(form->cbNeedCleanupReminder()->selected()) << "dimmed, still ticked";
    EXPECT_FALSE(form->dtCleanupReminderOn()->enabled());
    EXPECT_EQ(form->dtCleanupReminderOn()->selectedDate(), date);
    click(form->cbInvolveCleanup());
    EXPECT_TRUE(form->cbNeedCleanupReminder()->enabled());
    EXPECT_TRUE(form->cbNeedCleanupReminder()->selected());
    EXPECT_TRUE(form->dtCleanupReminderOn()->enabled());
    tap(form->btnSave());
    EXPECT_TRUE(item->isNeedCleanupAlert());
    EXPECT_EQ(item->cleanupAlertDate(), date);
    // The manager gives the date as text with a time part, so midnight on 2 January 2030 reads
    // "2030-01-02 00:00:00". An id without a reminder would not equal a filled optional.
    EXPECT_EQ(AlertManager::getInstance()->reminderDateOf(item->id()), std::optional<QString>("2030-01-02 00:00:00"))
        << "off and on again, the reminder is stored";
}

// An entry opened without cleanups shows no reminder, whatever its record still holds.
TEST_F(AddEditFormTest, AnEntryWithoutCleanupsOpensWithTheReminderOff)
{
    // A record like this is an ordinary result of saving: unticked cleanups leave the reminder
    // members as they were, as SaveWritesOnlyWhatTheChoicesName checks. The members can be set
    // after stored() because the form is opened on the same object.
    auto item = stored();
    item->set_isCleanupAvailable(false);
    item->set_isNeedCleanupAlert(true);
    item->set_cleanupAlertDate(QDateTime(QDate(2030, 1, 2), QTime(0, 0)));
    AddEditKestoItem* form = open(item);
    settle();
    EXPECT_FALSE(form->cbNeedCleanupReminder()->selected());
    EXPECT_FALSE(form->cbNeedCleanupReminder()->enabled());
    EXPECT_FALSE(form->dtCleanupReminderOn()->enabled());
}

TEST_F(AddEditFormTest, ReturnSendsCompleteAtOnce)
{
    AddEditKestoItem* form = open();
    // The listener is in place before the tap, and the count is read directly after it without
    // waiting. An exact 1 rules out both a late event and a doubled one.
    int completes = 0;
    form->addEventListener(kit::Event::COMPLETE, [&](kit::Event&) { ++completes; });
    fill(*form, "Unsaved", "A", "B", "C");
    const int before = entries();
    tap(form->btnReturn());
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(alerts().empty()) << "no question asked";
}

TEST_F(AddEditFormTest, SubmitChecks)
{
    // Walks one form through the checks in the order Save applies them: the picture, then title,
    // artist and publisher, then the country. Each step repairs one thing and saves again, so the
    // steps build on each other and cannot be reordered.
    AddEditKestoItem* form = open();
    const int before = entries();
    // Counts and bytes are taken before the first Save and compared only after several refused
    // ones, so a single write by any of them is caught.
    const QByteArray file = collectionFile();

    // No picture: the alert alone; the texts are not checked.
    tap(form->btnSave());
    // Fatal, because the lines after it call back() on the list, which is undefined when the list
    // is empty.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().back()->message(), "Cover image is a required field.");
    EXPECT_EQ(alerts().back()->title(), "Error!");
    EXPECT_EQ(alerts().back()->buttons(), QStringList{"OK"});
    EXPECT_FALSE(form->txtTitle()->errorString());
    closeAlerts();

    // The picture stays in the form for the rest of the test, so each later Save gets past the
    // picture check and reaches the texts.
    choosePicture(*form);
    fill(*form, "", "", "", "");
    tap(form->btnSave());
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(form->txtTitle()->errorString(), QString("This field is required."));
    EXPECT_EQ(form->ddlArtists()->errorString(), QString("This field is required."));
    EXPECT_EQ(form->ddlPublisher()->errorString(), QString("This field is required."));

    // Only the title is repaired. Its mark has to go while the other two stay, which shows that
    // each Save judges the fields anew and one by one.
    form->txtTitle()->set_text(QStringLiteral("Blue Train"));
    tap(form->btnSave());
    EXPECT_FALSE(form->txtTitle()->errorString()) << "a filled title is cleared";
    EXPECT_TRUE(form->ddlArtists()->errorString());
    EXPECT_TRUE(form->ddlPublisher()->errorString());

    fill(*form, "Blue Train", "John Coltrane", "Blue Note", "");
    tap(form->btnSave());
    EXPECT_EQ(form->cmbCountry()->errorString(), QString("Select a country from dropdown"));
    EXPECT_FALSE(form->ddlArtists()->errorString());
    EXPECT_EQ(entries(), before) << "a failed check stores nothing";
    EXPECT_EQ(collectionFile(), file);
    EXPECT_EQ(saves, 0);

    form->cmbCountry()->set_selectedItem(QStringLiteral("US"));
    tap(form->btnSave());
    EXPECT_FALSE(form->cmbCountry()->errorString()) << "a passing country check clears its mark";
    EXPECT_EQ(entries(), before + 1);
    EXPECT_EQ(saves, 1);
}

// A refused Save takes the focus to the first field it refused, and that field tells why
// while it has the focus: a keyboard user is not left with a red frame and no reason.
TEST_F(AddEditFormTest, ARefusedSaveTakesTheFocusToTheFirstRefusedField)
{
    AddEditKestoItem* form = open();
    settle();
    choosePicture(*form);
    // Taken from the form once, as are the fields in the table below. The pointers stay valid
    // because all cases use this one form.
    kit::TextInput* price = form->acquisitionDetails()->purchased()->txtPriceValue();
    const QString required = QStringLiteral("This field is required.");
    const struct {
        const char* why;
        const char *title, *artist, *publisher, *country, *price;
        kit::TextFieldBase* refused;
        QString sentence;
    } cases[] = {
        {"nothing typed: the title first", "", "", "", "", "", form->txtTitle(), required},
        {"the artist and publisher", "T", "", "", "US", "", form->ddlArtists()->textInput(), required},
        {"the publisher", "T", "A", "", "US", "", form->ddlPublisher()->textInput(), required},
        {"the country", "T", "A", "P", "", "", form->cmbCountry()->textInput(), AddEditKestoItem::COUNTRY_REQUIRED},
        {"the price", "T", "A", "P", "US", "abc", price, AddEditKestoItem::PRICE_NOT_A_NUMBER},
    };
    // The cases share a form, so each one sets all five values again, blanks included. The table
    // goes down the form: in each row the fields before the refused one are filled, so the refused
    // one is the first Save meets. With "T", "A", "P" and "US" in place, only the price "abc" is
    // left to refuse.
    for (const auto& c : cases) {
        fill(*form, c.title, c.artist, c.publisher, c.country);
        price->set_text(QString::fromUtf8(c.price));
        // Moves the focus away from the field refused in the last case. Without this, a Save that
        // no longer moved the focus could still pass on a focus left over from before.
        form->btnSave()->setFocus();
        tap(form->btnSave());
        // No entry was made: a new form gets its editing item only from a Save that goes through.
        EXPECT_EQ(form->editingItem(), nullptr) << c.why;
        EXPECT_TRUE(c.refused->hasFocus()) << c.why;
        // Runs the pending layout, so that the tip has its text, size and place before they are
        // read.
        stage->validateNow();
        const kit::Label* tip = shownTip();
        ASSERT_NE(tip, nullptr) << c.why;
        EXPECT_EQ(tip->text(), c.sentence) << c.why;
        // Beside its field: at its left edge, under it or (no room under it in the view)
        // above it.
        const kit::Point top = c.refused->localToGlobal({0, 0});
        const kit::Point shown = tip->localToGlobal({0, 0});
        EXPECT_NEAR(shown.x, top.x, 0.5) << c.why;
        // Two gaps, of which one must lie from 0 up to 8. For a field at y 100 with height 30, a
        // tip at y 134 gives under = 134 - 130 = 4. A tip 20 high at y 76 gives over = 100 - 96 =
        // 4. In each of these cases the other gap is negative, so a tip that overlaps its field
        // passes neither test.
        const double under = shown.y - (top.y + c.refused->height());
        const double over = top.y - (shown.y + tip->height());
        EXPECT_TRUE((under >= 0 && under < 8) || (over >= 0 && over < 8)) << c.why << ": " << under << ", " << over;
    }
    stage->validateNow();
    // Renders the stage and not the form, because the tip lives in the window's pop-up layer and
    // would be missing from a picture of the form alone.
    kit::test::saveScreenshot(*stage, "form_refused_price_tip");
}

TEST_F(AddEditFormTest, NewEntrySavedTwiceIsOneEntry)
{
    AddEditKestoItem* form = open();
    choosePicture(*form);
    fill(*form, "Giant Steps", "John Coltrane", "Atlantic", "US");
    const int before = entries();
    tap(form->btnSave());
    // Fatal, since the item is dereferenced next. The first Save turns the form from one for a new
    // entry into one that edits the entry just made; the second Save depends on that and must not
    // add another.
    ASSERT_TRUE(form->editingItem());
    const auto first = form->editingItem();
    EXPECT_TRUE(UIDUtil::isUID(first->id()));
    form->txtTitle()->set_text(QStringLiteral("Giant Steps (Mono)"));
    tap(form->btnSave());
    EXPECT_EQ(entries(), before + 1);
    EXPECT_EQ(form->editingItem(), first);
    EXPECT_EQ(store()->getCollection()->get(0)->title(), "Giant Steps (Mono)");
    // The same object, not an equal one: the second Save changed the entry in place, and the
    // collection holds the very item the form edits.
    EXPECT_EQ(store()->getCollection()->get(0), first);
}

TEST_F(AddEditFormTest, NewEntryWithNothingChosen)
{
    AddEditKestoItem* form = open();
    choosePicture(*form);
    fill(*form, "Untitled", "Someone", "Somewhere", "Nowhere");
    // Index -1 clears the selection, which differs from the first value a new form starts with.
    // The vinyl or CD type is left alone, so the entry is still saved as "Vinyl".
    for (kit::PopUpListView* list : {form->ddlYear(), form->ddlCoverCondition(), form->ddlMediaCondition(),
                                     form->ddlChannel(), form->ddlGenre(), form->ddlVinylSize(),
                                     form->ddlVinylSpeed(), form->ddlAcquiringTypes()})
        list->set_selectedIndex(-1);
    tap(form->btnSave());
    const auto item = form->editingItem();
    ASSERT_TRUE(item);
    // With no selection, number members become 0 and text members become null. The checks use
    // isNull() and not isEmpty() because the two are stored as different things, and an entry has
    // to keep the difference.
    EXPECT_EQ(item->yearOfRelease(), 0);
    EXPECT_EQ(item->coverCondition(), 0);
    EXPECT_EQ(item->mediaCondition(), 0);
    EXPECT_TRUE(item->channel().isNull());
    EXPECT_TRUE(item->genre().isNull());
    EXPECT_TRUE(item->vinylSize().isNull());
    EXPECT_TRUE(item->vinylSpeed().isNull());
    EXPECT_TRUE(item->acquiredInWay().isNull());
    // The disc stepper has no empty state; it holds its minimum, 1, unless changed.
    EXPECT_EQ(item->numberOfDisc(), 1);
    EXPECT_EQ(item->type(), "Vinyl");
    EXPECT_FALSE(item->coverImage().isEmpty());
    EXPECT_TRUE(QFile::exists(item->coverImage()));
    EXPECT_TRUE(QFile::exists(item->thumbImage()));
    ASSERT_TRUE(item->notes().has_value()) << "no descriptions is an empty list, not none";
    EXPECT_TRUE(item->notes()->isEmpty());
    // Checks the written form as well: an empty list must appear as [] in the file and not be left
    // out or written as null. The match is on exact bytes, so it also depends on the writer
    // putting no space after the colon.
    EXPECT_TRUE(entryBytes(item).contains("\"_notes\":[]"));
}

TEST_F(AddEditFormTest, SaveWritesOnlyWhatTheChoicesName)
{
    const QDateTime oldDate(QDate(2001, 2, 3), QTime(4, 5, 6));
    const QDateTime cleaned(QDate(2019, 1, 1), QTime(9, 0));
    // Seeds members from groups that the choices below do not name: vinyl details, cleaning dates,
    // a price. They are what Save must leave alone. The giver's name is the opposite case, since
    // its group is chosen and "Aunt May" gets replaced.
    auto item = stored([&](TesmoraItem& e) {
        e.set_vinylSize(QStringLiteral("EP"));
        e.set_isGatefold(true);
        e.set_addedOnDate(oldDate);
        e.set_isCleanupAvailable(true);
        e.set_lastCleanedOn(cleaned);
        e.set_isNeedCleanupAlert(true);
        e.set_cleanupAlertDate(cleaned);
        e.set_purchasePrice(25);
        e.set_giftedFrom(QStringLiteral("Aunt May"));
    });
    AddEditKestoItem* form = open(item);
    settle();
    form->ddlType()->set_selectedItem(QStringLiteral("CD"));
    form->ddlCDType()->set_selectedItem(QStringLiteral("DVD"));
    form->cbCDlDeluxe()->set_selected(true);
    // Changed on the form although the type is now CD. The entry must still say it is a gatefold
    // afterwards, so the vinyl boxes are not read at all for a CD.
    form->cbVinylGatefold()->set_selected(false);
    form->ddlAddedOnType()->set_selectedIndex(1); // "Dated" without a new date
    form->dtAddedOn()->set_selectedDate({});
    form->cbInvolveCleanup()->set_selected(false);
    form->ddlAcquiringTypes()->set_selectedItem(QStringLiteral("Gifted"));
    // Brings the details up to date with the way just chosen before the controls of its tab are
    // used.
    stage->validateNow();
    auto* gifted = form->acquisitionDetails()->gifted();
    gifted->cmbFromPerson()->set_selectedItem(QStringLiteral("Uncle Ben"));
    gifted->txtNotes()->set_text(QStringLiteral("for my birthday"));
    tap(form->btnSave());

    EXPECT_EQ(item->type(), "CD");
    EXPECT_EQ(item->cdType(), "DVD");
    EXPECT_TRUE(item->isCDDeluxeEdition());
    EXPECT_EQ(item->vinylSize(), "EP") << "the vinyl group keeps its values";
    EXPECT_TRUE(item->isGatefold());
    EXPECT_EQ(item->addedOnType(), "Dated");
    EXPECT_EQ(item->addedOnDate(), oldDate) << "no date chosen keeps the old one";
    EXPECT_FALSE(item->isCleanupAvailable());
    // Unticking cleanups writes that one flag and nothing else of the group. The dates and the
    // reminder flag stay in the entry, ready for when cleanups are ticked again.
    EXPECT_EQ(item->lastCleanedOn(), cleaned) << "unticked cleaning keeps its fields";
    EXPECT_TRUE(item->isNeedCleanupAlert());
    EXPECT_EQ(item->cleanupAlertDate(), cleaned);
    EXPECT_EQ(item->acquiredInWay(), "Gifted");
    EXPECT_EQ(item->giftedFrom(), "Uncle Ben");
    EXPECT_EQ(item->giftingNotes(), "for my birthday");
    // The relation was not touched in this test; the value comes from what the tab's list has
    // selected by itself. Choosing a way therefore writes its whole group, defaults included.
    EXPECT_EQ(item->giftRelationType(), "Parent");
    EXPECT_EQ(item->purchasePrice(), 25) << "the purchase group keeps its values";
}

TEST_F(AddEditFormTest, EachWayWritesItsGroupAndNotes)
{
    // One row per way: enter fills in some fields of that way's tab, and check reads them back
    // from the saved entry. Each row uses a different note, n0 to n5, so a note written to the
    // wrong group cannot look right by chance.
    struct Case {
        const char* way;
        std::function<void(AcquisitionDetails&)> enter;
        std::function<void(const TesmoraItem&)> check;
    };
    const Case cases[] = {
        {"Purchased",
         [](AcquisitionDetails& d) {
             d.purchased()->ddlStoreType()->set_selectedIndex(2);
             d.purchased()->txtPriceValue()->set_text(QStringLiteral("12.50"));
             // Index 8 in the currency list is USD, as the check below confirms. A currency
             // inserted before it would move this number and the other uses of get(8) in these
             // tests.
             d.purchased()->ddlPriceCurrency()->set_selectedIndex(8);
             d.purchased()->txtNotes()->set_text(QStringLiteral("n0"));
         },
         [](const TesmoraItem& e) {
             EXPECT_EQ(e.purchaseStoreType(), "Flea market");
             EXPECT_EQ(e.purchasePrice(), 12.5);
             EXPECT_EQ(e.purchaseCurrency()->label, "USD");
             EXPECT_EQ(e.purchaseNotes(), "n0");
         }},
        {"Gifted",
         [](AcquisitionDetails& d) {
             d.gifted()->ddlOccasion()->set_selectedIndex(1);
             d.gifted()->txtNotes()->set_text(QStringLiteral("n1"));
         },
         [](const TesmoraItem& e) {
             EXPECT_EQ(e.giftOccasionType(), "Wedding");
             EXPECT_EQ(e.giftingNotes(), "n1");
         }},
        {"Inherited",
         [](AcquisitionDetails& d) {
             d.inheritated()->ddlFromType()->set_selectedIndex(2);
             d.inheritated()->txtNotes()->set_text(QStringLiteral("n2"));
         },
         [](const TesmoraItem& e) {
             EXPECT_EQ(e.inheritionType(), "Relatives");
             EXPECT_EQ(e.inheritionNotes(), "n2");
         }},
        {"Promotional Copy",
         [](AcquisitionDetails& d) {
             d.promotional()->ddlFromType()->set_selectedIndex(1);
             d.promotional()->txtNotes()->set_text(QStringLiteral("n3"));
         },
         [](const TesmoraItem& e) {
             EXPECT_EQ(e.promotionAcquiredFrom(), "Label company");
             EXPECT_EQ(e.promotionNotes(), "n3");
         }},
        {"Special Occasion",
         [](AcquisitionDetails& d) {
             d.splSource()->ddlFromType()->set_selectedIndex(2);
             d.splSource()->txtNotes()->set_text(QStringLiteral("n4"));
         },
         [](const TesmoraItem& e) {
             EXPECT_EQ(e.splSourceType(), "Found in free bin!");
             EXPECT_EQ(e.splSourceNotes(), "n4");
         }},
        {"Lost",
         [](AcquisitionDetails& d) {
             d.lost()->ddlFromType()->set_selectedIndex(1);
             d.lost()->txtNotes()->set_text(QStringLiteral("n5"));
         },
         [](const TesmoraItem& e) {
             EXPECT_EQ(e.lostNatureType(), "Given to someone");
             EXPECT_EQ(e.lostNotes(), "n5");
         }},
    };
    for (const Case& c : cases) {
        // Both notes are set before the form opens, one in the first group and one in the last.
        // Saving any other way has to leave them as they are.
        auto item = stored([](TesmoraItem& e) {
            e.set_purchaseNotes(QStringLiteral("kept purchase"));
            e.set_lostNotes(QStringLiteral("kept loss"));
        });
        AddEditKestoItem* form = open(item);
        settle();
        form->ddlAcquiringTypes()->set_selectedItem(QString::fromUtf8(c.way));
        stage->validateNow();
        c.enter(*form->acquisitionDetails());
        tap(form->btnSave());
        EXPECT_EQ(item->acquiredInWay(), c.way);
        c.check(*item);
        // The chosen way overwrites its own notes, so that comparison is left out for it.
        // "Purchased" ends with "n0" and is checked for the kept loss only, "Lost" with "n5" and
        // the kept purchase only; the four ways between them are checked for both.
        if (QString::fromUtf8(c.way) != "Purchased") {
            EXPECT_EQ(item->purchaseNotes(), "kept purchase") << c.way;
        }
        if (QString::fromUtf8(c.way) != "Lost") {
            EXPECT_EQ(item->lostNotes(), "kept loss") << c.way;
        }
    }
}

TEST_F(AddEditFormTest, NewPictureForAnEditedEntry)
{
    // The stored paths name no files, so a first Save with a picture is needed to give the entry
    // files that can be replaced. Only the second Save is the one under test.
    auto item = stored();
    AddEditKestoItem* form = open(item);
    settle();
    // The pictures it had, as files of their own.
    choosePicture(*form);
    tap(form->btnSave());
    // Copies the paths before the next Save overwrites them in the entry; the checks on the
    // removed files need the old names.
    const QString firstCover = item->coverImage(), firstThumb = item->thumbImage();
    ASSERT_TRUE(QFile::exists(firstCover));
    choosePicture(*form);
    tap(form->btnSave());
    EXPECT_NE(item->coverImage(), firstCover) << "a new picture gives new files";
    EXPECT_NE(item->thumbImage(), firstThumb);
    EXPECT_TRUE(QFile::exists(item->coverImage()));
    EXPECT_TRUE(QFile::exists(item->thumbImage()));
    EXPECT_FALSE(QFile::exists(firstCover)) << "the replaced pair goes once the saved file no longer names it";
    EXPECT_FALSE(QFile::exists(firstThumb));
    // The file is read after both Saves and must name the new cover and not the old one. Together
    // with the checks above this shows that the stored collection does not point to a deleted
    // picture.
    const QByteArray file = collectionFile();
    EXPECT_TRUE(file.contains(item->coverImage().toUtf8()));
    EXPECT_FALSE(file.contains(firstCover.toUtf8()));
}

namespace {

// A picture of one colour, as PNG bytes.
QByteArray formPlainPng(QColor colour, int w, int h)
{
    // RGB32 has no transparency, and PNG keeps colours exactly, so any shift seen later comes from
    // the form's own saving of the cover. The size given here also helps to tell two pictures
    // apart.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Near enough for a JPEG of one colour.
bool formColourNear(QColor a, QColor b)
{
    // Each channel may differ by up to 23, and alpha is ignored. The two colours used below are
    // far beyond that: red has 192 in its red channel and blue has 32, a difference of 160, so one
    // cannot pass for the other.
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

} // namespace

TEST_F(AddEditFormTest, SaveDuringADecodeWaitsAndBothPicturesComeFromTheChosenOne)
{
    const QColor red(0xC0, 0x20, 0x20), blue(0x20, 0x30, 0xC0);
    const struct {
        const char* why;
        bool pictureBefore; // a picture is shown already when the new one is chosen
    } cases[] = {
        {"the first picture of a new entry", false},
        {"a second picture chosen while the first is shown", true},
    };
    for (const auto& c : cases) {
        AddEditKestoItem* form = open();
        settle();
        fill(*form, "Pending", "Someone", "Somewhere", "US");
        if (c.pictureBefore) {
            // The blue picture has to be fully shown before the red one is chosen. Otherwise the
            // case would test two pending decodes and not a new picture over an old one.
            form->coverBrowser()->loadImageBytes(formPlainPng(blue, 220, 200));
            ASSERT_TRUE(testing_support::waitUntil([&] { return form->coverBrowser()->cropper()->hasImage(); }));
        }
        form->coverBrowser()->loadImageBytes(formPlainPng(red, 260, 200));
        // Checks that the decode is still running when Save is tapped. If it had already finished,
        // the rest would pass as an ordinary save and prove nothing about waiting.
        ASSERT_TRUE(form->coverBrowser()->isDecoding()) << c.why;
        tap(form->btnSave());
        EXPECT_TRUE(alerts().empty()) << c.why << ": no cover alert while it decodes";
        EXPECT_FALSE(form->btnSave()->enabled()) << c.why << ": Save waits";
        // There is no second tap: the waiting Save goes on by itself when the decode ends. Once
        // the entry exists, Save must be enabled again.
        ASSERT_TRUE(testing_support::waitUntil([&] { return form->editingItem() != nullptr; })) << c.why;
        EXPECT_TRUE(form->btnSave()->enabled()) << c.why;
        const QImage cover(form->editingItem()->coverImage());
        const QImage thumb(form->editingItem()->thumbImage());
        ASSERT_FALSE(cover.isNull()) << c.why << ": the entry has its cover";
        ASSERT_FALSE(thumb.isNull()) << c.why << ": and its thumbnail";
        // 260 by 200 is the size of the red picture; the blue one is 220 wide. Size and colour
        // both have to match, so a cover taken from the earlier picture is caught twice.
        EXPECT_EQ(cover.size(), QSize(260, 200)) << c.why;
        EXPECT_TRUE(formColourNear(cover.pixelColor(130, 100), red)) << c.why;
        EXPECT_TRUE(formColourNear(thumb.pixelColor(75, 75), red)) << c.why << ": the thumbnail is of the same picture";
        // removeChild takes the form off the stage without destroying it, so the test deletes it.
        // Both are needed before the next case, which opens a form of its own.
        stage->removeChild(form);
        delete form;
    }
}

// The price box, the Save check and the stored price follow one rule, as typed and saved:
// a point or a comma is the decimal mark; with both, the last one is and the other groups
// thousands; anything else is refused with a sentence, and nothing is stored.
TEST_F(AddEditFormTest, APriceIsTypedAndSavedByOneRule)
{
    AddEditKestoItem* form = open();
    settle();
    choosePicture(*form);
    fill(*form, "Priced", "Someone", "Somewhere", "US");
    form->ddlAcquiringTypes()->set_selectedIndex(0); // Purchased
    kit::TextInput* price = form->acquisitionDetails()->purchased()->txtPriceValue();
    // Types through key events, so the text passes through the same input handling as a user's.
    // The old text is selected and deleted first; without that, the row with an empty text would
    // type nothing and keep the price of the row before.
    const auto retype = [price](const QString& text) {
        price->lineEdit()->setFocus();
        price->lineEdit()->selectAll();
        QTest::keyClick(price->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(price->lineEdit(), text);
    };
    const struct {
        const char* typed;
        std::optional<double> stored; // none: refused
    } cases[] = {
        {"15,50", 15.5},
        {"15.50", 15.5},
        {"1,234.50", 1234.5},
        {"1.234,50", 1234.5},
        {"12,345,678.9", 12345678.9},
        {"15,", 15},
        {",5", 0.5},
        {" 7 ", 7},
        {"", 0},
        {"abc", std::nullopt},
        {"EUR 9,99", std::nullopt},
        {"-3", std::nullopt},
        {"12 50", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,234,567", std::nullopt}, // one kind of mark twice: which is meant is unknown
        {"1,2.3", std::nullopt},     // a group of thousands has three digits
        {"1.234,5.6", std::nullopt}, // the decimal mark once
        {",123.5", std::nullopt},
        {".", std::nullopt},
        {",", std::nullopt},
    };
    // All rows run through one form. The first makes the entry and the later ones update it. In
    // "1.234,50" both marks occur and the comma is last, so the point groups thousands and 1234.5
    // is stored; in "15,50" the single comma is the decimal mark and gives 15.5.
    for (const auto& c : cases) {
        const std::string typed = c.typed;
        retype(QString::fromUtf8(c.typed));
        // Refused texts are not filtered while typing: "abc" appears as typed, and only the check
        // on Save turns it down.
        EXPECT_EQ(price->text(), QString::fromUtf8(c.typed)) << typed << ": the box shows what was typed";
        const int savesBefore = saves;
        tap(form->btnSave());
        if (c.stored) {
            EXPECT_FALSE(price->errorString().has_value()) << typed;
            ASSERT_NE(form->editingItem(), nullptr) << typed;
            EXPECT_EQ(saves, savesBefore + 1) << typed;
            EXPECT_DOUBLE_EQ(form->editingItem()->purchasePrice(), *c.stored) << typed;
        } else {
            EXPECT_EQ(price->errorString(), std::optional<QString>(AddEditKestoItem::PRICE_NOT_A_NUMBER)) << typed;
            EXPECT_EQ(saves, savesBefore) << typed << " is not stored";
        }
    }
    // The last row that was accepted is the empty text, which stores 0. The refused rows after it
    // must not have changed that value.
    EXPECT_EQ(form->editingItem()->purchasePrice(), 0) << "the last stored price";

    // The outline goes as soon as the text is a price again, before any Save.
    retype(QStringLiteral("12..5"));
    tap(form->btnSave());
    ASSERT_TRUE(price->errorString().has_value());
    // Takes away one character at a time. "12..5" becomes "12..", still refused, and then "12.",
    // which is a price in the same way as "15,". The mark has to follow the text at each key, with
    // no Save between them.
    QTest::keyClick(price->lineEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(price->errorString().has_value()) << "12.. is no price yet";
    QTest::keyClick(price->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(price->errorString().has_value()) << "12. is";

    // Another way chosen: the purchase tab's price is not written, so not checked.
    retype(QStringLiteral("1.2.3"));
    // Index 1 is "Gifted". The refused text "1.2.3" stays in the hidden purchase tab on purpose:
    // if Save still checked it, the user would be stopped by a field that cannot be seen.
    form->ddlAcquiringTypes()->set_selectedIndex(1);
    const int savesBefore = saves;
    tap(form->btnSave());
    EXPECT_FALSE(price->errorString().has_value());
    EXPECT_EQ(saves, savesBefore + 1);
    EXPECT_EQ(form->editingItem()->purchasePrice(), 0) << "the stored price stays";
}

// A price the form did not make is shown and kept while it is not typed over, and the
// check is the same whenever Save is pressed: also before the form has filled the
// purchase tab (200 ms after it opens).
TEST_F(AddEditFormTest, AStoredPriceIsKeptWhenSavedAtOnce)
{
    // Values that a trip through the text box could damage. A negative price is refused when
    // typed, a missing one is NaN, and 0.1 + 0.2 is slightly more than 0.3, so parsing a rounded
    // text would change it. The last, 12.5, is the ordinary case for comparison.
    for (const double kept : {-5.25, std::numeric_limits<double>::quiet_NaN(), 0.1 + 0.2, 12.5}) {
        auto item = stored([kept](TesmoraItem& e) { e.set_purchasePrice(kept); });
        AddEditKestoItem* form = open(item);
        // Before settle(), so the purchase tab has not been filled from the entry yet. A Save that
        // simply read the box now would replace the stored price with that of an empty box.
        tap(form->btnSave()); // at once
        EXPECT_TRUE(alerts().empty()) << kept;
        kit::TextInput* price = form->acquisitionDetails()->purchased()->txtPriceValue();
        EXPECT_FALSE(price->errorString().has_value()) << kept;
        // NaN is not equal to itself, so EXPECT_EQ would fail even for a price kept correctly. The
        // other values are compared exactly, without tolerance, because they must not change in
        // the last digit either.
        if (std::isnan(kept))
            EXPECT_TRUE(std::isnan(item->purchasePrice())) << "a missing price stays missing";
        else
            EXPECT_EQ(item->purchasePrice(), kept);
        // Now the delayed fill runs, after the Save. The box has to show the kept price, or stay
        // empty for NaN, so an early Save must not disturb the fill.
        settle();
        EXPECT_EQ(price->text(), std::isnan(kept) ? QString() : AcquisitionPurchased::formatPrice(kept))
            << kept << ": and is what the box shows";
        stage->removeChild(form);
        delete form;
    }
}

TEST_F(AddEditFormTest, CoverThatCannotBeWrittenStoresNothing)
{
    auto item = stored();
    // Both states are taken before the form opens. The title is then changed as well, so the test
    // can see whether Save applies some members before it finds that the cover cannot be written.
    const QByteArray entryBefore = entryBytes(item);
    const QByteArray fileBefore = collectionFile();
    AddEditKestoItem* form = open(item);
    settle();
    form->txtTitle()->set_text(QStringLiteral("Changed"));
    choosePicture(*form);
    // The cover folder's place is taken by a file: no picture can be written there.
    const QString covers = platform::storageDirectory() + Constants::CACHE_PATH_COVER;
    QDir(covers).removeRecursively();
    {
        // An ordinary file now has the folder's name, so the folder cannot be made again. The
        // inner block closes the file before Save is tapped.
        QFile blocker(covers);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    tap(form->btnSave());
    // Removed before the checks, so that a failing assertion cannot leave the blocker behind.
    QFile::remove(covers);

    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().back()->message(), "The cover picture could not be saved.");
    EXPECT_EQ(alerts().back()->title(), "Error!");
    EXPECT_EQ(alerts().back()->buttons(), QStringList{"OK"});
    EXPECT_EQ(entryBytes(item), entryBefore) << "nothing of the entry changed";
    EXPECT_EQ(collectionFile(), fileBefore);
    EXPECT_EQ(form->txtTitle()->text(), "Changed") << "the form keeps its state";
    EXPECT_TRUE(form->coverBrowser()->hasImage());
}

TEST_F(AddEditFormTest, AnEntryThatCannotBeWrittenStaysInTheFormAndOutOfTheCollection)
{
    const QString file = store()->collectionFilePath();
    const QString covers = platform::storageDirectory() + Constants::CACHE_PATH_COVER;
    // Runs the same failure for an edit and for a new entry, as they have to be undone in
    // different ways: an edit must get its old values back, a new entry must leave the collection
    // again.
    for (const bool editing : {true, false}) {
        const std::string why = editing ? "an edited entry" : "a new entry";
        auto item = editing ? stored() : nullptr;
        // Brings the file in line with the collection before its bytes are kept as the state to
        // return to. For a new entry the pointer is null.
        store()->saveCollection(item);
        const QByteArray entryBefore = item ? entryBytes(item) : QByteArray();
        const QByteArray fileBefore = collectionFile();
        const int held = entries();
        const int savesBefore = saves;
        AddEditKestoItem* form = open(item);
        settle();
        choosePicture(*form);
        fill(*form, "Changed", "Changed artist", "Changed label", "Changed country");
        // The new cover and thumbnail are files of their own, apart from the collection file. This
        // list is compared after the failed Save to show that no picture is left which no entry
        // names.
        const QStringList picturesBefore = QDir(covers).entryList(QDir::Files);

        // A folder that is not empty takes the file's place: no write lands, even as root.
        QFile::remove(file);
        // Putting a folder with something in it where the file belongs makes the final replacement
        // fail whatever rights the test runs with; taking away write permission would not stop
        // root.
        ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/blocked")));
        tap(form->btnSave());
        // Clears the way and puts the old bytes back, so the comparison and the second Save start
        // from the same file. With a null array there was no file before, and none is written.
        ASSERT_TRUE(QDir(file).removeRecursively());
        if (!fileBefore.isNull())
            platform::writeFileAtomic(file, fileBefore);

        ASSERT_EQ(alerts().size(), 1u) << why;
        EXPECT_EQ(alerts().back()->message(), "The entry could not be saved: the collection file could not be "
                                              "written. What you entered is still in the form.")
            << why;
        EXPECT_EQ(alerts().back()->title(), "Error!");
        EXPECT_EQ(form->txtTitle()->text(), "Changed") << why << ": the form keeps the input";
        EXPECT_TRUE(form->coverBrowser()->hasImage()) << why;
        // The entry in memory must not be there either. Otherwise the list would show something
        // that is gone after the next start.
        EXPECT_EQ(entries(), held) << why << ": the collection is what the file holds";
        EXPECT_EQ(saves, savesBefore) << why;
        if (item) {
            EXPECT_EQ(entryBytes(item), entryBefore) << why << ": the edit is not half applied";
        } else {
            EXPECT_EQ(form->editingItem(), nullptr) << why;
        }
        EXPECT_EQ(QDir(covers).entryList(QDir::Files), picturesBefore) << why << ": no picture nothing names";

        // Once the file can be written, the same Save stores what the form holds.
        closeAlerts();
        // Nothing is typed again before this tap. It therefore proves that the failed Save kept
        // the texts and also the chosen picture, and left the form able to save.
        tap(form->btnSave());
        EXPECT_TRUE(alerts().empty()) << why;
        EXPECT_EQ(saves, savesBefore + 1) << why;
        ASSERT_NE(form->editingItem(), nullptr) << why;
        EXPECT_EQ(form->editingItem()->title(), "Changed") << why;
        // An edit leaves the count as it was, while a new entry adds one. A trace of the failed
        // attempt in the collection would make it two.
        EXPECT_EQ(entries(), held + (editing ? 0 : 1)) << why;
        EXPECT_TRUE(collectionFile().contains("Changed artist")) << why;
        EXPECT_TRUE(QFile::exists(form->editingItem()->coverImage())) << why;
        EXPECT_TRUE(QFile::exists(form->editingItem()->thumbImage())) << why;
        stage->removeChild(form);
        delete form;
    }
}

TEST_F(AddEditFormTest, OpeningAndSavingChangesNothing)
{
    // Each shape turns the default entry into one with a value the form could easily alter. The
    // reason is printed with each failed check, as the cases share the loop below.
    struct Case {
        const char* why;
        std::function<void(TesmoraItem&)> shape;
    };
    const Case cases[] = {
        {"purchased for 25 USD, dated, with notes",
         [](TesmoraItem& e) {
             e.set_purchaseStoreType(QStringLiteral("Fair"));
             e.set_purchaseFrom(QStringLiteral("A seller"));
             e.set_purchasePrice(25);
             e.set_purchaseCurrency(FormItems::CURRENCIES().get(8));
             e.set_purchaseNotes(QStringLiteral("bargain"));
             e.set_addedOnType(QStringLiteral("Dated"));
             // The time of day matters here: a date control that kept only the day would write
             // midnight and lose 14:30:05.
             e.set_addedOnDate(QDateTime(QDate(2020, 5, 6), QTime(14, 30, 5)));
             e.set_notes(QList<DescriptionEntry>{{QStringLiteral("Reissue"), UIDUtil::createUID()}});
             e.set_personalNotes(QStringLiteral("play it loud"));
             e.set_rating(4);
         }},
        {"a tiny price", [](TesmoraItem& e) { e.set_purchasePrice(0.00001); }},
        {"gifted CD, undated with a stored date, a reminder",
         [](TesmoraItem& e) {
             e.set_type(QStringLiteral("CD"));
             e.set_cdType(QStringLiteral("Bluray"));
             e.set_isCDReissue(true);
             e.set_acquiredInWay(QStringLiteral("Gifted"));
             e.set_giftRelationType(QStringLiteral("Friend"));
             e.set_giftOccasionType(QStringLiteral("Holiday"));
             e.set_giftedFrom(QStringLiteral("Jo"));
             e.set_giftingNotes(QStringLiteral("thanks"));
             // The date is set while the added-on way is left at its default. An undated entry may
             // still hold a date, and saving it must not clear the date.
             e.set_addedOnDate(QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));
             e.set_isCleanupAvailable(true);
             e.set_lastCleanedOn(QDateTime(QDate(2023, 7, 8), QTime(0, 0)));
             e.set_isNeedCleanupAlert(true);
             e.set_cleanupAlertDate(QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
         }},
        {"inherited", [](TesmoraItem& e) {
             e.set_acquiredInWay(QStringLiteral("Inherited"));
             e.set_inheritionType(QStringLiteral("Family"));
             e.set_inheritatedFrom(QStringLiteral("Grandpa"));
         }},
        {"promotional", [](TesmoraItem& e) {
             e.set_acquiredInWay(QStringLiteral("Promotional Copy"));
             e.set_promotionAcquiredFrom(QStringLiteral("Store"));
         }},
        {"special occasion", [](TesmoraItem& e) {
             e.set_acquiredInWay(QStringLiteral("Special Occasion"));
             e.set_splSourceType(QStringLiteral("Won"));
             e.set_splSourceNotes(QStringLiteral("raffle"));
         }},
        {"lost", [](TesmoraItem& e) {
             e.set_acquiredInWay(QStringLiteral("Lost"));
             e.set_lostNatureType(QStringLiteral("Theft"));
             e.set_lostWithName(QStringLiteral("A burglar"));
         }},
        {"cleanups with a reminder date kept while the reminder is off",
         [](TesmoraItem& e) {
             // Cleanups are on but the reminder is off, with a date still stored. The date control
             // is disabled then, yet its value must not be dropped or turned into a reminder.
             e.set_isCleanupAvailable(true);
             e.set_lastCleanedOn(QDateTime(QDate(2023, 7, 8), QTime(0, 0)));
             e.set_isNeedCleanupAlert(false);
             e.set_cleanupAlertDate(QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
         }},
        {"a year before the list", [](TesmoraItem& e) { e.set_yearOfRelease(1948); }},
        {"a cassette with no discs", [](TesmoraItem& e) {
             // Neither value fits the controls: the type list offers only two types, and the disc
             // stepper starts at 1. Untouched, both have to come back as they were and not as the
             // nearest choice.
             e.set_type(QStringLiteral("Cassette"));
             e.set_numberOfDisc(0);
         }},
        {"forty discs", [](TesmoraItem& e) { e.set_numberOfDisc(40); }},
        {"artist and publisher not remembered", [](TesmoraItem& e) {
             // The unique suffix makes sure that neither name is in the remembered lists, so the
             // boxes have to show a text that their lists do not offer.
             e.set_artist(QStringLiteral("Nobody Known ") + UIDUtil::createUID());
             e.set_publisherLabel(QStringLiteral("Label Unknown ") + UIDUtil::createUID());
         }},
    };
    for (const Case& c : cases) {
        auto item = stored(c.shape);
        // Writes the entry first, so that the file compared below already holds it. The test then
        // looks for any difference, in the entry in memory and in the file, caused by the form
        // alone.
        store()->saveCollection(item);
        const QByteArray entryBefore = entryBytes(item);
        const QByteArray fileBefore = collectionFile();
        AddEditKestoItem* form = open(item);
        settle();
        tap(form->btnSave());
        EXPECT_TRUE(alerts().empty()) << c.why;
        EXPECT_EQ(entryBytes(item), entryBefore) << c.why;
        EXPECT_EQ(collectionFile(), fileBefore) << c.why;
        closeAlerts();
        stage->removeChild(form);
        delete form;
    }
    // The year list of a new form is the shared one, untouched.
    EXPECT_EQ(FormItems::YEARS().get(0), 1950);
    // Opened after the case with the year 1948. The new form still selects the current year, so
    // the years an older entry needed did not leak into the next form.
    EXPECT_EQ(std::any_cast<int>(open()->ddlYear()->selectedItem()), QDate::currentDate().year());
}

// Each entry of a varied collection (odd values in every member: values no list of the
// form offers, texts with "\r\n", a lone "\r", no-break spaces and line and paragraph
// separators, null against empty texts, a missing price) opened and saved untouched is
// stored as it was, member by member. The members the form recomputes or keeps in range
// by its rules are the exceptions: the summary and the notes preview; grades outside
// 0 to 5 (0); a rating outside 0 to 5 (the nearest); an added-on way other than
// "Undated" ("Dated"). Every other entry is saved at once, before the form's 200 ms steps.
TEST_F(AddEditFormTest, AVariedCollectionOpenedAndSavedUntouchedStaysAsItWas)
{
    const QString oddText =
        QStringLiteral("line\r\nbreak\rreturn\nfeed\u00A0nbsp\u2028line\u2029para\ttab \U0001F600 ");
    // Used for the members that must not be blank. Title, artist, publisher and country are
    // refused when empty, and an entry that is refused would not test saving at all. The odd
    // spaces and line breaks are there to catch trimming and conversion.
    const QStringList required = {QStringLiteral("Kind of Blue"), QStringLiteral("  spaced  "), oddText,
                                  QStringLiteral("Sigur R\u00F3s\u00A0"), QStringLiteral("\u200Bzero width")};
    const QStringList texts = {QString(), QStringLiteral(""), QStringLiteral("  "), oddText,
                               QStringLiteral("\r\n"), QStringLiteral("plain")};
    // What a list offers, values it does not, no text and an empty one.
    auto listed = [](const QStringList& offered, const QStringList& odd) {
        return offered + odd + QStringList{QString(), QStringLiteral("")};
    };
    const QStringList genres = listed({QStringLiteral("Pop"), QStringLiteral("Other")},
                                      {QStringLiteral("Electronic"), QStringLiteral("Polka")});
    const QStringList channels =
        listed({QStringLiteral("Mono"), QStringLiteral("Stereo")}, {QStringLiteral("Binaural")});
    // Besides the two types the form offers there are an unknown one, one that differs only by
    // case, a null and an empty text. Vinyl and CD come twice so that their own groups are written
    // in more of the entries.
    const QStringList types = {QStringLiteral("Vinyl"), QStringLiteral("CD"), QStringLiteral("Vinyl"),
                               QStringLiteral("CD"), QStringLiteral("Cassette"), QStringLiteral("vinyl"),
                               QString(), QStringLiteral("")};
    const QStringList sizes = listed({QStringLiteral("LP"), QStringLiteral("SP")}, {QStringLiteral("10\"")});
    const QStringList speeds = listed({QStringLiteral("45 RPM")}, {QStringLiteral("16 RPM")});
    const QStringList cdTypes = listed({QStringLiteral("Audio CD"), QStringLiteral("VCD")}, {QStringLiteral("HDCD")});
    const QStringList ways = {QStringLiteral("Purchased"), QStringLiteral("Gifted"), QStringLiteral("Inherited"),
                              QStringLiteral("Promotional Copy"), QStringLiteral("Special Occasion"),
                              QStringLiteral("Lost"), QStringLiteral("Borrowed"), QString()};
    const QStringList storeTypes = listed({QStringLiteral("Online store")}, {QStringLiteral("Record Store")});
    const QStringList relations = listed({QStringLiteral("Parent")}, {QStringLiteral("Neighbour")});
    const QStringList occasions = listed({QStringLiteral("Birthday")}, {QStringLiteral("Graduation")});
    const QStringList inheritances = listed({QStringLiteral("Family")}, {QStringLiteral("Godparent")});
    const QStringList promotions = listed({QStringLiteral("Store")}, {QStringLiteral("Radio station")});
    const QStringList sources = listed({QStringLiteral("Tour merchandise")}, {QStringLiteral("Found")});
    const QStringList losses = listed({QStringLiteral("Theft")}, {QStringLiteral("Flood")});
    const QStringList addedOnTypes = {QStringLiteral("Undated"), QStringLiteral("Dated"), QStringLiteral("dated"),
                                      QString(), QStringLiteral("")};
    // Includes the hard cases from the stored-price test, a very large number and a zero, which
    // must stay apart from the missing price NaN.
    const double prices[] = {25, -5.25, std::numeric_limits<double>::quiet_NaN(), 0.1 + 0.2, 1e20, 0, 1234.5};
    const int years[] = {1959, 0, 1948, 2099, -5};
    const int grades[] = {0, 3, 5, 7, -1};
    const int ratings[] = {0, 4, 5, 9, -2};
    const int discs[] = {1, 0, 30, 40, -2};
    const QDateTime dates[] = {QDateTime(), QDateTime(QDate(2020, 5, 6), QTime(14, 30, 5)),
                               QDateTime(QDate(1901, 1, 1), QTime(0, 0)),
                               QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59))};
    const std::optional<QList<DescriptionEntry>> descriptions[] = {
        std::nullopt, QList<DescriptionEntry>{},
        QList<DescriptionEntry>{{oddText, UIDUtil::createUID()}, {QStringLiteral(""), QString()}}};

    // Twice the largest pool: every value is in at least two entries.
    const int count = 2 * int(std::max({types.size(), ways.size(), qsizetype(std::size(prices))}));
    // The largest pools are the types and the ways with 8 values each, against 7 prices, so count
    // is 16.
    std::vector<std::shared_ptr<TesmoraItem>> written;
    for (int i = 0; i < count; ++i) {
        // Member m of entry i takes value (i + m) of its pool: every value is in some entry,
        // in other company each time.
        int m = 0;
        // Returns a reference to an element of the pool, which is safe to use because the pools
        // outlive the loop. Each call raises m by one and so moves the index by three: for entry 2
        // the fifth call has m = 4, and in a pool of 5 it takes (2 + 12) % 5 = 4, the last value.
        // As m starts at 0 for each entry, adding a member in the middle shifts the values of all
        // those after it.
        auto pick = [&](const auto& pool) -> const auto& {
            const auto size = std::size(pool);
            return pool[std::size_t(i + 3 * m++) % size];
        };
        auto e = std::make_shared<TesmoraItem>();
        e->set_id(UIDUtil::createUID());
        // The texts, set by name through their setters.
        const std::pair<const char*, const QStringList*> textMembers[] = {
            {"title", &required},
            {"artist", &required},
            {"publisherLabel", &required},
            {"country", &required},
            {"catalogueNumber", &texts},
            {"type", &types},
            {"vinylSize", &sizes},
            {"vinylSpeed", &speeds},
            {"cdType", &cdTypes},
            {"addedOnType", &addedOnTypes},
            {"acquiredInWay", &ways},
            {"purchaseStoreType", &storeTypes},
            {"purchaseFrom", &texts},
            {"purchaseNotes", &texts},
            {"inheritionType", &inheritances},
            {"inheritatedFrom", &required},
            {"inheritionNotes", &texts},
            {"promotionFromName", &texts},
            {"promotionAcquiredFrom", &promotions},
            {"promotionNotes", &texts},
            {"giftRelationType", &relations},
            {"giftOccasionType", &occasions},
            {"giftedFrom", &required},
            {"giftingNotes", &texts},
            {"splSourceType", &sources},
            {"splSourceNotes", &texts},
            {"lostNatureType", &losses},
            {"lostWithName", &texts},
            {"lostNotes", &texts},
            {"channel", &channels},
            {"genre", &genres},
            {"personalNotes", &texts},
        };
        // Members are set by name, so a wrong name would only show at run time. The fatal check
        // stops the test there instead of leaving a member at its default, where it would seem to
        // be covered.
        for (const auto& [name, pool] : textMembers)
            ASSERT_TRUE(e->setProperty(QString::fromLatin1(name), pick(*pool))) << name;
        e->set_thumbImage(QStringLiteral("/no/such/thumb-%1.jpg").arg(i));
        e->set_coverImage(QStringLiteral("/no/such/cover-%1.jpg").arg(i));
        using Flag = void (TesmoraItem::*)(bool);
        // Pointers to the setters let one line set them all. Each flag is off in one entry out of
        // three. The 32 texts have raised m to 32, so entry 0 gets 32 % 3 = 2, on, for the
        // gatefold, 33 % 3 = 0, off, for the single, and on again for the picture disc.
        for (const Flag flag : std::initializer_list<Flag>{
                 &TesmoraItem::set_isGatefold, &TesmoraItem::set_isSingle, &TesmoraItem::set_isPictureDisc,
                 &TesmoraItem::set_isReissue, &TesmoraItem::set_isLimitedEdition, &TesmoraItem::set_isDeluxeEdition,
                 &TesmoraItem::set_isCDDeluxeEdition, &TesmoraItem::set_isCDLimitedEdition,
                 &TesmoraItem::set_isCDReissue, &TesmoraItem::set_isCleanupAvailable,
                 &TesmoraItem::set_isNeedCleanupAlert})
            ((*e).*flag)((i + m++) % 3 != 0);
        e->set_yearOfRelease(pick(years));
        e->set_coverCondition(pick(grades));
        e->set_mediaCondition(pick(grades));
        e->set_numberOfDisc(pick(discs));
        e->set_rating(pick(ratings));
        e->set_addedOnDate(pick(dates));
        e->set_lastCleanedOn(pick(dates));
        e->set_cleanupAlertDate(pick(dates));
        e->set_purchasePrice(pick(prices));
        // With m at 52 here, entries 0, 4, 8 and 12 are skipped and keep the currency state of a
        // new item. The others take a currency by the already raised m, wrapped to the length of
        // the list.
        if ((i + m++) % 4 != 0)
            e->set_purchaseCurrency(FormItems::CURRENCIES().get((i + m) % FormItems::CURRENCIES().length()));
        e->set_notes(pick(descriptions));
        // A text no longer derived from the members. Save makes the summary anew, so this one is
        // expected to change and is left out of the comparison below.
        e->set_longDetails(QStringLiteral("as an older version wrote it"));
        written.push_back(e);
    }
    // Through the collection file, so that every entry is as the program reads it.
    platform::writeFileAtomic(store()->collectionFilePath(), CollectionWriter::write(written));
    store()->loadCollection();
    // Loading goes on after the call returns, so the test waits for it to end. The count is then
    // checked as fatal, because the loop below reads the entries by index.
    ASSERT_TRUE(testing_support::waitUntil([this] { return !store()->isLoading(); }));
    ASSERT_EQ(entries(), count);

    // Turns an entry into its stored members, so that a difference can be reported by name.
    // entryBytes writes an array of one, and the single object inside it is what is returned.
    const auto members = [](const std::shared_ptr<TesmoraItem>& entry) {
        const platform::JsonValue file = platform::parseJson(entryBytes(entry));
        return file.is_array() ? file.at(0) : file;
    };
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<TesmoraItem> entry = store()->getCollection()->get(i);
        // Taken from the loaded entry before the form opens, then adjusted by the form's known
        // rules. What remains is exactly what the entry should hold after Save.
        platform::JsonValue expected = members(entry);
        // A negative outside asks for the nearest bound, any other value is the replacement
        // itself. A grade of 7 with outside 0 becomes 0; a rating of 9 with outside -1 becomes 5,
        // and -2 becomes 0. Values already in range are left as they are.
        const auto inRange = [&](const char* key, int low, int high, int outside) {
            const int value = expected[key].get<int>();
            if (value < low || value > high)
                expected[key] = outside < 0 ? std::clamp(value, low, high) : outside;
        };
        inRange("_coverCondition", 0, 5, 0);
        inRange("_mediaCondition", 0, 5, 0);
        inRange("_rating", 0, 5, -1);
        // "dated", a null and an empty text all end up as "Dated"; only the exact text "Undated"
        // counts as undated.
        if (expected["_addedOnType"] != "Undated")
            expected["_addedOnType"] = "Dated";

        AddEditKestoItem* form = open(entry);
        // Odd entries are saved before the delayed steps and even ones after. The pools are spread
        // over both, so most odd values do not need a test of their own for each timing.
        const bool atOnce = i % 2 == 1;
        if (!atOnce)
            settle();
        const int savesBefore = saves;
        tap(form->btnSave());
        EXPECT_TRUE(alerts().empty()) << "entry " << i;
        // Makes sure that the Save went through. A refused one would leave the entry unchanged and
        // look like a perfect result.
        EXPECT_EQ(saves, savesBefore + 1) << "entry " << i << " was saved";
        const platform::JsonValue after = members(entry);
        bool same = true;
        for (const auto& [key, value] : expected.items()) {
            if (key == "_longDetails" || key == "_personalNotesTrimmed")
                continue;
            // A member that has disappeared reads as null here, so it is reported unless it was
            // null before. ADD_FAILURE lets the loop go on, and one run lists all members that
            // changed.
            if (after.value(key, platform::JsonValue()) != value) {
                same = false;
                ADD_FAILURE() << "entry " << i << (atOnce ? " saved at once" : "") << ", " << key << ": "
                              << value.dump() << " became " << after.value(key, platform::JsonValue()).dump();
            }
        }
        // Counts entries and not members, so the final message tells how much of the collection is
        // affected, while the failures above name the details.
        changed += same ? 0 : 1;
        closeAlerts();
        stage->removeChild(form);
        delete form;
    }
    EXPECT_EQ(changed, 0) << "of " << count << " entries";
}

TEST_F(AddEditFormTest, AnImportFromDiscogsOpensAndSavesUnchanged)
{
    const auto server = discogs_testing::startStandIn();
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    Constants::IS_END_CHECKD = true; // no remote switch fetch beside the search
    DiscogsSearchManager search;
    bool answered = false;
    // The listener is added before the search starts, so an answer cannot arrive unheard. The flag
    // is then polled with a longer limit of 10000, as the answer comes over a real local
    // connection.
    search.addEventListener(DiscogsSearchManager::EVENT_SEARCH_UPDATED, [&](kit::Event&) { answered = true; });
    search.search(QStringLiteral("two"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return answered; }, 10000));
    ASSERT_GT(search.results()->length(), 0);

    const auto item = DiscogsParser::getNewKestoItem(*search.results()->get(0));
    ASSERT_TRUE(item->thumbImage().startsWith(QStringLiteral("https://localhost:")));
    ASSERT_FALSE(item->notes()->isEmpty()) << "an import brings descriptions";
    ASSERT_TRUE(store()->addItem(item));
    const QByteArray entryBefore = entryBytes(item);
    const QByteArray fileBefore = collectionFile();

    AddEditKestoItem* form = open(item);
    BorderedThumbnail* preview = form->coverBrowser()->alThumb();
    // Waits until the remote picture is really shown. A preview loaded from the entry is not a
    // newly chosen picture, so the Save below must keep the address and not replace it with new
    // files.
    ASSERT_TRUE(testing_support::waitUntil([&] { return preview->loadState() == BorderedThumbnail::STATE_LOADED; }, 10000))
        << "the remote thumbnail is shown";
    EXPECT_EQ(form->txtTitle()->text(), item->title());
    EXPECT_EQ(form->addtDescriptions()->descriptions().size(), item->notes()->size());
    settle();
    tap(form->btnSave());
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(entryBytes(item), entryBefore);
    EXPECT_EQ(collectionFile(), fileBefore);
}

TEST_F(AddEditFormTest, ReturnChangesNothing)
{
    auto item = stored([](TesmoraItem& e) {
        e.set_notes(QList<DescriptionEntry>{{QStringLiteral("First press"), UIDUtil::createUID()},
                                            {QStringLiteral("Signed"), UIDUtil::createUID()}});
        e.set_purchaseNotes(QStringLiteral("as found"));
    });
    store()->saveCollection(item);
    const QByteArray entryBefore = entryBytes(item);
    const QByteArray fileBefore = collectionFile();
    AddEditKestoItem* form = open(item);
    settle();
    // From here on one field in nearly every section of the form is changed, without a Save. Any
    // control that wrote straight into the entry would show in the bytes compared at the end.
    fill(*form, "Another", "Other artist", "Other label", "Other country");
    form->txtCatNumber()->set_text(QStringLiteral("CAT-1"));
    form->ddlYear()->set_selectedIndex(0);
    form->ddlType()->set_selectedItem(QStringLiteral("CD"));
    form->nsNumberOfDiscs()->set_value(7);
    form->cbInvolveCleanup()->set_selected(true);
    form->rating()->set_rating(5);
    form->taPersonalNotes()->set_text(QStringLiteral("changed my mind"));
    form->acquisitionDetails()->purchased()->txtNotes()->set_text(QStringLiteral("edited"));
    AdditionalDescriptions* descriptions = form->addtDescriptions();
    // Lets the description list take in the entry's two descriptions before the first one is
    // selected.
    descriptions->validateNow();
    descriptions->lstItems()->set_selectedIndex(0);
    tap(descriptions->btnRemove());
    tap(descriptions->btnAdd());
    descriptions->txtDescription()->set_text(QStringLiteral("Added"));
    tap(descriptions->btnSubmit());
    // Two less the removed one plus the added one is two again. The check is fatal because without
    // these edits the end of the test would say nothing about the descriptions, which must be the
    // form's own copy and not the entry's list.
    ASSERT_EQ(descriptions->descriptions().size(), 2);

    tap(form->btnReturn());
    EXPECT_EQ(entryBytes(item), entryBefore);
    EXPECT_EQ(collectionFile(), fileBefore);
}

TEST_F(AddEditFormTest, TimersDoNotOutliveTheForm)
{
    // Cleanups are on so that the pre-fill also schedules its step for the cleaning dates; that
    // step is part of the number expected below.
    auto item = stored([](TesmoraItem& e) { e.set_isCleanupAvailable(true); });
    // Other timeouts may be pending already, so only the difference is checked. There is no
    // settle() after opening, since the steps would then have run and there would be nothing left
    // to cancel.
    const int before = kit::pendingTimeouts();
    AddEditKestoItem* form = open(item);
    // Two steps of the build, the tab fill and the cleaning dates of the pre-fill.
    EXPECT_EQ(kit::pendingTimeouts(), before + 4);
    tap(form->btnReturn());
    stage->removeChild(form);
    delete form;
    // The destructor has to cancel all four steps. They refer to the form, so one left behind
    // would run on a deleted object.
    EXPECT_EQ(kit::pendingTimeouts(), before) << "the form's steps went with it";
    settle(); // under the address checker, a step that still ran would touch freed memory
}

TEST_F(AddEditFormTest, AtTheSmallestWindowNoLabelOrTabIsCut)
{
    AddEditKestoItem* form = openAtTheSmallestWindow();
    settle();
    // Every label the user can see, in each acquisition tab: its text whole, on one line,
    // and a required marker inside its item.
    int seen = 0;
    // Six rounds, one for each way, since only the chosen tab is visible. Labels outside the tabs
    // are looked at again in each round, which is harmless.
    for (int way = 0; way < 6; ++way) {
        form->ddlAcquiringTypes()->set_selectedIndex(way);
        stage->validateNow();
        for (kit::FormItem* item : form->findChildren<kit::FormItem*>()) {
            // findChildren also returns the items of the hidden tabs. They are skipped because
            // they need not be laid out, and so are items with no label text.
            if (!item->isVisibleTo(form) || item->text().isEmpty())
                continue;
            ++seen;
            const std::string name = item->text().toStdString();
            // measure() gives the size the text needs by itself. A label that is cut shows less
            // than that width, and one that wraps shows more than that height, so the two
            // comparisons catch both.
            const QSizeF line = item->textDisplay()->measure();
            EXPECT_NEAR(item->textDisplay()->displayWidth(), line.width(), 0.5) << name << " shows whole";
            EXPECT_NEAR(item->textDisplay()->displayHeight(), line.height(), 0.5) << name << " on one line";
            if (item->required()) {
                ASSERT_NE(item->requiredSkin(), nullptr) << name;
                EXPECT_LE(item->requiredSkin()->x() + item->requiredSkin()->width(), item->width() + 0.5)
                    << name << ": its marker";
            }
        }
    }
    // At least 120 labels over the six rounds. This guards the loop itself: if the items were no
    // longer found or visible, the checks inside would pass without running.
    EXPECT_GE(seen, 6 * 20) << "the form's labels were looked at";
    kit::FormItem* country = formItemOf(form->cmbCountry());
    EXPECT_NEAR(country->x() + country->width(), country->parent()->width(), 0.5)
        << "the country box reaches the end of the row";

    kit::TabBar* bar = form->acquisitionDetails()->navigator()->tabBar();
    ASSERT_EQ(bar->tabCount(), 6);
    for (int i = 0; i < bar->tabCount(); ++i) {
        auto* tab = qobject_cast<kit::Button*>(bar->tabAt(i));
        ASSERT_NE(tab, nullptr);
        EXPECT_LE(tab->x() + tab->width(), bar->width() + 0.5) << tab->text().toStdString() << " is on the bar";
        // The space given to the tab's text must equal what the text needs, so names are not
        // shortened to make six tabs fit the bar.
        EXPECT_NEAR(tab->textDisplay()->width(), tab->textDisplay()->measure().width(), 0.5)
            << tab->text().toStdString() << " shows whole";
    }
}

TEST_F(AddEditFormTest, ANewEntrysCoverAreaShowsItsTipAndNoEmptyBand)
{
    AddEditKestoItem* form = openAtTheSmallestWindow();
    settle();
    CoverBrowser* cover = form->coverBrowser();
    kit::Label* tip = nullptr;
    // The tip is found by how its text begins, as the chooser is not asked for it by name here. A
    // change of that wording needs a change in this test.
    for (kit::Label* label : cover->findChildren<kit::Label*>()) {
        if (label->text().startsWith(QStringLiteral("Tip:")))
            tip = label;
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisibleTo(form));
    EXPECT_GE(tip->width(), 0.9 * cover->cropper()->width()) << "as wide as the picture area, near enough";
    // Fewer than four line heights of the label's own font. A tip squeezed into a narrow column
    // would break after almost each word and grow far beyond that.
    EXPECT_LT(tip->height(), 4 * QFontMetricsF(tip->textFormat().toQFont()).height()) << "a few lines, not a word each";
    EXPECT_NEAR(cover->height(), tip->y() + tip->height(), 0.5) << "the chooser ends with its tip";
    // The section's row: the cover column and the fields column, each ending with its last item.
    auto* body = qobject_cast<kit::LayoutGroup*>(cover->parentWidget()->parentWidget());
    ASSERT_NE(body, nullptr);
    double tallest = 0;
    for (int i = 0; i < body->numChildren(); ++i) {
        auto* column = qobject_cast<kit::LayoutGroup*>(body->getChildAt(i));
        // Fatal, because the last child is read by numChildren() - 1 and an empty column has none.
        ASSERT_TRUE(column && column->numChildren() > 0);
        const kit::DisplayObject* last = column->getChildAt(column->numChildren() - 1);
        // A column's content ends at the bottom edge of its last child. The larger of these is the
        // height the section needs; a section that is taller has an empty band below.
        tallest = std::max(tallest, last->y() + last->height());
    }
    EXPECT_NEAR(body->height(), tallest, 0.5)
        << "the section is as tall as its taller column's content";
}

TEST_F(AddEditFormTest, Screenshots)
{
    AddEditKestoItem* form = openAtTheSmallestWindow();
    settle();
    stage->validateNow();
    // An empty result means that no picture was written, so this first one is checked; most of the
    // later ones are only made for looking at.
    EXPECT_FALSE(kit::test::saveScreenshot(*form, "form_new").isEmpty());
    // Below the scrolling sections, "Save" and "Return" are on the screen.
    for (kit::Button* button : {form->btnSave(), form->btnReturn()}) {
        // Both corners are converted to stage coordinates first, as the buttons and the form
        // measure from different origins.
        const kit::Point bottom = button->localToGlobal({0, button->height()});
        EXPECT_LE(bottom.y, form->localToGlobal({0, form->height()}).y + 0.5) << button->text().toStdString();
    }

    // In the order of the ways, as the loop uses one index for both. The names go into the file
    // names and the messages only.
    const char* tabs[] = {"purchased", "gifted", "inherited", "promotional", "special", "lost"};
    form->scroller()->scrollToShow(form->acquisitionDetails());
    QImage previousTab;
    for (int i = 0; i < 6; ++i) {
        form->ddlAcquiringTypes()->set_selectedIndex(i);
        stage->validateNow();
        EXPECT_EQ(form->acquisitionDetails()->navigator()->selectedIndex(), i);
        kit::test::saveScreenshot(*form, QStringLiteral("form_tab_%1").arg(QString::fromUtf8(tabs[i])));
        // Each way shows its own fields, not the last one's.
        const QImage tab = kit::test::renderToImage(*form->acquisitionDetails());
        // The first tab has nothing before it to be compared with; the image is null then.
        if (!previousTab.isNull()) {
            EXPECT_NE(tab, previousTab) << tabs[i] << " looks like the tab before it";
        }
        previousTab = tab;
    }

    // A control in its error state has another frame than one without: compared along the
    // left edge, where no text is.
    const auto frameOf = [](kit::DisplayObject* control) {
        // A strip 3 wide over the full height, just wide enough for the frame. Comparing whole
        // controls would find differences in the text as well and say nothing about the error
        // state.
        return kit::test::renderToImage(*control).copy(0, 0, 3, int(control->height()));
    };
    // The loop above left the form scrolled down to the acquisition tabs; the title and its
    // neighbours are at the top.
    form->scroller()->set_scrollY(0);
    choosePicture(*form);
    fill(*form, "", "", "", "");
    tap(form->btnSave());
    stage->validateNow();
    kit::test::saveScreenshot(*form, "form_error_texts");
    // The catalogue number is not a required field and has no error here, so its frame serves as
    // the normal look of a text input.
    const QImage plainFrame = frameOf(form->txtCatNumber());
    EXPECT_NE(frameOf(form->txtTitle()), plainFrame) << "the title shows its error";
    // Compares two combo boxes, as a combo box may have another frame than a text input. At this
    // Save the country is blank too but carries no mark yet; after the next fill the roles are
    // swapped, and the country is compared with the artist.
    EXPECT_NE(frameOf(form->ddlArtists()), frameOf(form->cmbCountry())) << "the artist shows its error";
    fill(*form, "Title", "Artist", "Label", "");
    tap(form->btnSave());
    stage->validateNow();
    EXPECT_TRUE(form->cmbCountry()->errorString());
    kit::test::saveScreenshot(*form, "form_error_country");
    EXPECT_EQ(frameOf(form->txtTitle()), plainFrame) << "the title's error is cleared";
    EXPECT_NE(frameOf(form->cmbCountry()), frameOf(form->ddlArtists())) << "the country shows its error";

    // Without cleanups the date and its calendar button are disabled, and the tap below would open
    // nothing.
    form->cbInvolveCleanup()->set_selected(true);
    form->scroller()->scrollToShow(form->dtLastCleanedOn());
    stage->validateNow();
    tap(form->dtLastCleanedOn()->btnCalendar());
    stage->validateNow();
    ASSERT_TRUE(form->dtLastCleanedOn()->callout());
    kit::test::saveScreenshot(*stage, "form_date_callout");
    // Closed again so that the callout does not lie over the form in the steps that follow.
    form->dtLastCleanedOn()->callout()->close();

    form->scroller()->scrollToShow(form->addtDescriptions());
    tap(form->addtDescriptions()->btnAdd());
    form->addtDescriptions()->txtDescription()->set_text(QStringLiteral("Reissue"));
    tap(form->addtDescriptions()->btnSubmit());
    // A second text is typed but not submitted. The picture then shows a listed description
    // together with the entry row in use, and the size of 1 below shows that typed text alone is
    // not listed.
    form->addtDescriptions()->txtDescription()->set_text(QStringLiteral("Spl.Edition"));
    stage->validateNow();
    // Scrolled a second time because the submitted description may have changed the section's
    // height after the first scroll.
    form->scroller()->scrollToShow(form->addtDescriptions());
    stage->validateNow();
    kit::test::saveScreenshot(*form, "form_description_row");
    EXPECT_EQ(form->addtDescriptions()->descriptions().size(), 1) << "the submitted description is listed";

    form->scroller()->scrollToShow(form->taPersonalNotes());
    stage->validateNow();
    kit::test::saveScreenshot(*form, "form_end_thoughts");
    // Scrolled into the visible part of the form.
    const double notesTop = form->taPersonalNotes()->localToGlobal({0, 0}).y;
    const double notesBottom = form->taPersonalNotes()->localToGlobal({0, form->taPersonalNotes()->height()}).y;
    const kit::Point viewTop = form->scroller()->localToGlobal({0, 0});
    const kit::Point viewBottom = form->scroller()->localToGlobal({0, form->scroller()->height()});
    EXPECT_GE(notesTop, viewTop.y - 0.5);
    EXPECT_LE(notesBottom, viewBottom.y + 0.5);
}

TEST_F(AddEditFormTest, Reminder)
{
    AlertManager* alerts = AlertManager::getInstance();
    // Collects all dates stored for an id rather than the first, so comparing with a list of one
    // also rules out a second record for the same entry. Records that are not objects are passed
    // over, because they have no members to read.
    auto remindersOf = [&](const QString& id) {
        QStringList dates;
        for (const auto& record : alerts->getAllAlerts()) {
            if (record.is_object() && record.value("id", std::string()) == id.toStdString())
                dates << QString::fromStdString(record.value("date", std::string()));
        }
        return dates;
    };
    auto item = stored();
    AddEditKestoItem* form = open(item);
    settle();
    form->cbInvolveCleanup()->set_selected(true);
    form->cbNeedCleanupReminder()->set_selected(true);
    form->dtCleanupReminderOn()->set_selectedDate(QDateTime(QDate(2030, 1, 2), QTime(0, 0)));
    tap(form->btnSave());
    EXPECT_EQ(remindersOf(item->id()), QStringList{"2030-01-02 00:00:00"}) << "both ticked with a date: one record";
    // Saved again from the same form, so the entry already has a reminder. The old date has to go,
    // not stay beside the new one.
    form->dtCleanupReminderOn()->set_selectedDate(QDateTime(QDate(2031, 3, 4), QTime(0, 0)));
    tap(form->btnSave());
    EXPECT_EQ(remindersOf(item->id()), QStringList{"2031-03-04 00:00:00"}) << "another date replaces it";

    // Each round ticks both boxes and saves, so there is a reminder to delete, and then unticks
    // one of them. Either is enough: without cleanups the reminder box may still be ticked, but no
    // reminder is kept.
    for (kit::Check* untick : {form->cbNeedCleanupReminder(), form->cbInvolveCleanup()}) {
        form->cbInvolveCleanup()->set_selected(true);
        form->cbNeedCleanupReminder()->set_selected(true);
        tap(form->btnSave());
        ASSERT_EQ(remindersOf(item->id()).size(), 1);
        untick->set_selected(false);
        tap(form->btnSave());
        EXPECT_TRUE(remindersOf(item->id()).isEmpty()) << untick->text().toStdString() << " unticked deletes it";
    }

    // A save that changes no reminder leaves the reminders file alone: it is rewritten
    // whole, and while it cannot be written every save would say so again.
    const QString file = alerts->storagePath();
    // An empty JSON list with a space in it, put there from outside. It serves as a mark: if the
    // bytes are still the same after a Save, the file was not written.
    const QByteArray untouched = "[ ]";
    for (const bool withReminder : {true, false}) {
        form->cbInvolveCleanup()->set_selected(true);
        form->cbNeedCleanupReminder()->set_selected(withReminder);
        // This Save only brings the manager into the wanted state. The mark is then written, and
        // the next Save, with nothing changed, is the one under test.
        tap(form->btnSave());
        ASSERT_EQ(remindersOf(item->id()).size(), withReminder ? 1 : 0);
        platform::writeFileAtomic(file, untouched);
        tap(form->btnSave());
        EXPECT_EQ(platform::readFile(file), untouched) << "an unchanged save, reminder " << withReminder;
        if (withReminder) {
            // The counterpart to the check above: a real change must still reach the file, so
            // leaving it alone cannot mean that writing has stopped.
            form->dtCleanupReminderOn()->set_selectedDate(QDateTime(QDate(2033, 5, 6), QTime(0, 0)));
            tap(form->btnSave());
            EXPECT_EQ(remindersOf(item->id()), QStringList{"2033-05-06 00:00:00"});
            EXPECT_NE(platform::readFile(file), untouched) << "a new date is written";
        }
    }
    auto other = stored();
    AddEditKestoItem* plain = open(other);
    settle();
    platform::writeFileAtomic(file, untouched);
    tap(plain->btnSave());
    EXPECT_EQ(platform::readFile(file), untouched) << "an entry that never had a reminder";

    // An entry the store no longer holds is refused, and gets no reminder.
    auto gone = stored();
    AddEditKestoItem* stale = open(gone);
    settle();
    // Removed while its form is still open, as when an entry is deleted elsewhere. The form keeps
    // its pointer to the item, so it is the store that has to be asked at Save.
    store()->removeItem(gone);
    stale->cbInvolveCleanup()->set_selected(true);
    stale->cbNeedCleanupReminder()->set_selected(true);
    stale->dtCleanupReminderOn()->set_selectedDate(QDateTime(QDate(2032, 1, 1), QTime(0, 0)));
    tap(stale->btnSave());
    EXPECT_TRUE(remindersOf(gone->id()).isEmpty());
}

// A reminder the reminders file could not take is written by the next Save once the
// cause is gone, even when that Save changes nothing: the file, not the list in memory,
// is what a reminder has to reach.
TEST_F(AddEditFormTest, AReminderThatCouldNotBeWrittenIsWrittenByTheNextSave)
{
    AlertManager* alerts = AlertManager::getInstance();
    const QString file = alerts->storagePath();
    // A folder where the file goes: every write of it fails, for root too.
    QFile::remove(file);
    // The path now is a folder, which a file write cannot replace. The manager still learns of the
    // reminder at the first Save, so memory and disk differ, and that is the state this test
    // needs.
    ASSERT_TRUE(QDir().mkpath(file));
    auto item = stored();
    AddEditKestoItem* form = open(item);
    settle();
    form->cbInvolveCleanup()->set_selected(true);
    form->cbNeedCleanupReminder()->set_selected(true);
    form->dtCleanupReminderOn()->set_selectedDate(QDateTime(QDate(2030, 1, 2), QTime(0, 0)));
    tap(form->btnSave());
    ASSERT_TRUE(QFileInfo(file).isDir()) << "not written";

    ASSERT_TRUE(QDir(file).removeRecursively()); // the cause is gone
    // The form has not been touched since the first Save. If an unchanged date were enough to skip
    // the write, the reminder would stay in memory and be lost when the program ends.
    tap(form->btnSave());
    ASSERT_TRUE(QFileInfo(file).isFile());
    const platform::JsonValue written = platform::parseJson(platform::readFile(file));
    ASSERT_TRUE(written.is_array());
    // Exactly one record: the repeated Save must write the reminder it already knew and not add it
    // a second time.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].value("id", std::string()), item->id().toStdString());
    EXPECT_EQ(written[0].value("date", std::string()), "2030-01-02 00:00:00");
}

