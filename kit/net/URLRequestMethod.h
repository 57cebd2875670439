/*
 * Holds the method names in upper case, the form URLRequest brings its own method to before
 * comparing, so one set in lower case still matches.
 */
#pragma once

#include <QString>

namespace kit {

// The methods a URLRequest names.
struct URLRequestMethod {
    inline static const QString GET = QStringLiteral("GET");
    inline static const QString POST = QStringLiteral("POST");
    inline static const QString HEAD = QStringLiteral("HEAD");
    inline static const QString PUT = QStringLiteral("PUT");
    inline static const QString PATCH = QStringLiteral("PATCH");
    inline static const QString DELETE = QStringLiteral("DELETE");
    inline static const QString OPTIONS = QStringLiteral("OPTIONS");
};

} // namespace kit
