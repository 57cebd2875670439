/*
 * Reads a manifest's text in one forward pass, keeping the storage folder and the path, digest and
 * size of each listed file. parse() walks the top object and hands each element of "files" to
 * readEntry(), which takes its texts through textOf(). The reader stands on one value at a time,
 * so each branch has to read or skip its value before the next member or element is asked for. A
 * member of an unexpected type leaves its field empty or 0 instead of failing the read.
 */
#include "scripts/drive/RemoteManifest.h"

#include "platform/JsonReader.h"

#include <algorithm>
#include <string>

namespace tesmora {
namespace {

using platform::JsonReader;

// A member's text, or none when it is another type (read all the same).
std::optional<QString> textOf(JsonReader& reader)
{
    if (reader.peek() != JsonReader::Type::String) {
        reader.skipValue();
        return std::nullopt;
    }
    return reader.readQString();
}

RemoteManifest::Entry readEntry(JsonReader& reader)
{
    RemoteManifest::Entry entry;
    if (reader.peek() != JsonReader::Type::Object) {
        reader.skipValue();
        // An element that is not an object still gives an entry, one without a path, so the list
        // keeps one entry per element and RestoreJob can name it by its position.
        return entry;
    }
    reader.beginObject();
    while (reader.nextMember()) {
        const std::string_view key = reader.key();
        if (key == "path") {
            entry.path = textOf(reader);
        } else if (key == "sha256") {
            entry.sha256 = textOf(reader).value_or(QString());
        } else if (key == "size") {
            // readScalar leaves a container due: skipped, it gives no size.
            JsonReader::Scalar scalar;
            const JsonReader::Type type = reader.readScalar(scalar);
            if (type == JsonReader::Type::Array || type == JsonReader::Type::Object)
                reader.skipValue();
            entry.size = type == JsonReader::Type::Number && scalar.isInt64 ? scalar.int64 : 0;
        } else {
            reader.skipValue();
        }
    }
    return entry;
}

} // namespace

RemoteManifest::TooManyEntries::TooManyEntries(qint64 maxEntries)
    : std::runtime_error("the manifest lists more than " + std::to_string(maxEntries) + " files")
{
}

RemoteManifest RemoteManifest::parse(const QByteArray& text, qint64 maxEntries)
{
    RemoteManifest manifest;
    JsonReader reader(text);
    if (reader.peek() != JsonReader::Type::Object) {
        // The result is settled here, but the text is still read to its end, so that text that is
        // not JSON throws instead of passing for a manifest without files.
        reader.skipValue();
        reader.finish();
        return manifest;
    }
    reader.beginObject();
    while (reader.nextMember()) {
        const bool files = reader.key() == "files";
        const bool folder = reader.key() == "storageFolder";
        if (folder) {
            manifest.storageFolder = textOf(reader).value_or(QString());
            continue;
        }
        if (!files) {
            reader.skipValue();
            continue;
        }
        // A member named twice counts by its last occurrence.
        manifest.files.clear();
        // With "files": [a] followed by "files": 5, the second member leaves an empty list and
        // hasFiles false.
        manifest.hasFiles = reader.peek() == JsonReader::Type::Array;
        if (!manifest.hasFiles) {
            reader.skipValue();
            continue;
        }
        reader.beginArray();
        while (reader.nextElement()) {
            // Checked before the element is read: with maxEntries 2, the third element throws.
            if (qint64(manifest.files.size()) >= maxEntries)
                throw TooManyEntries(maxEntries);
            manifest.files.push_back(readEntry(reader));
        }
    }
    reader.finish();
    return manifest;
}

} // namespace tesmora
