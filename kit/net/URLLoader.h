#pragma once

#include "kit/events/EventDispatcher.h"
#include "platform/Background.h"
#include "kit/net/URLLoaderDataFormat.h"
#include "kit/net/URLRequest.h"

#include <QByteArray>
#include <QObject>
#include <QVariant>

namespace kit {

// Fetches a URLRequest without blocking the UI: the platform HTTP client runs on a
// worker thread and every event is delivered on the main thread:
//
//   "httpStatus"     (HTTPStatusEvent) once the status line and headers are in
//   "progress"       (ProgressEvent) while the body arrives
//   "complete"       (Event) status 200–399; data() holds the body
//   "ioError"        (ErrorEvent) transport failure, time-out, a transfer below the client's
//                    lowest rate (the "http_min_rate" setting), a reply over maxBytes, or a
//                    status outside 200–399: then errorID() is the status, the text is
//                    "Http Error #<status>" and data() holds the error body (a service's
//                    {"message": ...})
//   "securityError"  (ErrorEvent) the server's TLS certificate did not verify
//
// close() cancels the transfer and no event follows. A loader destroyed mid-transfer
// is never called back: the transfer runs on kit::runInBackgroundReporting with the
// loader's own QObject as its owner, and cancellation makes the worker return promptly.
class URLLoader : public EventDispatcher {
public:
    URLLoader();
    // Starts loading request at once.
    explicit URLLoader(const URLRequest& request);
    ~URLLoader() override;

    URLLoaderDataFormat dataFormat() const { return _dataFormat; }
    void set_dataFormat(URLLoaderDataFormat format) { _dataFormat = format; }

    // Starts fetching request; a transfer still running is closed first (no events from it).
    void load(const URLRequest& request);
    // Cancels the running transfer, if any; no event of it follows.
    void close();
    bool isLoading() const { return _loading; }

    // What arrived: a QString (TEXT) or a QByteArray (BINARY); a null QVariant when no
    // reply body arrived.
    QVariant data() const;
    // The received body as bytes, whatever the data format.
    const QByteArray& bytes() const { return _bytes; }
    // The status of the last reply; 0 before one arrived.
    int status() const { return _status; }
    qint64 bytesLoaded() const { return _bytesLoaded; }
    // The announced length; 0 when unknown.
    qint64 bytesTotal() const { return _bytesTotal; }

private:
    struct Outcome;

    void deliverStatus(int status, std::vector<URLRequestHeader> headers);
    void deliverProgress(qint64 loaded, qint64 total);
    void finish(Outcome outcome);

    URLLoaderDataFormat _dataFormat = URLLoaderDataFormat::TEXT;
    // Owns the transfer's hand-overs: its end (the loader's) cancels and drops them.
    QObject _owner;
    platform::BackgroundJob _transfer;
    bool _loading = false;
    QByteArray _bytes;
    bool _hasData = false;
    int _status = 0;
    qint64 _bytesLoaded = 0;
    qint64 _bytesTotal = 0;
};

} // namespace kit
