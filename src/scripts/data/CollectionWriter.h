#pragma once

#include <QByteArray>
#include <memory>
#include <span>

namespace platform {
class JsonWriter;
}

namespace tesmora {

class TesmoraItem;

// The bytes of the collection file. An empty collection is the empty file (not
// "[]"); otherwise one compact JSON array of entries, each with all 61 members in
// their declared order. Texts are UTF-8 with `"` `\` and every control character
// escaped, so the file is always valid JSON; prices as "%.15g" gives them, null when
// not a number; dates as local "YYYY-MM-DD HH:MM:SS"; no trailing line break.
class CollectionWriter {
public:
    static QByteArray write(std::span<const std::shared_ptr<TesmoraItem>> entries);

    // One entry object at the writer's position.
    static void writeEntry(platform::JsonWriter& writer, const TesmoraItem& entry);
};

} // namespace tesmora
