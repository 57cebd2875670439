#pragma once

#include <QByteArray>
#include <QString>
#include <variant>

namespace tesmora {

// How FileUtil reads a file: as UTF-8 text or as its bytes.
enum class ReadDataFormat { DATA_FORMAT_STRING, DATA_FORMAT_BYTEARRAY };

// What a read gives: text for DATA_FORMAT_STRING, bytes for DATA_FORMAT_BYTEARRAY.
using FileContent = std::variant<QString, QByteArray>;

} // namespace tesmora
