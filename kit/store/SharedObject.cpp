/*
 * Holds a JSON object in memory per store name and moves it between there and its file. getLocal()
 * checks the name, looks in a shared table of weak pointers, and creates and loads a store when no
 * holder is left. Loading hands content it cannot use to keepAside() and leaves the object empty.
 * Changes made through data() reach the disk in flush(); dropping the last pointer does not write
 * them, so callers must flush first.
 */
#include "kit/store/SharedObject.h"

#include "platform/FileIO.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <stdexcept>

namespace kit {
namespace {

constexpr int kMaxNameLength = 100;

bool validName(const QString& name)
{
    // Refusing a leading dot rules out "." and ".." as well as hidden files; a dot further on, as
    // in "a.b", passes.
    if (name.isEmpty() || name.size() > kMaxNameLength || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        // The ranges are spelled out because QChar's own letter test would also accept letters
        // outside ASCII, such as "é".
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                        c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!ok)
            return false;
    }
    return true;
}

// Open stores by file path; an entry lives as long as some holder does.
QHash<QString, std::weak_ptr<SharedObject>>& openStores()
{
    static QHash<QString, std::weak_ptr<SharedObject>> stores;
    return stores;
}

} // namespace

QString SharedObject::directory()
{
    return platform::storageDirectory() + QStringLiteral("stores/");
}

std::shared_ptr<SharedObject> SharedObject::getLocal(const QString& name)
{
    if (!validName(name))
        throw std::invalid_argument("Invalid store name: " + name.toStdString());
    const QString path = directory() + name + QStringLiteral(".json");
    // An unknown path yields an empty weak pointer and a released store an expired one; lock()
    // returns null for both, and the store is then read from disk again.
    if (auto open = openStores().value(path).lock())
        return open;
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<SharedObject> store(new SharedObject(name, path));
    store->load();
    // Replaces an expired entry for the same path, if there is one. The table takes a weak
    // pointer, so it does not keep the store alive.
    openStores().insert(path, store);
    return store;
}

SharedObject::SharedObject(QString name, QString path) : _name(std::move(name)), _path(std::move(path)) {}

void SharedObject::load()
{
    // A missing file is the normal first use: _data stays the empty object it was initialised
    // with, and nothing is traced.
    if (!QFile::exists(_path))
        return;
    QByteArray bytes;
    try {
        bytes = platform::readBoundedFile(_path, MAX_FILE_BYTES);
    } catch (const platform::FileTooLarge& e) {
        keepAside(e.message(), QStringLiteral("too-large"));
        return;
    } catch (const platform::IoError& e) {
        keepAside(e.message());
        return;
    }
    Json parsed;
    try {
        parsed = platform::parseJson(bytes);
    } catch (const platform::JsonError& e) {
        keepAside(e.message());
        return;
    }
    // Valid JSON may still be an array or a plain number, which has no named members to serve as a
    // store.
    if (parsed.is_object())
        _data = std::move(parsed);
    else
        keepAside(QStringLiteral("not a JSON object"));
}

void SharedObject::keepAside(const QString& reason, const QString& what)
{
    QString aside = _path + QLatin1Char('.') + what + QLatin1Char('-') +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The time stamp counts whole seconds, so a name may already be taken; a counter starting at
    // ~2 then tells the files apart.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = aside.section(QLatin1Char('~'), 0, 0) + QStringLiteral("~%1").arg(n);
    if (QFile::rename(_path, aside))
        platform::trace(QStringLiteral("Store \"%1\" %2 (%3); kept aside as %4").arg(_name, what, reason, aside));
    else
        platform::trace(QStringLiteral("Store \"%1\" %2 (%3) and cannot be moved aside").arg(_name, what, reason));
}

qint64 SharedObject::size() const
{
    // An empty object would still be written as a pair of braces, so its size is set to 0 here
    // instead of being measured.
    if (_data.empty())
        return 0;
    return platform::writeJson(_data).size();
}

void SharedObject::flush()
{
    const QByteArray text = platform::writeJson(_data);
    // The check comes before the write, so the previous file survives a refusal. A text of exactly
    // MAX_FILE_BYTES is still written.
    if (text.size() > MAX_FILE_BYTES)
        throw TooLarge(QStringLiteral("Cannot write store \"%1\": %2 bytes, over the %3 a store may hold")
                           .arg(_name)
                           .arg(text.size())
                           .arg(MAX_FILE_BYTES));
    platform::writeFileAtomic(_path, text);
}

void SharedObject::clear()
{
    _data = Json::object();
    // A failed delete is traced and not thrown; data() has been emptied by then in either case.
    if (QFile::exists(_path) && !QFile::remove(_path))
        platform::trace(QStringLiteral("Store \"%1\": cannot delete %2").arg(_name, _path));
}

} // namespace kit
