#pragma once

#include "scripts/interfaces/ISelectable.h"
#include "scripts/vos/EntryField.h"
#include "scripts/vos/EntryNameSink.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tesmora {

// The part of a collection entry that describes the release itself: identity,
// bibliographic data, medium and format details, picture paths and two marks.
// Every entry is a TesmoraItem; no KestoItem is made on its own.
//
// Texts use QString's null state for "never set": a null QString is written to the
// collection file as null, an empty one as "". Setters store what they are given;
// no value list is enforced. The setters with side effects (set_country here, the
// person setters of TesmoraItem) feed the auto-complete lists of the entry's name sink
// and so belong to the main thread; the collection reader fills fields without them.
class KestoItem : public ISelectable {
public:
    KestoItem() = default;
    ~KestoItem() override = default;

    const QString& id() const { return _id; }
    void set_id(const QString& v) { _id = v; }
    const QString& title() const { return _title; }
    void set_title(const QString& v) { _title = v; }
    const QString& artist() const { return _artist; }
    void set_artist(const QString& v) { _artist = v; }
    const QString& catalogueNumber() const { return _catalogueNumber; }
    void set_catalogueNumber(const QString& v) { _catalogueNumber = v; }
    int yearOfRelease() const { return _yearOfRelease; }
    void set_yearOfRelease(int v) { _yearOfRelease = v; }
    const QString& country() const { return _country; }
    // Also appends the untrimmed text to the store's country list when its trimmed
    // form is not empty and the list lacks it (exact comparison).
    void set_country(const QString& v);
    const QString& publisherLabel() const { return _publisherLabel; }
    void set_publisherLabel(const QString& v) { _publisherLabel = v; }
    // A MusicEntryType text; changing it leaves the vinyl and CD fields as they are.
    const QString& type() const { return _type; }
    void set_type(const QString& v) { _type = v; }
    const QString& vinylSize() const { return _vinylSize; }
    void set_vinylSize(const QString& v) { _vinylSize = v; }
    const QString& vinylSpeed() const { return _vinylSpeed; }
    void set_vinylSpeed(const QString& v) { _vinylSpeed = v; }
    // Absolute path of the picture in the storage folder, or an http(s) address.
    const QString& coverImage() const { return _coverImage; }
    void set_coverImage(const QString& v) { _coverImage = v; }
    const QString& thumbImage() const { return _thumbImage; }
    void set_thumbImage(const QString& v) { _thumbImage = v; }
    bool isGatefold() const { return _isGatefold; }
    void set_isGatefold(bool v) { _isGatefold = v; }
    bool isSingle() const { return _isSingle; }
    void set_isSingle(bool v) { _isSingle = v; }
    bool isPictureDisc() const { return _isPictureDisc; }
    void set_isPictureDisc(bool v) { _isPictureDisc = v; }
    bool isReissue() const { return _isReissue; }
    void set_isReissue(bool v) { _isReissue = v; }
    bool isLimitedEdition() const { return _isLimitedEdition; }
    void set_isLimitedEdition(bool v) { _isLimitedEdition = v; }
    bool isDeluxeEdition() const { return _isDeluxeEdition; }
    void set_isDeluxeEdition(bool v) { _isDeluxeEdition = v; }
    bool isSelected() const override { return _isSelected; }
    void set_isSelected(bool v) override { _isSelected = v; }
    const QString& cdType() const { return _cdType; }
    void set_cdType(const QString& v) { _cdType = v; }
    // Stores the text form of any value: null stays null, 3 becomes "3".
    void set_cdType(const QVariant& v);
    bool isCDDeluxeEdition() const { return _isCDDeluxeEdition; }
    void set_isCDDeluxeEdition(bool v) { _isCDDeluxeEdition = v; }
    bool isCDLimitedEdition() const { return _isCDLimitedEdition; }
    void set_isCDLimitedEdition(bool v) { _isCDLimitedEdition = v; }
    bool isCDReissue() const { return _isCDReissue; }
    void set_isCDReissue(bool v) { _isCDReissue = v; }
    bool isDiscogsImport() const { return _isDiscogsImport; }
    void set_isDiscogsImport(bool v) { _isDiscogsImport = v; }

    // By name. A property name ("title") reads the property or runs its setter; a
    // backing-field name ("_title") reads or writes the field directly, without side
    // effects. Reading an unknown name gives an invalid QVariant; writing one, or the
    // derived notes preview (either name), returns false. Texts convert from any value by their text
    // form, integers cut fractions toward zero.
    virtual QVariant getProperty(QStringView name) const;
    virtual bool setProperty(QStringView name, const QVariant& value);

    // The backing-field names of this record in declared order ("_id" first).
    static QStringList fieldNames();

    // Where the setters send names: the sink given, else the default sink (none
    // when neither exists). The store that builds or takes an entry sets it.
    void setNameSink(const std::weak_ptr<EntryNameSink>& sink) { _names = sink; }
    std::shared_ptr<EntryNameSink> nameSink() const;

    // The text form of a by-name value: null and invalid give a null QString, numbers
    // their shortest decimal text, flags "true"/"false".
    static QString variantToText(const QVariant& value);

protected:
    // By-name access to one field; the caller checks that f belongs to this record.
    virtual QVariant fieldValue(EntryField f) const;
    virtual void setFieldValue(EntryField f, const QVariant& value, bool runSetter);
    virtual bool hasField(EntryField f) const;

private:
    friend const std::array<EntryFieldInfo, kEntryFieldCount>& entryFields(); // names the members

    QString _id;
    QString _title;
    QString _artist;
    QString _catalogueNumber;
    int _yearOfRelease = 0;
    QString _country;
    QString _publisherLabel;
    QString _type = QStringLiteral("Vinyl");
    QString _vinylSize = QStringLiteral("LP");
    QString _vinylSpeed = QStringLiteral("33.5 RPM");
    QString _coverImage;
    QString _thumbImage;
    bool _isGatefold = false;
    bool _isSingle = false;
    bool _isPictureDisc = false;
    bool _isReissue = false;
    bool _isLimitedEdition = false;
    bool _isDeluxeEdition = false;
    bool _isSelected = false;
    QString _cdType = QStringLiteral("Audio CD");
    bool _isCDDeluxeEdition = false;
    bool _isCDLimitedEdition = false;
    bool _isCDReissue = false;
    bool _isDiscogsImport = false;
    std::weak_ptr<EntryNameSink> _names;
};

} // namespace tesmora
