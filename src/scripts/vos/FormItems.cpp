/*
 * Builds the choice lists the screens offer, each kept in a function-local static that is filled
 * on the first call, so the returned references stay valid until the program exits. Plain lists go
 * through one decoding helper, while label and value pairs are written out as rows. Currencies are
 * held twice, as a constant list that EntryReader searches and as a collection copied from it.
 * Years come from the clock and countries from an asset.
 */
#include "scripts/vos/FormItems.h"

#include "kit/assets/Assets.h"

#include <QDate>
#include <memory>

namespace tesmora {
namespace {

// Each QString owns its decoded copy, so the result does not depend on the caller's temporary
// array of pointers.
std::vector<QString> texts(std::initializer_list<const char*> rows)
{
    std::vector<QString> list;
    list.reserve(rows.size());
    for (const char* row : rows)
        list.push_back(QString::fromUtf8(row));
    return list;
}

} // namespace

kit::ArrayCollection<FormItems::SortOption>& FormItems::SORT_BY_COLLECTION()
{
    static kit::ArrayCollection<SortOption> table(std::vector<SortOption>{
        {QStringLiteral("Date addition"), SortType::ByDate},
        {QStringLiteral("Title"), SortType::ByTitle},
        {QStringLiteral("Artist name"), SortType::ByArtist},
        {QStringLiteral("Year of release"), SortType::ByYear},
        {QStringLiteral("Publisher"), SortType::ByPublisher},
        {QStringLiteral("Cover condition"), SortType::ByCoverCondition},
        {QStringLiteral("Media Condition"), SortType::ByMediaCondition},
        {QStringLiteral("Price"), SortType::ByPrice},
        {QStringLiteral("Giftted by"), SortType::ByGiftedBy},
    });
    return table;
}

kit::ArrayCollection<LabelValue>& FormItems::FILTER_BY_TYPES()
{
    static kit::ArrayCollection<LabelValue> table(std::vector<LabelValue>{
        {QStringLiteral("All"), QString()},
        {QStringLiteral("Vinyl"), QStringLiteral("Vinyl")},
        {QStringLiteral("CD"), QStringLiteral("CD")},
    });
    return table;
}

kit::ArrayCollection<QString>& FormItems::ADDEDON_TYPES()
{
    // addedOnTypeFor goes by position, so "Undated" must stay in row 0.
    static kit::ArrayCollection<QString> table(texts({"Undated", "I have a date"}));
    return table;
}

kit::ArrayCollection<QString>& FormItems::ACQUISITION_TYPES()
{
    // EntryReader compares an entry's way exactly, letter case included, with the one set for a
    // field group, so a text changed here could leave that group unread.
    static kit::ArrayCollection<QString> table(texts({
        "Purchased", "Gifted", "Inherited", "Promotional Copy", "Special Occasion", "Lost"
    }));
    return table;
}

kit::ArrayCollection<QString>& FormItems::CHANNEL_TYPES()
{
    static kit::ArrayCollection<QString> table(texts({
        "Mono", "Stereo", "Quadraphonic", "5.1 Surround", "7.1 Surround", "Ambisonics"
    }));
    return table;
}

kit::ArrayCollection<QString>& FormItems::GENRE_TYPES()
{
    static kit::ArrayCollection<QString> table(texts({
        "Pop", "Rock", "Hip-Hop/Rap", "Indian Film Music", "Electronic/EDM", "Jazz", "Classical", "R & B/Soul",
        "Folk", "Country", "Reggae", "Metal", "Other"
    }));
    return table;
}

kit::ArrayCollection<QString>& FormItems::STORE_TYPES()
{
    static kit::ArrayCollection<QString> table(texts({
        "Online store", "Thrift store", "Flea market", "Garage sale", "Estage sale", "Fair", "From someone"
    }));
    return table;
}

kit::ArrayCollection<QString>& FormItems::INHERITION_TYPES()
{
    static kit::ArrayCollection<QString> table(texts({"Family", "Parent", "Relatives"}));
    return table;
}

kit::ArrayCollection<QString>& FormItems::PROMOTIONAL_INHERITION_TYPES()
{
    static kit::ArrayCollection<QString> table(texts({"Store", "Label company"}));
    return table;
}

kit::ArrayCollection<QString>& FormItems::GIFTING_RELATION_TYPES()
{
    static kit::ArrayCollection<QString> table(texts({
        "Parent", "Friend", "Special person", "Spouse", "Son/daughter", "Relatives"
    }));
    return table;
}

kit::ArrayCollection<QString>& FormItems::GIFTING_OCCASION_TYPES()
{
    static kit::ArrayCollection<QString> table(texts({"Birthday", "Wedding", "Holiday", "Spl. occasion", "Other"}));
    return table;
}

kit::ArrayCollection<QString>& FormItems::SPL_SOURCE_TYPES()
{
    static kit::ArrayCollection<QString> table(texts({
        "Tour merchandise", "Won", "Found in free bin!", "Label/artist mailing list", "Own pressing", "Other"
    }));
    return table;
}

kit::ArrayCollection<QString>& FormItems::LOSS_TYPES()
{
    static kit::ArrayCollection<QString> table(texts({
        "Theft", "Given to someone", "Lost in transit", "Someone who never returned", "Looted", "Other"
    }));
    return table;
}

const QList<LabelValue>& FormItems::currencyRows()
{
    static const QList<LabelValue> rows{
        {QStringLiteral("CNY"), QStringLiteral("\u00A5")},
        {QStringLiteral("EUR"), QStringLiteral("\u20AC")},
        {QStringLiteral("GBP"), QStringLiteral("\u00A3")},
        {QStringLiteral("HKD"), QStringLiteral("HK$")},
        {QStringLiteral("INR"), QStringLiteral("\u20B9")},
        {QStringLiteral("JPY"), QStringLiteral("\u00A5")},
        {QStringLiteral("RUB"), QStringLiteral("\u20BD")},
        {QStringLiteral("SGD"), QStringLiteral("S$")},
        {QStringLiteral("USD"), QStringLiteral("$")},
    };
    return rows;
}

kit::ArrayCollection<LabelValue>& FormItems::CURRENCIES()
{
    // The rows are copied, so changing this collection leaves the constant list that EntryReader
    // uses as it was.
    static kit::ArrayCollection<LabelValue> table(std::vector<LabelValue>(currencyRows().begin(), currencyRows().end()));
    return table;
}

QString FormItems::addedOnTypeFor(int row)
{
    return row == 0 ? QStringLiteral("Undated") : QStringLiteral("Dated");
}

kit::ArrayCollection<int>& FormItems::YEARS()
{
    static kit::ArrayCollection<int> years([] {
        std::vector<int> list;
        const int current = QDate::currentDate().year();
        // Both ends are included, so year y sits at index y - 1950: a first call in 2020 gives 71
        // rows, the last at index 70.
        for (int y = 1950; y <= current; ++y)
            list.push_back(y);
        return list;
    }());
    return years;
}

kit::ArrayCollection<platform::JsonValue>& FormItems::COUNTRIES()
{
    static std::unique_ptr<kit::ArrayCollection<platform::JsonValue>> countries;
    // The null pointer marks a list not built yet. It is set only after parsing succeeds, and is
    // never reset, so references handed out earlier stay good.
    if (!countries) {
        // Throws before anything is kept, so the next call tries again.
        const platform::JsonValue parsed = platform::parseJson(kit::Assets::getText(QStringLiteral("data/countries.json")).toUtf8());
        std::vector<platform::JsonValue> list;
        // Valid JSON that is not an array leaves the list empty, and that empty result is kept
        // without another try.
        if (parsed.is_array())
            list.assign(parsed.begin(), parsed.end());
        countries = std::make_unique<kit::ArrayCollection<platform::JsonValue>>(list);
    }
    return *countries;
}

} // namespace tesmora
