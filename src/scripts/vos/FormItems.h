#pragma once

#include "kit/data/ArrayCollection.h"
#include "platform/Json.h"
#include "scripts/vos/LabelValue.h"
#include "scripts/vos/SortType.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tesmora {

// The fixed choice tables of the collection screens and the entry form. The texts are
// stored data (an entry keeps the chosen text), so they stay exactly as they are,
// misspellings included ("Giftted by", "Estage sale"). Each table is one list, built
// on first use and shared: every caller gets the same object. Main thread only, like
// the views that show them; currencyRows() is safe from any thread.
class FormItems {
public:
    FormItems() = delete;

    // A row of the sort chooser.
    struct SortOption {
        QString label;
        SortType value;
        bool operator==(const SortOption&) const = default;
    };

    static kit::ArrayCollection<SortOption>& SORT_BY_COLLECTION();
    // Media type filter; the "All" row's value is a null QString.
    static kit::ArrayCollection<LabelValue>& FILTER_BY_TYPES();
    // The first row means "Undated"; any other choice is stored as "Dated".
    static kit::ArrayCollection<QString>& ADDEDON_TYPES();
    static kit::ArrayCollection<QString>& ACQUISITION_TYPES();
    static kit::ArrayCollection<QString>& CHANNEL_TYPES();
    static kit::ArrayCollection<QString>& GENRE_TYPES();
    static kit::ArrayCollection<QString>& STORE_TYPES();
    static kit::ArrayCollection<QString>& INHERITION_TYPES();
    static kit::ArrayCollection<QString>& PROMOTIONAL_INHERITION_TYPES();
    static kit::ArrayCollection<QString>& GIFTING_RELATION_TYPES();
    static kit::ArrayCollection<QString>& GIFTING_OCCASION_TYPES();
    static kit::ArrayCollection<QString>& SPL_SOURCE_TYPES();
    static kit::ArrayCollection<QString>& LOSS_TYPES();
    // Label: ISO 4217 code; value: the symbol. Ordered by code.
    static kit::ArrayCollection<LabelValue>& CURRENCIES();

    // 1950 up to the current year, as of the first call.
    static kit::ArrayCollection<int>& YEARS();
    // The elements of the asset "data/countries.json" as parsed, in file order; empty
    // when it holds no array. Throws when the asset cannot be read or is not JSON (and
    // tries again on the next call).
    static kit::ArrayCollection<platform::JsonValue>& COUNTRIES();

    // The currency rows as plain values, for readers on any thread.
    static const QList<LabelValue>& currencyRows();
    // The addedOnType an entry stores for the row chosen in ADDEDON_TYPES.
    static QString addedOnTypeFor(int row);
};

} // namespace tesmora
