#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace kit {

// Named values sent with a URLRequest: the query string of a GET, the form body of a
// POST. Names keep the order in which they were first set.
class URLVariables {
public:
    // Sets name to value; a name set before keeps its place and takes the new value.
    void set(const QString& name, const QString& value);
    void set(const QString& name, qint64 value) { set(name, QString::number(value)); }
    QString get(const QString& name) const;
    bool has(const QString& name) const;
    bool isEmpty() const { return _values.isEmpty(); }
    const QList<QPair<QString, QString>>& values() const { return _values; }

    // "name=value&..." with names and values percent-encoded from UTF-8: letters, digits
    // and "-_.~" stay, everything else (a space too) becomes "%" and two upper-case hex digits.
    QString toString() const;
    static QString encode(const QString& text);

private:
    QList<QPair<QString, QString>> _values;
};

} // namespace kit
