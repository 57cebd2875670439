/*
 * Turns a request's fields into the address, body and headers handed to the HTTP client. One test,
 * sendsVariablesInUrl(), decides where the variables travel; effectiveUrl() and body() both ask
 * it, so they go into one or the other and not both.
 */
#include "kit/net/URLRequest.h"

#include "platform/HttpRequest.h"

namespace kit {

bool URLRequest::sendsVariablesInUrl() const
{
    // Upper-casing lets "get" match, and an empty method counts as GET here.
    const QString m = method.toUpper();
    return m.isEmpty() || m == URLRequestMethod::GET || m == URLRequestMethod::HEAD;
}

QString URLRequest::effectiveUrl() const
{
    if (!sendsVariablesInUrl() || data.isEmpty())
        return url;
    // A query has to come before the fragment, so the address is split at '#': "a?x=1#top" with
    // y=2 becomes "a?x=1&y=2#top".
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

platform::HttpRequest URLRequest::toHttpRequest() const
{
    platform::HttpRequest out(effectiveUrl());
    out.method = method.toUpper().toLatin1();
    bool haveContentType = false;
    for (const URLRequestHeader& h : requestHeaders) {
        out.addHeader(h.name.toUtf8(), h.value.toUtf8());
        // Header names ignore case, so a caller's "content-type" also suppresses the default one
        // below.
        haveContentType |= h.name.compare(QStringLiteral("Content-Type"), Qt::CaseInsensitive) == 0;
    }
    if (!sendsVariablesInUrl()) {
        out.setBody(body());
        if (!haveContentType && !contentType.isEmpty())
            out.addHeader("Content-Type", contentType.toUtf8());
    }
    out.maxReplyBytes = maxBytes;
    out.readTimeoutMs = idleTimeout;
    return out;
}

} // namespace kit
