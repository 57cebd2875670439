#pragma once

namespace kit {

// How URLLoader::data() presents what arrived: UTF-8 text (a QString) or raw bytes (a QByteArray).
enum class URLLoaderDataFormat { TEXT, BINARY };

} // namespace kit
