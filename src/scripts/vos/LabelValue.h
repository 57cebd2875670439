#pragma once

#include <QMetaType>
#include <QString>

namespace tesmora {

// A row of a choice table: the text a chooser shows and what the row stands for. A
// currency row holds the ISO 4217 code as label and the symbol as value; a null
// value stands for "any" (the "All" row of the type filter).
struct LabelValue {
    QString label;
    QString value;

    bool operator==(const LabelValue&) const = default;
};

} // namespace tesmora

Q_DECLARE_METATYPE(tesmora::LabelValue)
