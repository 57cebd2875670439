/*
 * Builds a vector of filled TesmoraItem objects for benchmarks, with random values weighted by
 * percentages. A call to make runs the private entry method once per item; entry draws its values
 * through between, chance and pick, and hands the acquisition group to a helper. These draws share
 * the one _rng member, so inserting, removing or reordering a draw changes the values that follow
 * it. The first entry also fills three pools of names, which later entries share and which make
 * names repeat. Picture paths are only composed as text: no image is written here.
 */
#pragma once

// Collections shaped like a real user's after some years of use, for the collection
// benchmark: every entry has all its members set the way the entry form and the Discogs
// import set them (one acquisition group, the others null; the format group of its
// type; descriptions, prices, personal notes of varied length), its three dates set
// (added, last cleaned, cleaning alert), and pictures under a long absolute storage
// path (imports fetched theirs into it too). A few entries carry long notes and text
// beyond ASCII: accents, CJK, emoji. Names repeat the way they do in a real collection
// (a few thousand artists, a few hundred labels). Deterministic.
#include "scripts/data/UIDUtil.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"

#include <QDateTime>
#include <QStringList>
#include <memory>
#include <random>
#include <vector>

namespace bench {

// An instance carries state from call to call: a second make continues the random sequence and
// keeps the name pools, so it does not start over. Build a new instance to begin again from the
// seed.
class CollectionGenerator {
public:
    // Two instances with the same seed get the same sequence from _rng. UIDUtil::createUID is not
    // given _rng, so the seed does not govern the uids.
    explicit CollectionGenerator(unsigned seed = 1977) : _rng(seed) {}

    // count must not be negative: the cast to std::size_t would turn -1 into a size that reserve
    // rejects with an exception. Zero gives an empty vector and leaves the pools unfilled.
    std::vector<std::shared_ptr<tesmora::TesmoraItem>> make(int count, const QString& storageFolder)
    {
        std::vector<std::shared_ptr<tesmora::TesmoraItem>> entries;
        entries.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            entries.push_back(entry(storageFolder));
        return entries;
    }

private:
    // Both ends are included, and low must not exceed high. The standard leaves the distribution's
    // algorithm open, so one seed may give other values with another standard library.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_rng); }
    // With percent 35, the draws 1 to 35 out of 100 succeed; 0 fails for any draw and 100 succeeds
    // for any.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // The list must not be empty, or between would get the range 0 to -1. The result is a
    // reference, so a temporary list passed in must outlive its use.
    template <typename List>
    const auto& pick(const List& list) { return list[between(0, static_cast<int>(list.size()) - 1)]; }

    // low must be at least 1, because the first word is capitalised without checking that there is
    // one.
    QString words(int low, int high)
    {
        // The string pieces end with a space so that split does not see the last word of one and
        // the first word of the next as a single word.
        static const QStringList vocabulary = QString::fromUtf8(
            "blue night train love song river city dream fire heart road summer rain moon light dance "
            "soul gold street wild time world sun live session hits greatest volume part one two "
            "étoile über señor café noir mañana").split(' ');
        QStringList out;
        const int n = between(low, high);
        for (int i = 0; i < n; ++i)
            out << pick(vocabulary);
        out[0][0] = out[0][0].toUpper();
        return out.join(' ');
    }

    QString name()
    {
        static const QStringList first{"John", "Nina", "Miles", "Ella", "Ravi", "Aretha", "Bob", "Joni", "Fela",
                                       "Björk", "Asha", "Kenji", "Lou", "Patti", "Ann", "Otis"};
        static const QStringList last{"Coltrane", "Simone", "Davis", "Fitzgerald", "Shankar", "Franklin", "Dylan",
                                      "Mitchell", "Kuti", "Guðmundsdóttir", "Bhosle", "Kawai", "Reed", "Smith"};
        // 16 first and 14 last names give only 224 pairs; the number from 1 to 150 raises that to
        // 33 600 possible names, enough for a pool of 3000.
        return pick(first) + QLatin1Char(' ') + pick(last) + QStringLiteral(" %1").arg(between(1, 150));
    }

    // The day stops at 28 so that it exists in February too. Calls are independent of one another:
    // an entry's last cleaning can come before the date it was added.
    QDateTime date()
    {
        return QDateTime(QDate(between(1995, 2024), between(1, 12), between(1, 28)),
                         QTime(between(0, 23), between(0, 59), between(0, 59)), Qt::LocalTime);
    }

