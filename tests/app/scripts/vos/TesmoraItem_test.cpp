// The collection entry: its defaults, the notes preview, the person-name feed, the
// summary line and the clipboard digest.
#include "AppStores.h"
#include "scripts/data/DataManager.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/Yaml.h"

#include <gtest/gtest.h>

using namespace tesmora;
using testing_support::parsedByPyYaml;

namespace {

// Compares whole texts exactly, so "Ann gift", " Ann gift " and "ann gift" are counted as three
// different names.
int countIn(FormRecords::List& list, const QString& text)
{
    int n = 0;
    for (const QString& item : list.array())
        n += item == text ? 1 : 0;
    return n;
}

// Numbers the entries from 1 in the order given: {"a", "b"} becomes a with ID-1 and b with ID-2.
// The ids differ from the labels, so an id that slipped into a summary line would show.
QList<DescriptionEntry> notesLabelled(std::initializer_list<const char*> labels)
{
    QList<DescriptionEntry> notes;
    int n = 0;
    for (const char* label : labels)
        notes.append({QString::fromUtf8(label), QStringLiteral("ID-%1").arg(++n)});
    return notes;
}

} // namespace

TEST(TesmoraItem, NewEntryHoldsTheDefaults)
{
    const TesmoraItem item;
    EXPECT_EQ(item.channel(), "Stereo");
    EXPECT_EQ(item.addedOnType(), "Undated");
    EXPECT_EQ(item.coverCondition(), 0);
    EXPECT_EQ(item.mediaCondition(), 0);
    EXPECT_EQ(item.purchasePrice(), 0.0);
    EXPECT_EQ(item.rating(), 0);
    EXPECT_EQ(item.numberOfDisc(), 0);
    // No notes list is a state of its own, apart from a list with nothing in it, which is why the
    // value is optional.
    EXPECT_FALSE(item.notes().has_value());
    EXPECT_TRUE(item.longDetails().isNull());
    EXPECT_FALSE(item.addedOnDate().isValid());
    EXPECT_FALSE(item.purchaseCurrency().has_value());
}

