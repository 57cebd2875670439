#pragma once

#include "platform/FileIO.h"
#include "platform/Json.h"

#include <QString>
#include <memory>

namespace kit {

// A named key-value store that outlives the program: a JSON object kept in the file
// "stores/<name>.json" of the storage folder. Changes stay in memory until flush(),
// which replaces the file atomically, and never with more than MAX_FILE_BYTES: what a
// store writes, it reads back. A store file that cannot be read, is larger than that or
// is not a JSON object is renamed aside ("<name>.json.unreadable-<time>", or
// ".too-large-<time>"), traced, and the store starts empty; it never stops the program.
// Main thread only.
class SharedObject {
public:
    using Json = platform::JsonValue;

    // The store of that name, read from its file on first use. While anyone holds it,
    // every getLocal of the name returns the same object. Names are letters, digits,
    // "_", "-" and "." (not first), at most 100 characters; anything else (a path
    // separator above all) throws std::invalid_argument.
    static std::shared_ptr<SharedObject> getLocal(const QString& name);

    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // The stored object; members keep the order in which they were added.
    Json& data() { return _data; }
    const Json& data() const { return _data; }
    // Bytes of the stored form of data(); 0 while it holds nothing.
    qint64 size() const;
    // Writes data() to the file atomically. Throws platform::IoError, and TooLarge (the
    // file untouched) when the stored form is larger than MAX_FILE_BYTES.
    void flush();
    class TooLarge : public platform::IoError {
    public:
        using IoError::IoError;
    };
    // Empties data() and deletes the file.
    void clear();

    const QString& name() const { return _name; }
    const QString& filePath() const { return _path; }
    // The folder of every store file, ending with "/".
    static QString directory();
    // A store holds settings and short lists; a file larger than this is none the store
    // wrote, and is kept aside unread.
    static constexpr qint64 MAX_FILE_BYTES = qint64(64) << 20;

private:
    SharedObject(QString name, QString path);
    void load();
    void keepAside(const QString& reason, const QString& what = QStringLiteral("unreadable"));

    QString _name;
    QString _path;
    Json _data = Json::object();
};

} // namespace kit