    // The parts are joined as they are, with no separator added after storageFolder: "/s/" and
    // "#assets/covers" give "/s/#assets/covers/UID.jpg".
    QString picture(const QString& storageFolder, const QString& folder, const QString& uid)
    {
        return storageFolder + folder + QLatin1Char('/') + uid + QStringLiteral(".jpg");
    }

    // A page of notes as some users keep them: a track list, history, in any script.
    QString longNotes()
    {
        static const QStringList lines{
            QString::fromUtf8("Première édition, pochette ouvrante, étiquette « Blue » — état très bon."),
            QString::fromUtf8("東京のレコード店で購入。帯付き、初回プレス。盤質は良好です。"),
            QString::fromUtf8("Side A: 1. Intro 🎵 2. Nachtzug über München 3. Mañana 🌅"),
            QString::fromUtf8("Signed by the band 🎸🎤 at the 1998 reunion tour — Zürich, Hallenstadion."),
            QString::fromUtf8("서울에서 선물로 받음. 🎁 Бонус-трек на второй стороне."),
        };
        QString text;
        // The number of lines, 20 to 60, is drawn once in the initializer; with only five texts to
        // pick from, lines repeat.
        for (int i = between(20, 60); i > 0; --i)
            text += pick(lines) + QLatin1Char('\n');
        return text;
    }

    QString notesText()
    {
        const int sentences = between(1, 8);
        QString text;
        for (int i = 0; i < sentences; ++i) {
            // words capitalises its first word, so adding a full stop is enough to make a
            // sentence.
            text += words(4, 12) + QLatin1Char('.');
            text += chance(25) ? QStringLiteral("\n") : QStringLiteral(" ");
        }
        // Drops the space or newline that the loop leaves after the last sentence.
        return text.trimmed();
    }

    // Draws one way of acquisition and sets only the members of that group, leaving the others as
    // the new item had them. Needs _people filled, which entry does before it calls this.
    void acquisition(tesmora::TesmoraItem& e)
    {
        using tesmora::FormItems;
        // The value is matched by its text below. One that equals none of the five literals lands
        // in the final else and is filled as a loss, so a type added to FormItems needs its own
        // branch here.
        const QString way = pick(FormItems::ACQUISITION_TYPES().array());
        e.set_acquiredInWay(way);
        auto person = [&] { return _people[between(0, static_cast<int>(_people.size()) - 1)]; };
        if (way == QLatin1String("Purchased")) {
            e.set_purchaseStoreType(pick(FormItems::STORE_TYPES().array()));
            e.setProperty(u"_purchaseFrom", person());
            // Drawn in hundredths and divided by a double to keep the fraction: 1999 becomes
            // 19.99, within 1.00 to 200.00.
            e.set_purchasePrice(between(100, 20000) / 100.0);
            e.set_purchaseCurrency(pick(FormItems::currencyRows()));
            e.set_purchaseNotes(chance(50) ? words(3, 15) : QString());
        } else if (way == QLatin1String("Gifted")) {
            e.set_giftRelationType(pick(FormItems::GIFTING_RELATION_TYPES().array()));
            e.set_giftOccasionType(pick(FormItems::GIFTING_OCCASION_TYPES().array()));
            e.setProperty(u"_giftedFrom", person());
            e.set_giftingNotes(words(2, 10));
        } else if (way == QLatin1String("Inherited")) {
            e.set_inheritionType(pick(FormItems::INHERITION_TYPES().array()));
            e.setProperty(u"_inheritatedFrom", person());
            e.set_inheritionNotes(words(2, 10));
        } else if (way == QLatin1String("Promotional Copy")) {
            e.setProperty(u"_promotionFromName", person());
            e.set_promotionAcquiredFrom(pick(FormItems::PROMOTIONAL_INHERITION_TYPES().array()));
            e.set_promotionNotes(words(2, 10));
        } else if (way == QLatin1String("Special Occasion")) {
            e.set_splSourceType(pick(FormItems::SPL_SOURCE_TYPES().array()));
            e.set_splSourceNotes(words(2, 10));
        } else {
            e.set_lostNatureType(pick(FormItems::LOSS_TYPES().array()));
            e.set_lostWithName(person());
            e.set_lostNotes(words(2, 10));
        }
    }