// The limit is 220 UTF-16 units. Longer text is cut to 217 and given three dots, which makes 220
// again.
TEST(TesmoraItem, PersonalNotesPreview)
{
    const QString a220(220, QLatin1Char('a'));
    const QString a221(221, QLatin1Char('a'));
    QString withFeeds;
    // The sizes here decide the order of the steps. The text has 300 units, 90 of them feeds, so
    // 210 remain once these are gone and it stays whole. Measured before the removal, it would
    // have been cut.
    for (int i = 0; i < 90; ++i)
        withFeeds += QStringLiteral("bb\n"); // 90 feeds, 180 letters
    withFeeds += QString(30, QLatin1Char('c'));
    ASSERT_EQ(withFeeds.size(), 300);
    // A musical note (U+1F3B5, two UTF-16 units) straddling the cut at 217.
    const QString straddling = QString(216, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F3B5") + QString(10, 'z');

    // In the straddling row the text has 216 letters, a pair of two units and 10 more letters, 228
    // in all. A cut at 217 would leave half the pair, so the preview stops at 216 and ends up 219
    // units long with its dots.
    struct Case {
        QString notes;
        QString preview;
        const char* why;
    } cases[] = {
        {a220, a220, "exactly 220 units stay whole"},
        {a221, QString(217, QLatin1Char('a')) + QStringLiteral("..."), "221 units become 217 and an ellipsis"},
        {withFeeds, QString(withFeeds).remove(QLatin1Char('\n')), "feeds are removed before measuring"},
        {QStringLiteral("one\r\ntwo"), QStringLiteral("one\rtwo"), "a carriage return stays"},
        {QStringLiteral(""), QStringLiteral(""), "empty notes, empty preview"},
        {straddling, QString(216, QLatin1Char('a')) + QStringLiteral("..."),
         "a surrogate pair is never cut in two"},
    };
    for (const Case& c : cases) {
        TesmoraItem item;
        item.set_personalNotes(c.notes);
        EXPECT_EQ(item.personalNotesTrimmed(), c.preview) << c.why;
        // The preview is only a reading of the notes: the stored text keeps its feeds and its full
        // length.
        EXPECT_EQ(item.personalNotes(), c.notes) << c.why;
    }
    TesmoraItem none;
    none.set_personalNotes(QString());
    EXPECT_TRUE(none.personalNotes().isNull());
    EXPECT_TRUE(none.personalNotesTrimmed().isEmpty());
    // Null notes stay null, but their preview is empty text that is not null, so the two getters
    // differ on purpose here.
    EXPECT_FALSE(none.personalNotesTrimmed().isNull());
}

// Runs the same steps through four setters by means of member pointers. All of them feed one list,
// which is kept from one setter to the next.
TEST(TesmoraItem, PersonSettersFeedThePersonListExactly)
{
    AppStores program; // whose lists take the names of entries no store holds
    using Setter = void (TesmoraItem::*)(const QString&);
    using Getter = const QString& (TesmoraItem::*)() const;
    const struct {
        const char* name;
        Setter set;
        Getter get;
    } setters[] = {
        {"purchase", &TesmoraItem::set_purchaseFrom, &TesmoraItem::purchaseFrom},
        {"inherit", &TesmoraItem::set_inheritatedFrom, &TesmoraItem::inheritatedFrom},
        {"promo", &TesmoraItem::set_promotionFromName, &TesmoraItem::promotionFromName},
        {"gift", &TesmoraItem::set_giftedFrom, &TesmoraItem::giftedFrom},
    };
    FormRecords::List& people = DataManager::getInstance()->fromPerson();
    for (const auto& s : setters) {
        // The setter's name makes the person unique, for example "Ann gift". Without it the second
        // setter would find the names left by the first, and its counts would prove nothing about
        // its own feed.
        const QString ann = QStringLiteral("Ann %1").arg(QLatin1String(s.name));
        // The order of the steps matters: the fifth expects 1 because the third has added the
        // name, and it would still pass on its own if the repeat were never tried.
        const struct {
            QString value;
            QString listed;
            int count;
            const char* why;
        } steps[] = {
            {QStringLiteral(""), QStringLiteral(""), 0, "empty is stored, not listed"},
            {QStringLiteral("  "), QStringLiteral("  "), 0, "spaces only are stored, not listed"},
            {ann, ann, 1, "a new name is appended"},
            {QLatin1Char(' ') + ann + QLatin1Char(' '), QLatin1Char(' ') + ann + QLatin1Char(' '), 1,
             "the spaced name is another item, appended with its spaces"},
            {ann, ann, 1, "the same name again appends nothing"},
            {ann.toLower(), ann.toLower(), 1, "letter case makes another name"},
        };
        for (const auto& step : steps) {
            // A new entry for each step means the value always changes, so only the list can be
            // what stops a second copy.
            TesmoraItem item;
            (item.*s.set)(step.value);
            EXPECT_EQ((item.*s.get)(), step.value) << s.name << ": " << step.why;
            EXPECT_EQ(countIn(people, step.listed), step.count) << s.name << ": " << step.why;
        }
    }
    // The length is compared rather than a count of one name, so an appended text of whatever
    // spelling would be noticed.
    const qsizetype before = people.length();
    TesmoraItem item;
    item.set_lostWithName(QStringLiteral("Lost Larry"));
    EXPECT_EQ(people.length(), before) << "the loss group's name is not a source";
}

// The line runs label, year, country, disc count with type, notes, format words, channel. Notes
// and format words share nine places, and the notes are served first: with three notes six words
// fit, and the last, "Limited edition", is dropped.
TEST(TesmoraItem, SummaryLine)
{
    // Sets all five vinyl flags, which with the default size and speed make seven format words.
    // Each call returns a new entry, so a case can change its own without touching the others.
    auto vinyl = [] {
        auto item = std::make_shared<TesmoraItem>();
        item->set_publisherLabel(QStringLiteral("P"));
        item->set_yearOfRelease(2000);
        item->set_country(QStringLiteral("C"));
        item->set_numberOfDisc(2);
        item->set_isGatefold(true);
        item->set_isSingle(true);
        item->set_isPictureDisc(true);
        item->set_isReissue(true);
        item->set_isLimitedEdition(true);
        return item;
    };
    // Its four words are the default CD type and the three CD flags. The flags are set in another
    // order than they are printed in, so the line's order cannot come from the calls.
    auto cd = [] {
        auto item = std::make_shared<TesmoraItem>();
        item->set_publisherLabel(QStringLiteral("P"));
        item->set_yearOfRelease(2000);
        item->set_country(QStringLiteral("C"));
        item->set_numberOfDisc(1);
        item->set_type(QStringLiteral("CD"));
        item->set_isCDReissue(true);
        item->set_isCDDeluxeEdition(true);
        item->set_isCDLimitedEdition(true);
        return item;
    };
    auto example = std::make_shared<TesmoraItem>();
    example->set_publisherLabel(QStringLiteral("Acme"));
    example->set_yearOfRelease(1975);
    example->set_country(QStringLiteral("UK"));
    example->set_numberOfDisc(1);
    example->set_isGatefold(true);
    // One note and three format words take four of the nine places, so nothing is dropped from
    // this line.
    example->set_notes(notesLabelled({"Album"}));

    auto vinylThreeNotes = vinyl();
    vinylThreeNotes->set_notes(notesLabelled({"a", "b", "c"}));
    auto vinylNineNotes = vinyl();
    vinylNineNotes->set_notes(notesLabelled({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    auto cdTwoNotes = cd();
    cdTwoNotes->set_notes(notesLabelled({"x", "y"}));
    // Starts from the full vinyl entry on purpose. The flags remain set, and the type alone has to
    // keep their words out of the line.
    auto cassette = vinyl();
    cassette->set_type(QStringLiteral("Cassette"));
    cassette->set_notes(notesLabelled({"n"}));
    // Differs from the plain vinyl case only in the first letter of its type, yet loses all seven
    // format words.
    auto lowerCase = vinyl();
    lowerCase->set_type(QStringLiteral("vinyl"));
    auto noLabel = vinyl();
    noLabel->set_type(QStringLiteral("Cassette"));
    // A null label keeps its place in the line, so the text begins with a comma instead of with
    // the year.
    noLabel->set_publisherLabel(QString());

    const struct {
        std::shared_ptr<TesmoraItem> item;
        const char* line;
        const char* why;
    } cases[] = {
        {example, "Acme, 1975, UK, 1 Vinyl, Album, LP, 33.5 RPM, Gatefold, Stereo", "the worked example"},
        {vinyl(), "P, 2000, C, 2 Vinyl, LP, 33.5 RPM, Gatefold, Single, Picture disc, Reissue, Limited edition, Stereo",
         "seven vinyl words fit under the cap of nine"},
        {vinylThreeNotes, "P, 2000, C, 2 Vinyl, a, b, c, LP, 33.5 RPM, Gatefold, Single, Picture disc, Reissue, Stereo",
         "three notes leave room for six words"},
        {vinylNineNotes, "P, 2000, C, 2 Vinyl, 1, 2, 3, 4, 5, 6, 7, 8, 9, Stereo",
         "nine notes leave no room, and every note stays"},
        {cd(), "P, 2000, C, 1 CD, Audio CD, Reissue, Deluxe edition, Limited edition, Stereo", "four CD words"},
        {cdTwoNotes, "P, 2000, C, 1 CD, x, y, Audio CD, Reissue, Deluxe edition, Stereo",
         "two notes leave room for three CD words"},
        {cassette, "P, 2000, C, 2 Cassette, n, Stereo", "other types have no format words"},
        {lowerCase, "P, 2000, C, 2 vinyl, Stereo", "the type test is exact"},
        {noLabel, ", 2000, C, 2 Cassette, Stereo", "an absent text shows as nothing"},
    };
    for (const auto& c : cases) {
        // The line is built only on request, so it has to be generated after the last setter and
        // before it is read.
        c.item->generateLongDetails();
        EXPECT_EQ(c.item->longDetails(), QString::fromUtf8(c.line)) << c.why;
    }

    // The channel ends the line, which makes a stale value easy to see: the stored text still says
    // Stereo although the entry is now Mono.
    example->set_channel(QStringLiteral("Mono"));
    EXPECT_TRUE(example->longDetails().endsWith(QStringLiteral("Stereo"))) << "kept until built again";
}


TEST(TesmoraItemCopy, DigestOfTwentyOneValues)
{
    TesmoraItem cd;
    cd.set_type(QStringLiteral("CD"));
    // Grade 0 is a real grade with words of its own, not a sign for "no grade given". It is also
    // the default of a new entry.
    cd.set_coverCondition(0);
    cd.set_mediaCondition(5);
    cd.set_acquiredInWay(QStringLiteral("Purchased"));
    cd.set_purchasePrice(99);
    // Written to the field directly so that no person's name is fed to a list; this test sets up
    // no stores to take one.
    cd.setProperty(u"_purchaseFrom", QStringLiteral("Seller Sam"));
    cd.set_purchaseCurrency(FormItems::currencyRows().at(8));
    const platform::JsonValue copy = TesmoraItem::toAnonymousObject(cd);

    ASSERT_EQ(copy.size(), 21u);
    // The first and last keys stand in for the order of the whole object. Sorted by name,
    // CatalogueNumber would come before CdType, so the copy has to keep the order in which it was
    // filled.
    EXPECT_EQ(copy.begin().key(), "CdType");
    EXPECT_EQ((--copy.end()).key(), "CatalogueNumber");
    EXPECT_EQ(copy["CoverCondition"], "Mint");
    EXPECT_EQ(copy["MediaCondition"], "Poor");
    EXPECT_EQ(copy["VinylSize"], "LP") << "vinyl values whatever the type";
    EXPECT_EQ(copy["VinylSpeed"], "33.5 RPM");
    EXPECT_EQ(copy["LastCleanedOn"], "N/A");
    EXPECT_EQ(copy["CleanupAlertDate"], "N/A");
    EXPECT_EQ(copy["Notes"], platform::JsonValue::array()) << "no notes list, an empty list";
    // An absent text keeps its key with a null value, so the number of keys does not depend on how
    // much of the entry is filled in.
    EXPECT_TRUE(copy["Title"].is_null());
    // The search runs over the whole dumped text, so the price, seller, currency or way of
    // acquiring would be found under whatever key it appeared.
    const std::string text = copy.dump();
    for (const char* absent : {"99", "Seller Sam", "USD", "Purchased"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    cd.set_coverCondition(7);
    cd.set_notes(QList<DescriptionEntry>{{QStringLiteral("one"), QStringLiteral("1")},
                                         {QStringLiteral("two"), QStringLiteral("2")}});
    // The digest is a copy taken at the time of the call, so the changed grade and notes need a
    // second one.
    const platform::JsonValue again = TesmoraItem::toAnonymousObject(cd);
    EXPECT_TRUE(again["CoverCondition"].is_null()) << "no words for grade 7";
    // Only the labels of the notes are carried over, in their order; the ids "1" and "2" are left
    // behind.
    EXPECT_EQ(again["Notes"], (platform::JsonValue{"one", "two"}));
}

// Several values are picked because plain YAML would misread them. The title holds a colon and
// quotes, the number "1577" is text, "yes" is a boolean to PyYAML, and the personal notes span two
// lines.
TEST(TesmoraItemCopy, YamlTextOfAFullEntry)
{
    TesmoraItem item;
    item.set_id(QStringLiteral("0A1B2C3D-0000-4000-8000-00005F5E1000"));
    item.set_title(QStringLiteral("Blue Train: \"Live\""));
    item.set_artist(QStringLiteral("John Coltrane"));
    item.set_catalogueNumber(QStringLiteral("1577"));
    item.set_yearOfRelease(1957);
    item.setProperty(u"_country", QStringLiteral("US"));
    item.set_publisherLabel(QStringLiteral("Blue Note"));
    item.set_coverCondition(1);
    item.set_mediaCondition(2);
    item.set_channel(QStringLiteral("Mono"));
    item.set_genre(QStringLiteral("Jazz"));
    item.set_numberOfDisc(1);
    item.set_rating(4);
    item.set_isCleanupAvailable(true);
    item.set_lastCleanedOn(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime));
    item.set_notes(QList<DescriptionEntry>{{QStringLiteral("Hard bop"), QStringLiteral("N-1")},
                                           {QStringLiteral("yes"), QStringLiteral("N-2")}});
    item.set_personalNotes(QStringLiteral("Bought in Paris.\nPlays well."));

    const platform::JsonValue copy = TesmoraItem::toAnonymousObject(item);
    const QString yaml = platform::Yaml::render(copy);
    const QString golden = QString::fromUtf8(
        platform::readFile(testing_support::testData(QStringLiteral("collections/entry-copy.yaml"))));
    // Compared as a whole text, so a change in quoting, spacing or key order fails even when the
    // values would read the same.
    EXPECT_EQ(yaml.toStdString(), golden.toStdString());

    // Reading the text back with another parser checks its meaning as well: a stored file that
    // agreed with wrong output could not hide, for example, a "yes" that had turned into true.
    const platform::JsonValue back = parsedByPyYaml(yaml);
    EXPECT_EQ(back, copy) << "PyYAML reads the same values, in the same order: " << back.dump();
}
