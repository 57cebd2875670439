#pragma once

#include <QMetaType>

namespace tesmora {

// The orders the collection grid sorts by. The index of each value is fixed: the
// sort chooser's rows (FormItems::SORT_BY_COLLECTION) are in this order.
enum class SortType : int {
    ByDate = 0,
    ByTitle = 1,
    ByArtist = 2,
    ByYear = 3,
    ByPublisher = 4,
    ByCoverCondition = 5,
    ByMediaCondition = 6,
    ByPrice = 7,
    ByGiftedBy = 8,
};

inline constexpr int sortTypeIndex(SortType t) { return static_cast<int>(t); }

} // namespace tesmora

Q_DECLARE_METATYPE(tesmora::SortType)
