/*
 * Builds the fully filled entry that the collection tests compare with a stored file. The fields
 * are set one by one and the summary is generated from them at the end. Texts, order of notes and
 * dates have to stay in step with the JSON file named below.
 */
#pragma once

// Entries shared by the collection file and store tests.
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"

#include <QDateTime>
#include <memory>

namespace sample {

// The parts are read in the machine's own time zone, so the instant they stand for differs between
// zones.
inline QDateTime local(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// The entry of tests/data/collections/one-entry.json: every field set, escapes of
// every kind in its texts. Fields are written directly so that no auto-complete list
// is touched.
inline std::shared_ptr<tesmora::TesmoraItem> fullEntry()
{
    using tesmora::TesmoraItem;
    auto e = std::make_shared<TesmoraItem>();
    e->set_id(QStringLiteral("0A1B2C3D-0000-4000-8000-00005F5E1000"));
    e->set_title(QStringLiteral("Blue \"Train\" \\ Live"));
    e->set_artist(QString::fromUtf8("J\u00f6hn C\u00f6ltrane \u266b"));
    e->set_catalogueNumber(QStringLiteral("BLP 1577"));
    e->set_yearOfRelease(1957);
    e->setProperty(u"_country", QStringLiteral("US"));
    e->set_publisherLabel(QStringLiteral("Blue Note"));
    e->set_coverImage(QStringLiteral("/home/u/.local/share/Tesmora/Tesmora/#assets/covers/A.jpg"));
    e->set_isGatefold(true);
    e->set_isReissue(true);
    e->set_isSelected(true);
    e->set_isDiscogsImport(true);
    e->set_coverCondition(1);
    e->set_mediaCondition(2);
    e->set_addedOnType(QStringLiteral("Dated"));
    e->set_addedOnDate(local(2023, 4, 5, 6, 7, 8));
    e->set_purchaseStoreType(QStringLiteral("Flea market"));
    e->setProperty(u"_purchaseFrom", QStringLiteral("Ann"));
    e->set_purchasePrice(12.5);
    // Picked by position, so reordering the currency rows would change this entry.
    e->set_purchaseCurrency(tesmora::FormItems::currencyRows().at(1)); // EUR
    // The space after \x7f ends the hexadecimal escape; without it the "e" of "end" would be taken
    // as another digit.
    e->set_purchaseNotes(QString::fromUtf8("line1\nline2\ttab\r\b\f\x01\x1f\x7f end"));
    e->set_lostNotes(QStringLiteral(""));
    e->set_isCleanupAvailable(true);
    e->set_lastCleanedOn(local(2024, 1, 2, 3, 4, 5));
    e->set_isNeedCleanupAlert(true);
    e->set_acquiredInWay(QStringLiteral("Purchased"));
    e->set_numberOfDisc(1);
    e->set_genre(QStringLiteral("Jazz"));
    e->set_notes(QList<tesmora::DescriptionEntry>{{QStringLiteral("Hard bop"), QStringLiteral("N-1")}});
    e->set_personalNotes(QStringLiteral("Great\nrecord"));
    e->set_rating(5);
    // Comes last because the summary is built from fields set above.
    e->generateLongDetails();
    return e;
}

} // namespace sample
