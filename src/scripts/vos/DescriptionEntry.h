#pragma once

#include <QMetaType>
#include <QString>
#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace tesmora {

// One short description of a release in an entry's notes list: the text shown and a
// unique identifier made when the description was created. Either may be a null
// QString when a stored description lacked it.
struct DescriptionEntry {
    QString label;
    QString value;
    // The element as the file held it, when it was more than a "value" and a "label":
    // an object with other members (written back in their order, the two texts in
    // their places) or not an object at all (written back as it is). Null otherwise.
    // A collection written by another version or restored from a backup comes back
    // byte for byte.
    std::shared_ptr<const nlohmann::ordered_json> stored = {};

    // The texts, and what the stored element holds besides them; not member order.
    bool operator==(const DescriptionEntry& other) const;
};

} // namespace tesmora

Q_DECLARE_METATYPE(tesmora::DescriptionEntry)
