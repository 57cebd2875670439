#include "scripts/vos/TesmoraItem.h"

#include "scripts/data/DataManager.h"
#include "scripts/data/EntryReader.h"
#include "scripts/data/Grading.h"
#include "scripts/data/MusicEntryType.h"
#include "scripts/vos/ValueConversions.h"

#include "platform/DateText.h"

namespace tesmora {
namespace {

constexpr qsizetype kPreviewLength = 220;
const QString kEllipsis = QStringLiteral("...");
const QString kSeparator = QStringLiteral(", ");

void feedPersonList(const QString& name)
{
    DataManager::getInstance()->formRecords().addPerson(name);
}

nlohmann::ordered_json textValue(const QString& text)
{
    if (text.isNull())
        return nullptr;
    return text.toStdString();
}

nlohmann::ordered_json dateValue(const QDateTime& date)
{
    return date.isValid() ? platform::formatDateText(date).toStdString() : std::string("N/A");
}

QStringList formatWords(const TesmoraItem& item, int& cap)
{
    QStringList words;
    if (item.type() == MusicEntryType::Vinyl) {
        cap = 9;
        if (!item.vinylSize().isNull())
            words << item.vinylSize();
        if (!item.vinylSpeed().isNull())
            words << item.vinylSpeed();
        if (item.isGatefold())
            words << QStringLiteral("Gatefold");
        if (item.isSingle())
            words << QStringLiteral("Single");
        if (item.isPictureDisc())
            words << QStringLiteral("Picture disc");
        if (item.isReissue())
            words << QStringLiteral("Reissue");
        if (item.isLimitedEdition())
            words << QStringLiteral("Limited edition");
    } else if (item.type() == MusicEntryType::CD) {
        cap = 5;
        if (!item.cdType().isNull())
            words << item.cdType();
        if (item.isCDReissue())
            words << QStringLiteral("Reissue");
        if (item.isCDDeluxeEdition())
            words << QStringLiteral("Deluxe edition");
        if (item.isCDLimitedEdition())
            words << QStringLiteral("Limited edition");
    } else {
        cap = 0;
    }
    return words;
}

} // namespace

void TesmoraItem::set_purchaseFrom(const QString& v)
{
    _purchaseFrom = v;
    feedPersonList(v);
}

void TesmoraItem::set_inheritatedFrom(const QString& v)
{
    _inheritatedFrom = v;
    feedPersonList(v);
}

void TesmoraItem::set_promotionFromName(const QString& v)
{
    _promotionFromName = v;
    feedPersonList(v);
}

void TesmoraItem::set_giftedFrom(const QString& v)
{
    _giftedFrom = v;
    feedPersonList(v);
}

QString TesmoraItem::trimPersonalNotes(const QString& notes)
{
    if (notes.isNull())
        return QStringLiteral("");
    if (notes.size() <= kPreviewLength && !notes.contains(QLatin1Char('\n')))
        return notes; // the common case shares the notes themselves
    QString flat = notes;
    flat.remove(QLatin1Char('\n'));
    if (flat.size() <= kPreviewLength)
        return flat;
    qsizetype keep = kPreviewLength - kEllipsis.size();
    // Cutting between the two halves of a surrogate pair would leave an unpaired
    // half that no encoder can write; drop the whole character instead.
    if (flat.at(keep - 1).isHighSurrogate())
        --keep;
    return flat.left(keep) + kEllipsis;
}

void TesmoraItem::generateLongDetails()
{
    QString line;
    line.reserve(160);
    line += publisherLabel() + kSeparator + QString::number(yearOfRelease()) + kSeparator + country() + kSeparator +
            QString::number(numberOfDisc()) + QLatin1Char(' ') + type();
    const qsizetype n = _notes ? _notes->size() : 0;
    if (_notes) {
        for (const DescriptionEntry& note : *_notes)
            line += kSeparator + note.label;
    }
    int cap = 0;
    const QStringList words = formatWords(*this, cap);
    const qsizetype room = std::max<qsizetype>(0, cap - n);
    for (qsizetype i = 0; i < words.size() && i < room; ++i)
        line += kSeparator + words.at(i);
    line += kSeparator + channel();
    set_longDetails(line);
}

std::shared_ptr<TesmoraItem> TesmoraItem::objectFromString(const nlohmann::ordered_json& element)
{
    return EntryReader::fromJson(element);
}

nlohmann::ordered_json TesmoraItem::toAnonymousObject(const TesmoraItem& item)
{
    nlohmann::ordered_json labels = nlohmann::ordered_json::array();
    if (item.notes()) {
        for (const DescriptionEntry& note : *item.notes())
            labels.push_back(textValue(note.label));
    }
    nlohmann::ordered_json copy = nlohmann::ordered_json::object();
    copy["CdType"] = textValue(item.cdType());
    copy["CoverCondition"] = textValue(Grading::toString(item.coverCondition()));
    copy["Channel"] = textValue(item.channel());
    copy["VinylSpeed"] = textValue(item.vinylSpeed());
    copy["Title"] = textValue(item.title());
    copy["PersonalNotes"] = textValue(item.personalNotes());
    copy["YearOfRelease"] = item.yearOfRelease();
    copy["LastCleanedOn"] = dateValue(item.lastCleanedOn());
    copy["Country"] = textValue(item.country());
    copy["Artist"] = textValue(item.artist());
    copy["Rating"] = item.rating();
    copy["VinylSize"] = textValue(item.vinylSize());
    copy["Id"] = textValue(item.id());
    copy["MediaCondition"] = textValue(Grading::toString(item.mediaCondition()));
    copy["PublisherLabel"] = textValue(item.publisherLabel());
    copy["NumberOfDisc"] = item.numberOfDisc();
    copy["CleanupAlertDate"] = dateValue(item.cleanupAlertDate());
    copy["Genre"] = textValue(item.genre());
    copy["Notes"] = std::move(labels);
    copy["Type"] = textValue(item.type());
    copy["CatalogueNumber"] = textValue(item.catalogueNumber());
    return copy;
}

QStringList TesmoraItem::fieldNames()
{
    QStringList names;
    for (const EntryFieldInfo& info : entryFields())
        names.append(QString::fromLatin1(info.key.data(), static_cast<qsizetype>(info.key.size())));
    return names;
}

bool TesmoraItem::hasField(EntryField) const
{
    return true;
}

QVariant TesmoraItem::fieldValue(EntryField f) const
{
    switch (f) {
    case EntryField::longDetails: return _longDetails;
    case EntryField::coverCondition: return _coverCondition;
    case EntryField::mediaCondition: return _mediaCondition;
    case EntryField::addedOnType: return _addedOnType;
    case EntryField::addedOnDate: return _addedOnDate;
    case EntryField::purchaseStoreType: return _purchaseStoreType;
    case EntryField::purchaseFrom: return _purchaseFrom;
    case EntryField::purchasePrice: return _purchasePrice;
    case EntryField::purchaseCurrency:
        return _purchaseCurrency ? QVariant::fromValue(*_purchaseCurrency) : QVariant();
    case EntryField::purchaseNotes: return _purchaseNotes;
    case EntryField::inheritionType: return _inheritionType;
    case EntryField::inheritatedFrom: return _inheritatedFrom;
    case EntryField::inheritionNotes: return _inheritionNotes;
    case EntryField::promotionFromName: return _promotionFromName;
    case EntryField::promotionAcquiredFrom: return _promotionAcquiredFrom;
    case EntryField::promotionNotes: return _promotionNotes;
    case EntryField::giftRelationType: return _giftRelationType;
    case EntryField::giftOccasionType: return _giftOccasionType;
    case EntryField::giftedFrom: return _giftedFrom;
    case EntryField::giftingNotes: return _giftingNotes;
    case EntryField::splSourceType: return _splSourceType;
    case EntryField::splSourceNotes: return _splSourceNotes;
    case EntryField::lostNatureType: return _lostNatureType;
    case EntryField::lostWithName: return _lostWithName;
    case EntryField::lostNotes: return _lostNotes;
    case EntryField::isCleanupAvailable: return _isCleanupAvailable;
    case EntryField::lastCleanedOn: return _lastCleanedOn;
    case EntryField::isNeedCleanupAlert: return _isNeedCleanupAlert;
    case EntryField::cleanupAlertDate: return _cleanupAlertDate;
    case EntryField::acquiredInWay: return _acquiredInWay;
    case EntryField::numberOfDisc: return _numberOfDisc;
    case EntryField::channel: return _channel;
    case EntryField::genre: return _genre;
    case EntryField::notes: return _notes ? QVariant::fromValue(*_notes) : QVariant();
    case EntryField::personalNotes: return _personalNotes;
    case EntryField::personalNotesTrimmed: return personalNotesTrimmed();
    case EntryField::rating: return _rating;
    default: return KestoItem::fieldValue(f);
    }
}

void TesmoraItem::setFieldValue(EntryField f, const QVariant& value, bool runSetter)
{
    using namespace conversions;
    // The four person names feed the person-name list only through their setters.
    auto person = [&](QString& field, void (TesmoraItem::*setter)(const QString&)) {
        if (runSetter)
            (this->*setter)(variantToText(value));
        else
            field = variantToText(value);
    };
    switch (f) {
    case EntryField::longDetails: _longDetails = variantToText(value); break;
    case EntryField::coverCondition: _coverCondition = variantToInt(value); break;
    case EntryField::mediaCondition: _mediaCondition = variantToInt(value); break;
    case EntryField::addedOnType: _addedOnType = variantToText(value); break;
    case EntryField::addedOnDate: _addedOnDate = value.toDateTime(); break;
    case EntryField::purchaseStoreType: _purchaseStoreType = variantToText(value); break;
    case EntryField::purchaseFrom: person(_purchaseFrom, &TesmoraItem::set_purchaseFrom); break;
    case EntryField::purchasePrice:
        _purchasePrice = value.isValid() && !value.isNull() ? value.toDouble() : std::nan("");
        break;
    case EntryField::purchaseCurrency:
        _purchaseCurrency = value.metaType() == QMetaType::fromType<LabelValue>()
                                ? std::optional(value.value<LabelValue>())
                                : std::nullopt;
        break;
    case EntryField::purchaseNotes: _purchaseNotes = variantToText(value); break;
    case EntryField::inheritionType: _inheritionType = variantToText(value); break;
    case EntryField::inheritatedFrom: person(_inheritatedFrom, &TesmoraItem::set_inheritatedFrom); break;
    case EntryField::inheritionNotes: _inheritionNotes = variantToText(value); break;
    case EntryField::promotionFromName: person(_promotionFromName, &TesmoraItem::set_promotionFromName); break;
    case EntryField::promotionAcquiredFrom: _promotionAcquiredFrom = variantToText(value); break;
    case EntryField::promotionNotes: _promotionNotes = variantToText(value); break;
    case EntryField::giftRelationType: _giftRelationType = variantToText(value); break;
    case EntryField::giftOccasionType: _giftOccasionType = variantToText(value); break;
    case EntryField::giftedFrom: person(_giftedFrom, &TesmoraItem::set_giftedFrom); break;
    case EntryField::giftingNotes: _giftingNotes = variantToText(value); break;
    case EntryField::splSourceType: _splSourceType = variantToText(value); break;
    case EntryField::splSourceNotes: _splSourceNotes = variantToText(value); break;
    case EntryField::lostNatureType: _lostNatureType = variantToText(value); break;
    case EntryField::lostWithName: _lostWithName = variantToText(value); break;
    case EntryField::lostNotes: _lostNotes = variantToText(value); break;
    case EntryField::isCleanupAvailable: _isCleanupAvailable = variantToFlag(value); break;
    case EntryField::lastCleanedOn: _lastCleanedOn = value.toDateTime(); break;
    case EntryField::isNeedCleanupAlert: _isNeedCleanupAlert = variantToFlag(value); break;
    case EntryField::cleanupAlertDate: _cleanupAlertDate = value.toDateTime(); break;
    case EntryField::acquiredInWay: _acquiredInWay = variantToText(value); break;
    case EntryField::numberOfDisc: _numberOfDisc = variantToInt(value); break;
    case EntryField::channel: _channel = variantToText(value); break;
    case EntryField::genre: _genre = variantToText(value); break;
    case EntryField::notes:
        _notes = value.metaType() == QMetaType::fromType<QList<DescriptionEntry>>()
                     ? std::optional(value.value<QList<DescriptionEntry>>())
                     : std::nullopt;
        break;
    case EntryField::personalNotes: set_personalNotes(variantToText(value)); break;
    case EntryField::rating: _rating = variantToInt(value); break;
    default: KestoItem::setFieldValue(f, value, runSetter); break;
    }
}

} // namespace tesmora
