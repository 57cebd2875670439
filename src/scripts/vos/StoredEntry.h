#pragma once

#include "scripts/vos/EntryField.h"

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

namespace tesmora {

// One JSON value of a stored entry, as any JSON reader can describe it. Strings are
// views into the reader's buffer and live as long as it does.
struct StoredValue {
    enum class Kind : std::uint8_t { Missing, Null, Bool, Integer, Double, String, Object, Array };

    Kind kind = Kind::Missing;
    bool flag = false;
    std::int64_t integer = 0;
    double number = 0;
    std::string_view text;

    bool isNullish() const { return kind == Kind::Missing || kind == Kind::Null; }
};

// A description in "_notes": its two members, looked up by name (absent ones Missing).
struct StoredNote {
    bool isObject = false;
    StoredValue label;
    StoredValue value;
    // The whole element, when it is not an object or has members besides the two.
    std::shared_ptr<const nlohmann::ordered_json> stored;
};

// The members of one stored entry by field, filled by a JSON reader and turned into an
// entry by EntryReader. Members the entry does not know are not kept; descriptions are
// kept whole.
struct StoredEntry {
    std::array<StoredValue, kEntryFieldCount> fields{};
    // The "label" member when "_purchaseCurrency" is an object.
    StoredValue currencyLabel;
    // The elements when "_notes" is an array.
    std::vector<StoredNote> notes;

    StoredValue& operator[](EntryField f) { return fields[static_cast<size_t>(f)]; }
    const StoredValue& operator[](EntryField f) const { return fields[static_cast<size_t>(f)]; }

    // Marks every member missing. Only the kinds are reset, as this runs for every entry
    // of a file: a value's other members are read only as its kind says, and whoever
    // sets a kind sets them too.
    void clear()
    {
        for (StoredValue& v : fields)
            v.kind = StoredValue::Kind::Missing;
        currencyLabel = {};
        notes.clear();
    }
};

} // namespace tesmora