    std::shared_ptr<tesmora::TesmoraItem> entry(const QString& storageFolder)
    {
        using tesmora::FormItems;
        // Runs for the first entry only; _artists stands for all three pools, so they must be
        // filled together. With 20 000 entries, an artist then comes up about 7 times and a label
        // about 67 times.
        if (_artists.isEmpty()) {
            for (int i = 0; i < 3000; ++i)
                _artists << name();
            for (int i = 0; i < 300; ++i)
                _labels << words(1, 3) + QStringLiteral(" Records");
            for (int i = 0; i < 600; ++i)
                _people << name();
        }
        static const QStringList countries{"UK", "US", "Germany", "France", "Japan", "India", "Brazil", "Nigeria",
                                           "Sweden", "Italy", "Canada", "Jamaica", "Netherlands", "Spain"};
        static const QStringList descriptions{"Album", "LP", "Compilation", "Remastered", "Stereo", "Live",
                                              "180 g", "Reissue", "Single", "Club Edition", "Promo", "Numbered"};
        auto e = std::make_shared<tesmora::TesmoraItem>();
        // Names the picture files even when the entry is imported and its id is a number instead.
        const QString uid = tesmora::UIDUtil::createUID();
        const bool imported = chance(35);
        e->set_id(imported ? QString::number(between(10000, 29999999)) : uid);
        e->set_title(words(1, 6));
        e->set_artist(pick(_artists));
        // Takes three letters of one capitalised word: "Blue" can give "BLU 4711".
        e->set_catalogueNumber(QStringLiteral("%1 %2").arg(words(1, 1).left(3).toUpper()).arg(between(100, 99999)));
        e->set_yearOfRelease(between(1950, 2024));
        e->setProperty(u"_country", pick(countries));
        e->set_publisherLabel(pick(_labels));
        // One draw decides between the three types: 1 to 70 is vinyl, 71 to 95 CD, 96 to 100
        // cassette. A cassette gets no format members below.
        const int kind = between(1, 100);
        e->set_type(kind <= 70 ? QStringLiteral("Vinyl") : kind <= 95 ? QStringLiteral("CD") : QStringLiteral("Cassette"));
        if (e->type() == QLatin1String("Vinyl")) {
            // pick returns a reference into this temporary list, which lives until the end of the
            // statement and so outlasts the setter call.
            e->set_vinylSize(pick(QStringList{"LP", "EP", "SP"}));
            e->set_vinylSpeed(pick(QStringList{"33.5 RPM", "45 RPM", "78 RPM"}));
            e->set_isGatefold(chance(30));
            e->set_isSingle(chance(10));
            e->set_isPictureDisc(chance(5));
            e->set_isReissue(chance(30));
            e->set_isLimitedEdition(chance(10));
        } else if (e->type() == QLatin1String("CD")) {
            e->set_cdType(pick(QStringList{"Audio CD", "Super Audio CD", "VCD", "DVD", "Bluray"}));
            e->set_isCDReissue(chance(20));
            e->set_isCDDeluxeEdition(chance(10));
            e->set_isCDLimitedEdition(chance(10));
        }
        e->set_isDiscogsImport(imported);
        e->set_coverImage(picture(storageFolder, QStringLiteral("#assets/covers"), uid));
        e->set_thumbImage(picture(storageFolder, QStringLiteral("#assets/thumb"), uid));
        e->set_coverCondition(between(0, 5));
        e->set_mediaCondition(between(0, 5));
        e->set_addedOnType(QStringLiteral("Dated"));
        e->set_addedOnDate(date());
        acquisition(*e);
        e->set_isCleanupAvailable(true);
        e->set_lastCleanedOn(date());
        e->set_isNeedCleanupAlert(chance(50));
        e->set_cleanupAlertDate(date());
        e->set_numberOfDisc(between(1, 3));
        e->set_channel(pick(FormItems::CHANNEL_TYPES().array()));
        e->set_genre(pick(FormItems::GENRE_TYPES().array()));
        QList<tesmora::DescriptionEntry> notes;
        // Zero to four descriptions, each with a uid of its own; the same text can be picked
        // twice.
        for (int i = between(0, 4); i > 0; --i)
            notes.append({pick(descriptions), tesmora::UIDUtil::createUID()});
        e->set_notes(notes);
        // The second chance is drawn only when the first fails: 2% get long notes, 70% of the
        // remaining 98% (68.6%) get short ones, and about 29% a null string.
        e->set_personalNotes(chance(2) ? longNotes() : chance(70) ? notesText() : QString());
        if (chance(5))
            e->set_title(e->title() + QString::fromUtf8(" 「夜行列車」 ✨"));
        e->set_rating(between(0, 5));
        // Comes after the setters so that it sees the finished entry, including a title extended
        // just above.
        e->generateLongDetails();
        return e;
    }

    std::mt19937 _rng;
    // Filled once by entry and only read afterwards; pick and person rely on them not being empty.
    QStringList _artists;
    QStringList _labels;
    QStringList _people;
};

} // namespace bench
