#include "scripts/data/DiscogsParser.h"

#include "scripts/data/UIDUtil.h"
#include "scripts/data/VinylSizeType.h"
#include "scripts/data/VinylSpeedType.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/TesmoraItem.h"

#include <cmath>
#include <limits>

namespace tesmora {

using platform::JsonValue;

namespace {

QString lowerWordAt(const std::optional<QStringList>& words, qsizetype index)
{
    if (!words || words->size() <= index)
        return {};
    return words->at(index).toLower();
}

// The size a format word names, as the form offers them.
QString sizeNamedBy(const QString& lowerWord)
{
    if (lowerWord == QLatin1String("lp"))
        return VinylSizeType::LP;
    if (lowerWord == QLatin1String("ep"))
        return VinylSizeType::EP;
    if (lowerWord == QLatin1String("sp"))
        return VinylSizeType::SP;
    return {};
}

// The speed a format word names: Discogs writes "33 ⅓ RPM", "45 RPM" and "78 RPM".
QString speedNamedBy(const QString& lowerWord)
{
    if (!lowerWord.endsWith(QLatin1String("rpm")))
        return {};
    if (lowerWord.startsWith(QLatin1String("33")))
        return VinylSpeedType::ThirtyThree;
    if (lowerWord.startsWith(QLatin1String("45")))
        return VinylSpeedType::FourtyFive;
    if (lowerWord.startsWith(QLatin1String("78")))
        return VinylSpeedType::SeventyEight;
    return {};
}

// A vinyl's size and speed as its format words give them, over the new entry's defaults
// (an LP at 33 RPM), so that a 7" single does not read as an LP at 33. The first word
// after the type that names a size decides; without one, a "Single" or a 7" record (a
// single unless a word says EP or LP) is an SP.
void takeVinylFormat(TesmoraItem& item, const std::optional<QStringList>& words)
{
    if (!words)
        return;
    QString size;
    QString speed;
    bool single = false;
    for (qsizetype i = 1; i < words->size(); ++i) {
        const QString word = words->at(i).trimmed().toLower();
        if (size.isEmpty())
            size = sizeNamedBy(word);
        if (speed.isEmpty())
            speed = speedNamedBy(word);
        single = single || word == QLatin1String("single") || word == QLatin1String("7\"");
    }
    if (size.isEmpty() && single)
        size = VinylSizeType::SP;
    if (!size.isEmpty())
        item.set_vinylSize(size);
    if (!speed.isEmpty())
        item.set_vinylSpeed(speed);
}

int discCount(const JsonValue& quantity)
{
    if (!quantity.is_number())
        return 0;
    const double d = quantity.get<double>();
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

QList<DescriptionEntry> notesOf(const JsonValue& formats)
{
    QList<DescriptionEntry> notes;
    if (!formats.is_array() || formats.empty() || !formats.front().is_object())
        return notes;
    const JsonValue& first = formats.front();
    if (const auto d = first.find("descriptions"); d != first.end() && d->is_array()) {
        for (const JsonValue& description : *d) {
            const QString text = DiscogsResultsItem::textOf(description);
            if (!text.isNull())
                notes.append({text, UIDUtil::createUID()});
        }
    }
    if (const auto t = first.find("text"); t != first.end()) {
        const QString text = DiscogsResultsItem::textOf(*t);
        if (!text.isNull())
            notes.append({text, UIDUtil::createUID()});
    }
    return notes;
}

} // namespace

int DiscogsParser::leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 value = 0;
    bool any = false;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        any = true;
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    if (!any)
        return 0;
    return static_cast<int>(negative ? -value : value);
}

std::shared_ptr<TesmoraItem> DiscogsParser::getNewKestoItem(const DiscogsResultsItem& result)
{
    auto item = std::make_shared<TesmoraItem>();

    const QString kind = lowerWordAt(result.format(), 0);
    if (kind == QLatin1String("cd"))
        item->set_type(QStringLiteral("CD"));
    else if (kind == QLatin1String("vinyl"))
        item->set_type(QStringLiteral("Vinyl"));
    if (item->type() == QLatin1String("Vinyl"))
        takeVinylFormat(*item, result.format());

    const auto& labels = result.label();
    item->set_publisherLabel(labels && !labels->isEmpty() ? labels->front() : QString());
    item->set_id(DiscogsResultsItem::textOf(result.id()));
    item->set_country(result.country());
    item->set_yearOfRelease(leadingInteger(result.year()));
    item->set_catalogueNumber(result.catno());
    item->set_thumbImage(result.thumb());
    item->set_coverImage(result.cover_image());
    item->set_numberOfDisc(discCount(result.format_quantity()));
    item->set_notes(notesOf(result.formats()));

    // Split at every hyphen, as Discogs writes "Artist - Title"; a hyphen inside the
    // artist's name splits there too.
    const QString title = result.title().isNull() ? QStringLiteral("") : result.title();
    const qsizetype dash = title.indexOf(QLatin1Char('-'));
    item->set_artist(title.left(dash < 0 ? title.size() : dash).trimmed());
    item->set_title(dash < 0 ? QStringLiteral("") : title.mid(dash + 1).trimmed());

    item->generateLongDetails();
    item->set_isDiscogsImport(true);
    return item;
}

} // namespace tesmora
