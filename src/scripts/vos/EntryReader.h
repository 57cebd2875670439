#pragma once

#include "platform/Json.h"
#include "scripts/vos/StoredEntry.h"

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>

namespace tesmora {

class TesmoraItem;

// A stored element that cannot be turned into an entry (not an object, a member of a
// kind its field cannot take, a date in none of the three forms).
class EntryReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns stored entries into TesmoraItems. Reads the members the way the collection
// file defines: the acquisition group named by "_acquiredInWay" only, the format
// group of the entry's type only, the cleaning data only when "_isCleanupAvailable";
// the selection, import mark and stored preview are never read back.
//
// Pure: it touches no shared state, so it runs on the loading worker. The store
// applies the names an entry brings (country, acquisition person, identifier) when it
// takes the entries over on the main thread. One reader per thread and per read: it
// keeps the last text of each field so that repeated texts ("Vinyl", "Stereo") share
// one copy, and reads dates in the local zone in force when it was made.
class EntryReader {
public:
    EntryReader();
    ~EntryReader();
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // Throws EntryReadError, with whyNoEntry's reason among others.
    std::shared_ptr<TesmoraItem> build(const StoredEntry& stored);

    // Why the stored element is no entry at all (it has no identifier: missing, null or
    // blank), or null. Lets a reader of many elements pass such ones over without an
    // exception each; build() refuses them all the same.
    static const char* whyNoEntry(const StoredEntry& stored);

    // Describes one parsed element; throws EntryReadError when it is not an object.
    static void describe(StoredEntry& stored, const platform::JsonValue& element);

    // describe + build for one element.
    static std::shared_ptr<TesmoraItem> fromJson(const platform::JsonValue& element);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace tesmora
