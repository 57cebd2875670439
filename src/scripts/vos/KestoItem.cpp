#include "scripts/vos/KestoItem.h"

#include "scripts/data/DataManager.h"
#include "scripts/vos/ValueConversions.h"

namespace tesmora {

void KestoItem::set_country(const QString& v)
{
    _country = v;
    DataManager::getInstance()->formRecords().addCountry(v);
}

void KestoItem::set_cdType(const QVariant& v)
{
    _cdType = variantToText(v);
}

QString KestoItem::variantToText(const QVariant& value)
{
    return conversions::variantToText(value);
}

QStringList KestoItem::fieldNames()
{
    QStringList names;
    for (int i = 0; i < kKestoItemFieldCount; ++i) {
        const auto key = entryFields()[static_cast<size_t>(i)].key;
        names.append(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
    }
    return names;
}

QVariant KestoItem::getProperty(QStringView name) const
{
    const QByteArray latin = name.toLatin1();
    const std::string_view n(latin.constData(), static_cast<size_t>(latin.size()));
    const auto field = n.starts_with('_') ? entryFieldByKey(n) : entryFieldByProperty(n);
    if (!field || !hasField(*field))
        return {};
    return fieldValue(*field);
}

bool KestoItem::setProperty(QStringView name, const QVariant& value)
{
    const QByteArray latin = name.toLatin1();
    const std::string_view n(latin.constData(), static_cast<size_t>(latin.size()));
    const bool isField = n.starts_with('_');
    const auto field = isField ? entryFieldByKey(n) : entryFieldByProperty(n);
    if (!field || !hasField(*field))
        return false;
    if (*field == EntryField::personalNotesTrimmed)
        return false; // derived from the personal notes on every read; nothing to write
    setFieldValue(*field, value, !isField);
    return true;
}

bool KestoItem::hasField(EntryField f) const
{
    return static_cast<int>(f) < kKestoItemFieldCount;
}

QVariant KestoItem::fieldValue(EntryField f) const
{
    switch (f) {
    case EntryField::id: return _id;
    case EntryField::title: return _title;
    case EntryField::artist: return _artist;
    case EntryField::catalogueNumber: return _catalogueNumber;
    case EntryField::yearOfRelease: return _yearOfRelease;
    case EntryField::country: return _country;
    case EntryField::publisherLabel: return _publisherLabel;
    case EntryField::type: return _type;
    case EntryField::vinylSize: return _vinylSize;
    case EntryField::vinylSpeed: return _vinylSpeed;
    case EntryField::coverImage: return _coverImage;
    case EntryField::thumbImage: return _thumbImage;
    case EntryField::isGatefold: return _isGatefold;
    case EntryField::isSingle: return _isSingle;
    case EntryField::isPictureDisc: return _isPictureDisc;
    case EntryField::isReissue: return _isReissue;
    case EntryField::isLimitedEdition: return _isLimitedEdition;
    case EntryField::isDeluxeEdition: return _isDeluxeEdition;
    case EntryField::isSelected: return _isSelected;
    case EntryField::cdType: return _cdType;
    case EntryField::isCDDeluxeEdition: return _isCDDeluxeEdition;
    case EntryField::isCDLimitedEdition: return _isCDLimitedEdition;
    case EntryField::isCDReissue: return _isCDReissue;
    case EntryField::isDiscogsImport: return _isDiscogsImport;
    default: return {};
    }
}

void KestoItem::setFieldValue(EntryField f, const QVariant& value, bool runSetter)
{
    using namespace conversions;
    switch (f) {
    case EntryField::id: _id = variantToText(value); break;
    case EntryField::title: _title = variantToText(value); break;
    case EntryField::artist: _artist = variantToText(value); break;
    case EntryField::catalogueNumber: _catalogueNumber = variantToText(value); break;
    case EntryField::yearOfRelease: _yearOfRelease = variantToInt(value); break;
    case EntryField::country:
        if (runSetter)
            set_country(variantToText(value));
        else
            _country = variantToText(value);
        break;
    case EntryField::publisherLabel: _publisherLabel = variantToText(value); break;
    case EntryField::type: _type = variantToText(value); break;
    case EntryField::vinylSize: _vinylSize = variantToText(value); break;
    case EntryField::vinylSpeed: _vinylSpeed = variantToText(value); break;
    case EntryField::coverImage: _coverImage = variantToText(value); break;
    case EntryField::thumbImage: _thumbImage = variantToText(value); break;
    case EntryField::isGatefold: _isGatefold = variantToFlag(value); break;
    case EntryField::isSingle: _isSingle = variantToFlag(value); break;
    case EntryField::isPictureDisc: _isPictureDisc = variantToFlag(value); break;
    case EntryField::isReissue: _isReissue = variantToFlag(value); break;
    case EntryField::isLimitedEdition: _isLimitedEdition = variantToFlag(value); break;
    case EntryField::isDeluxeEdition: _isDeluxeEdition = variantToFlag(value); break;
    case EntryField::isSelected:
        if (runSetter)
            set_isSelected(variantToFlag(value));
        else
            _isSelected = variantToFlag(value);
        break;
    case EntryField::cdType: _cdType = variantToText(value); break;
    case EntryField::isCDDeluxeEdition: _isCDDeluxeEdition = variantToFlag(value); break;
    case EntryField::isCDLimitedEdition: _isCDLimitedEdition = variantToFlag(value); break;
    case EntryField::isCDReissue: _isCDReissue = variantToFlag(value); break;
    case EntryField::isDiscogsImport: _isDiscogsImport = variantToFlag(value); break;
    default: break;
    }
}

} // namespace tesmora
