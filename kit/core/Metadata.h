#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace kit {

// The application's metadata: text keys to text values, in the order the keys were
// first set.
class Metadata {
public:
    // A new key goes last; an existing key keeps its place and takes the new value.
    void set(const QString& key, const QString& value);
    QString value(const QString& key, const QString& fallback = {}) const;
    bool contains(const QString& key) const;
    QStringList keys() const;
    int size() const { return static_cast<int>(_entries.size()); }

private:
    std::vector<std::pair<QString, QString>> _entries;
};

} // namespace kit
