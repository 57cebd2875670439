#include "kit/net/URLRequest.h"

namespace kit {

bool URLRequest::sendsVariablesInUrl() const
{
    const QString m = method.toUpper();
    return m.isEmpty() || m == URLRequestMethod::GET || m == URLRequestMethod::HEAD;
}

QString URLRequest::effectiveUrl() const
{
    if (!sendsVariablesInUrl() || data.isEmpty())
        return url;
    QString base = url;
    QString fragment;
    if (const qsizetype hash = base.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = base.mid(hash);
        base.truncate(hash);
    }
    const QChar joiner = base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    if (base.endsWith(QLatin1Char('?')) || base.endsWith(QLatin1Char('&')))
        return base + data.toString() + fragment;
    return base + joiner + data.toString() + fragment;
}

QByteArray URLRequest::body() const
{
    return sendsVariablesInUrl() ? QByteArray() : data.toString().toUtf8();
}

} // namespace kit
