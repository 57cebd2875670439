#pragma once

#include "scripts/vos/DescriptionEntry.h"
#include "scripts/vos/KestoItem.h"
#include "scripts/vos/LabelValue.h"

#include <QDateTime>
#include <QList>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace tesmora {

// One item of the collection: the release (KestoItem) plus what the owner records
// about the copy: condition grades, how and when it was acquired (one group of
// fields per way of acquisition, selected by acquiredInWay; the other groups keep
// whatever they hold), cleaning data, discs, channel, genre, short descriptions,
// personal notes and a rating. Dates are local; a null QDateTime is "no date".
// Held in the store as std::shared_ptr<TesmoraItem>: identity matters.
class TesmoraItem : public KestoItem {
public:
    TesmoraItem() = default;

    // The one-line summary, as last built by generateLongDetails (or as stored).
    const QString& longDetails() const { return _longDetails; }
    void set_longDetails(const QString& v) { _longDetails = v; }
    // Grades: Grading values, 0 (Mint) is the best.
    int coverCondition() const { return _coverCondition; }
    void set_coverCondition(int v) { _coverCondition = v; }
    int mediaCondition() const { return _mediaCondition; }
    void set_mediaCondition(int v) { _mediaCondition = v; }
    // "Undated" or "Dated"; the date means something only when it is not "Undated".
    const QString& addedOnType() const { return _addedOnType; }
    void set_addedOnType(const QString& v) { _addedOnType = v; }
    const QDateTime& addedOnDate() const { return _addedOnDate; }
    void set_addedOnDate(const QDateTime& v) { _addedOnDate = v; }

    // Purchase group.
    const QString& purchaseStoreType() const { return _purchaseStoreType; }
    void set_purchaseStoreType(const QString& v) { _purchaseStoreType = v; }
    const QString& purchaseFrom() const { return _purchaseFrom; }
    void set_purchaseFrom(const QString& v); // feeds the person-name list
    double purchasePrice() const { return _purchasePrice; }
    void set_purchasePrice(double v) { _purchasePrice = v; }
    // A row of FormItems::CURRENCIES, or none.
    const std::optional<LabelValue>& purchaseCurrency() const { return _purchaseCurrency; }
    void set_purchaseCurrency(const std::optional<LabelValue>& v) { _purchaseCurrency = v; }
    const QString& purchaseNotes() const { return _purchaseNotes; }
    void set_purchaseNotes(const QString& v) { _purchaseNotes = v; }

    // Inheritance group.
    const QString& inheritionType() const { return _inheritionType; }
    void set_inheritionType(const QString& v) { _inheritionType = v; }
    const QString& inheritatedFrom() const { return _inheritatedFrom; }
    void set_inheritatedFrom(const QString& v); // feeds the person-name list
    const QString& inheritionNotes() const { return _inheritionNotes; }
    void set_inheritionNotes(const QString& v) { _inheritionNotes = v; }

    // Promotional-copy group.
    const QString& promotionFromName() const { return _promotionFromName; }
    void set_promotionFromName(const QString& v); // feeds the person-name list
    const QString& promotionAcquiredFrom() const { return _promotionAcquiredFrom; }
    void set_promotionAcquiredFrom(const QString& v) { _promotionAcquiredFrom = v; }
    const QString& promotionNotes() const { return _promotionNotes; }
    void set_promotionNotes(const QString& v) { _promotionNotes = v; }

    // Gift group.
    const QString& giftRelationType() const { return _giftRelationType; }
    void set_giftRelationType(const QString& v) { _giftRelationType = v; }
    const QString& giftOccasionType() const { return _giftOccasionType; }
    void set_giftOccasionType(const QString& v) { _giftOccasionType = v; }
    const QString& giftedFrom() const { return _giftedFrom; }
    void set_giftedFrom(const QString& v); // feeds the person-name list
    const QString& giftingNotes() const { return _giftingNotes; }
    void set_giftingNotes(const QString& v) { _giftingNotes = v; }

    // Special-occasion group.
    const QString& splSourceType() const { return _splSourceType; }
    void set_splSourceType(const QString& v) { _splSourceType = v; }
    const QString& splSourceNotes() const { return _splSourceNotes; }
    void set_splSourceNotes(const QString& v) { _splSourceNotes = v; }

    // Loss group. The name does not feed the person-name list.
    const QString& lostNatureType() const { return _lostNatureType; }
    void set_lostNatureType(const QString& v) { _lostNatureType = v; }
    const QString& lostWithName() const { return _lostWithName; }
    void set_lostWithName(const QString& v) { _lostWithName = v; }
    const QString& lostNotes() const { return _lostNotes; }
    void set_lostNotes(const QString& v) { _lostNotes = v; }

