#include "scripts/data/CollectionFile.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/MappedFile.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/vos/TesmoraItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tesmora {
namespace {

bool isWebAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

bool hasParentSegment(QStringView path)
{
    for (const auto segment : path.tokenize(QLatin1Char('/'))) {
        if (segment == QLatin1String(".."))
            return true;
    }
    return false;
}

// Blank as QByteArray::trimmed sees it: such a file holds no collection to rewrite.
bool isBlankAsTrimmed(std::string_view text)
{
    for (const char c : text) {
        if (c != ' ' && (c < '\t' || c > '\r'))
            return false;
    }
    return true;
}

// Fixes the picture paths of one element; true when one changed.
bool fixPaths(platform::JsonValue& element, const QString& base)
{
    if (!element.is_object())
        return false;
    bool changed = false;
    for (const char* key : {"_coverImage", "_thumbImage"}) {
        const auto it = element.find(key);
        if (it == element.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            continue;
        const QString stored = platform::toQString(*it);
        const QString fixed = CollectionFile::fixAssetPath(stored, base);
        if (fixed != stored) {
            *it = platform::toJsonString(fixed);
            changed = true;
        }
    }
    return changed;
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!first.atEnd()) {
        const QByteArray left = first.read(kChunk);
        if (left.isEmpty() || left != second.read(kChunk))
            return false;
    }
    return second.atEnd();
}

// A copy of path kept earlier as "<name>.<what>-<time>" with the very same bytes; empty
// when there is none. Only regular files of the same size are compared.
QString keptCopyOf(const QString& path, const QString& what)
{
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const QFileInfoList copies =
        folder.entryInfoList({file.fileName() + QLatin1Char('.') + what + QStringLiteral("-*")},
                             QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& copy : copies) {
        if (copy.size() == file.size() && sameBytes(path, copy.absoluteFilePath()))
            return copy.absoluteFilePath();
    }
    return {};
}

} // namespace

CollectionFile::CollectionFile(const QString& path) : _path(path) {}

CollectionFile::Loaded CollectionFile::read()
{
    // Held from the read to the keeping aside: nothing can replace the file between.
    std::lock_guard lock(_lock);
    return readLocked();
}

CollectionFile::Loaded CollectionFile::readLocked()
{
    Loaded out;
    if (!QFileInfo::exists(_path))
        return out;
    try {
        CollectionReadResult read = CollectionReader::readFile(_path);
        out.entries = std::move(read.entries);
        out.skipped = std::move(read.skipped);
        out.skippedCount = read.skippedCount;
        if (out.skippedCount > 0) {
            // The next save would drop the skipped elements: keep the whole file.
            const QString kept = keptCopyOf(_path, QStringLiteral("skipped"));
            const QString copy = kept.isEmpty() ? platform::asideName(_path, QStringLiteral("skipped")) : kept;
            if (!kept.isEmpty() || QFile::copy(_path, copy))
                out.keptAsideAs = copy;
            else
                out.keepAsideFailure = QStringLiteral("cannot copy %1 to %2").arg(_path, copy);
        }
        return out;
    } catch (const CollectionTooLarge& e) {
        out.error = QString::fromUtf8(e.what());
        out.refusal = out.error;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    } catch (...) {
        out.error = QStringLiteral("unknown error");
    }
    out.entries.clear();
    out.skipped.clear();
    out.skippedCount = 0;
    const QString aside = platform::asideName(_path, QStringLiteral("unreadable"));
    if (QFile::rename(_path, aside))
        out.keptAsideAs = aside;
    else
        out.keepAsideFailure = QStringLiteral("cannot move %1 to %2").arg(_path, aside);
    return out;
}

platform::Done CollectionFile::save(std::span<const std::shared_ptr<TesmoraItem>> entries)
{
    try {
        const QByteArray bytes = CollectionWriter::write(entries);
        std::lock_guard lock(_lock);
        platform::writeFileAtomic(_path, bytes);
        return {};
    } catch (const platform::IoError& e) {
        return platform::Failure{platform::FailureKind::Disk, QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        return platform::Failure{platform::FailureKind::Unexpected, QString::fromUtf8(e.what())};
    }
}

QString CollectionFile::write(std::span<const std::shared_ptr<TesmoraItem>> entries)
{
    const platform::Done done = save(entries);
    return done.ok() ? QString() : done.failure().sentence;
}

CollectionFile::Rewritten CollectionFile::rewritePaths(const QString& baseFolder)
{
    QString base = baseFolder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    Rewritten out;
    // Held from read to write, so that a save in between cannot be overwritten with
    // older content.
    std::lock_guard lock(_lock);
    try {
        if (!QFileInfo::exists(_path))
            return out;
        platform::MappedFile file(_path, CollectionReader::MAX_FILE_BYTES);
        if (isBlankAsTrimmed(file.bytes()))
            return out;
        platform::JsonReader reader(file.bytes());
        if (reader.peek() != platform::JsonReader::Type::Array) {
            const platform::JsonValue root = reader.readValue();
            throw platform::JsonError(std::string("The collection is not a JSON array but ") + root.type_name());
        }
        platform::JsonWriter writer;
        writer.reserve(file.bytes().size() + file.bytes().size() / 8);
        writer.beginArray();
        reader.beginArray();
        while (reader.nextElement()) {
            platform::JsonValue element = reader.readValue();
            out.changed = fixPaths(element, base) || out.changed;
            writer.value(element);
        }
        reader.finish();
        writer.endArray();
        if (out.changed)
            platform::writeFileAtomic(_path, writer.take());
    } catch (const std::exception& e) {
        out.changed = false;
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

QString CollectionFile::fixAssetPath(const QString& path, const QString& baseFolder)
{
    if (isWebAddress(path))
        return path;
    const qsizetype at = path.indexOf(QLatin1String("#assets"));
    if (at < 0)
        return path;
    QString tail = path.mid(at);
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (hasParentSegment(tail))
        return path;
    return baseFolder + QLatin1Char('/') + tail;
}

} // namespace tesmora
