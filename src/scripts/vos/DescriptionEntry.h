#pragma once

#include <QMetaType>
#include <QString>

namespace tesmora {

// One short description of a release in an entry's notes list: the text shown and a
// unique identifier made when the description was created. Either may be a null
// QString when a stored description lacked it.
struct DescriptionEntry {
    QString label;
    QString value;

    bool operator==(const DescriptionEntry&) const = default;
};

} // namespace tesmora

Q_DECLARE_METATYPE(tesmora::DescriptionEntry)