    // Cleaning: the next three mean something only when cleanings are tracked.
    bool isCleanupAvailable() const { return _isCleanupAvailable; }
    void set_isCleanupAvailable(bool v) { _isCleanupAvailable = v; }
    const QDateTime& lastCleanedOn() const { return _lastCleanedOn; }
    void set_lastCleanedOn(const QDateTime& v) { _lastCleanedOn = v; }
    bool isNeedCleanupAlert() const { return _isNeedCleanupAlert; }
    void set_isNeedCleanupAlert(bool v) { _isNeedCleanupAlert = v; }
    const QDateTime& cleanupAlertDate() const { return _cleanupAlertDate; }
    void set_cleanupAlertDate(const QDateTime& v) { _cleanupAlertDate = v; }

    // A FormItems::ACQUISITION_TYPES text; selects the meaningful acquisition group.
    const QString& acquiredInWay() const { return _acquiredInWay; }
    void set_acquiredInWay(const QString& v) { _acquiredInWay = v; }
    int numberOfDisc() const { return _numberOfDisc; }
    void set_numberOfDisc(int v) { _numberOfDisc = v; }
    const QString& channel() const { return _channel; }
    void set_channel(const QString& v) { _channel = v; }
    const QString& genre() const { return _genre; }
    void set_genre(const QString& v) { _genre = v; }
    // The short descriptions in order; no list at all is distinct from an empty one.
    const std::optional<QList<DescriptionEntry>>& notes() const { return _notes; }
    void set_notes(const std::optional<QList<DescriptionEntry>>& v) { _notes = v; }
    const QString& personalNotes() const { return _personalNotes; }
    void set_personalNotes(const QString& v)
    {
        _personalNotes = v;
        _personalNotesSet = true;
    }
    // The notes without line feeds, shortened to 220 UTF-16 units ("..." at the end);
    // empty for null notes, null until notes were first set. Derived on each call rather
    // than kept: in a large collection a second copy of every note is memory for nothing.
    QString personalNotesTrimmed() const
    {
        return _personalNotesSet ? trimPersonalNotes(_personalNotes) : QString();
    }
    // Stars, 0 to 5.
    int rating() const { return _rating; }
    void set_rating(int v) { _rating = v; }

    // Builds the summary line from the current values and stores it as longDetails.
    void generateLongDetails();

    // The preview of notes: line feeds removed, at most 220 UTF-16
    // units, never ending in half a surrogate pair.
    static QString trimPersonalNotes(const QString& notes);

    // A new entry from one element of the collection file. Pure: the store applies the
    // entry's names to its auto-complete lists when it takes the entry over.
    // Throws std::runtime_error for an element that cannot be read as an entry.
    static std::shared_ptr<TesmoraItem> objectFromString(const nlohmann::ordered_json& element);

    // The clipboard digest: 21 values with capitalised keys in a fixed order.
    static nlohmann::ordered_json toAnonymousObject(const TesmoraItem& item);

    // The backing-field names of all 61 fields in declared order.
    static QStringList fieldNames();

protected:
    QVariant fieldValue(EntryField f) const override;
    void setFieldValue(EntryField f, const QVariant& value, bool runSetter) override;
    bool hasField(EntryField f) const override;

private:
    void feedPerson(const QString& name) const;

    friend const std::array<EntryFieldInfo, kEntryFieldCount>& entryFields(); // names the members

    QString _longDetails;
    int _coverCondition = 0;
    int _mediaCondition = 0;
    QString _addedOnType = QStringLiteral("Undated");
    QDateTime _addedOnDate;
    QString _purchaseStoreType;
    QString _purchaseFrom;
    double _purchasePrice = 0;
    std::optional<LabelValue> _purchaseCurrency;
    QString _purchaseNotes;
    QString _inheritionType;
    QString _inheritatedFrom;
    QString _inheritionNotes;
    QString _promotionFromName;
    QString _promotionAcquiredFrom;
    QString _promotionNotes;
    QString _giftRelationType;
    QString _giftOccasionType;
    QString _giftedFrom;
    QString _giftingNotes;
    QString _splSourceType;
    QString _splSourceNotes;
    QString _lostNatureType;
    QString _lostWithName;
    QString _lostNotes;
    bool _isCleanupAvailable = false;
    QDateTime _lastCleanedOn;
    bool _isNeedCleanupAlert = false;
    QDateTime _cleanupAlertDate;
    QString _acquiredInWay;
    int _numberOfDisc = 0;
    QString _channel = QStringLiteral("Stereo");
    QString _genre;
    std::optional<QList<DescriptionEntry>> _notes;
    QString _personalNotes;
    bool _personalNotesSet = false; // the preview exists once notes were set
    int _rating = 0;
};

} // namespace tesmora
