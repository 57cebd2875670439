#pragma once

#include "platform/HttpHeader.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Why a request failed. Status codes outside 200–399 are HttpStatus; the reply's body
// is still in the response.
enum class HttpErrorKind {
    None,
    InvalidRequest,  // bad address, method or header
    Network,         // name lookup failed, connection refused, reset or lost
    Timeout,         // connect or read time-out
    TooSlow,         // the transfer went on below the lowest rate over a window (a peer that trickles)
    Tls,             // handshake or record failure other than verification
    TlsVerification, // the peer's certificate did not verify: chain, host name or dates
    Protocol,        // the peer's reply is not valid HTTP, or it closed too early
    TooLarge,        // the reply is larger than the request allows
    Cancelled,
    HttpStatus,      // a complete reply whose status is outside 200–399
    TrustStore,      // the CA bundle (ca_bundle) cannot be used; the message says so for the user
};

// What came back from one request. An empty body on success is success with empty
// content, not a failure.
struct HttpResponse {
    int status = 0; // 0 when no reply arrived
    HttpHeaders headers;
    QByteArray body;
    HttpErrorKind error = HttpErrorKind::None;
    // For failures: "Http Error #404", "Timed out connecting to host:443", ...; never holds
    // a request header, a body or a query string.
    QString errorMessage;

    bool ok() const { return error == HttpErrorKind::None; }
    QString text() const { return QString::fromUtf8(body); }
    // The first reply header of that name (case-insensitive), or a null array.
    QByteArray header(const QByteArray& name) const
    {
        for (const HttpHeader& h : headers)
            if (h.name.compare(name, Qt::CaseInsensitive) == 0)
                return h.value;
        return {};
    }
};

} // namespace platform
