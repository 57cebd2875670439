#pragma once

#include <QString>
#include <stdexcept>

namespace kit {

// An asset that is not in the library, has another type than asked for, or cannot be
// read; also an asset manifest that cannot be read. what() names the asset id (or the
// manifest path).
class AssetError : public std::runtime_error {
public:
    AssetError(const QString& message, QString id)
        : std::runtime_error((message + QStringLiteral(": ") + id).toStdString()), _id(std::move(id))
    {
    }
    const QString& id() const { return _id; }
    QString message() const { return QString::fromStdString(what()); }

private:
    QString _id;
};

} // namespace kit
