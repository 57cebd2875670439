#pragma once

#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {
enum class HttpErrorKind;
class HttpCancelToken;
struct HttpResponse;
}

namespace tesmora {

// What a request's answer is, which sets how large it may be (DriveTransport::replyBound):
// a file's content as large as the "http_max_reply_mb" setting allows, and never less than
// the largest file the program writes itself; the manifest as large as a backup of the
// largest collection makes it; every other kind far less, each far above what a real
// backup needs of it.
enum class DriveReply {
    Answer,   // an item's metadata: a creation's, an upload's or an update's answer
    Search,   // the matches of a search for one folder or file by name
    Listing,  // the items of a folder, or every item
    Batch,    // the parts of a batch answer
    Manifest, // the backup's manifest "index.json"
    Content,  // a file's content
};

// One request to the Drive API as the client builds it; the transport adds the access token.
struct DriveRequest {
    QString url;
    QByteArray method;                                       // empty: POST with a body, GET without
    std::vector<std::pair<QByteArray, QByteArray>> headers; // besides "Authorization"
    qsizetype authorizationAt = 0;                           // where "Authorization" goes among them
    std::optional<QByteArray> body;
    std::vector<QByteArray> bodyContinued = {}; // sent after body as they are (no copy)
    DriveReply reply = DriveReply::Answer;
};

// One authorised exchange with Drive, synchronous on the calling thread: the request goes out
// with the access token; a 401 asks the token renewer (when one is set) once for a new token
// and sends the request once more with it. The reply's body comes back as bytes, or a
// failure with its kind (platform::failureOf): a 401 that renewal did not cure is
// Unauthorised, a request stopped by the cancel token is Cancelled.
//
// A failure's sentence is written here, for the person who reads it: what failed and what
// to do ("Google Drive no longer accepts this sign-in: sign in again"). The technical text
// (the status, the client's message, a parser's reason) is kept apart as detail() for the
// callers' traces, and never shown.
//
// No locks: one thread uses an instance at a time; only the cancel token is shared.
class DriveTransport {
public:
    // A new access token, or a null or empty text when none can be had.
    using TokenRenewer = std::function<QString()>;

    explicit DriveTransport(QString accessToken);

    const QString& accessToken() const { return _accessToken; }
    void setTokenRenewer(TokenRenewer renewer) { _renewer = std::move(renewer); }
    // Cancelling it (from any thread) ends the request in flight at once and every later one
    // before it is sent.
    void setCancelToken(std::shared_ptr<platform::HttpCancelToken> token) { _cancelToken = std::move(token); }
    bool cancelled() const;

    platform::Outcome<QByteArray> send(const DriveRequest& request);

    // The reply read by parse (bytes to a value); an answer parse refuses by throwing is
    // Damaged, its reason kept as the detail.
    template <typename Parse>
    auto parse(const QByteArray& body, Parse&& read) -> platform::Outcome<std::invoke_result_t<Parse, const QByteArray&>>
    {
        try {
            return std::forward<Parse>(read)(body);
        } catch (const std::exception& e) {
            return unreadable(e);
        }
    }

    // The failure of an answer that arrived but cannot be used.
    platform::Failure unreadable(const std::exception& e);
    // The failure of a request that could not be sent or was answered with an error.
    platform::Failure failed(const platform::HttpResponse& response, DriveReply reply = DriveReply::Answer);
    // The technical text of the last failure this transport gave, for a trace.
    const QString& detail() const { return _detail; }
    // Whether the last failure this transport gave was of the connection itself: none could
    // be made, none answered in time, or one broke off before its answer was whole.
    bool connectionFailed() const;
    // Whether the last failure this transport gave was an answer over its kind's bound.
    bool answerTooLarge() const;
    // Whether the failure (the last this transport gave) may well not happen on another try:
    // the connection failed, or Drive was failing, busy or asked to wait (5xx, 408, 429).
    bool mayWorkLater(const platform::Failure& failure) const
    {
        return failure.kind == platform::FailureKind::Transport || connectionFailed();
    }

    // The sentence a person reads for a failed exchange with Drive.
    static QString sentenceFor(const platform::HttpResponse& response, DriveReply reply = DriveReply::Answer);
    // The largest answer of that kind accepted, in bytes (see DriveReply). A larger one
    // fails as Refused, with a sentence.
    static qint64 replyBound(DriveReply reply);

    // Whether Drive refused the credentials themselves: a 401 that renewal did not cure. A
    // 403 is Unauthorised too, but Drive answers it for one file it will not hand out or
    // for a rate limit, so it fails that file and the run goes on.
    static bool credentialsRefused(const platform::Failure& failure)
    {
        return failure.kind == platform::FailureKind::Unauthorised && failure.status != 403;
    }

private:
    QString _accessToken;
    TokenRenewer _renewer;
    std::shared_ptr<platform::HttpCancelToken> _cancelToken;
    QString _detail;
    platform::HttpErrorKind _lastError{}; // of the last failure; None when it was no exchange's
};

} // namespace tesmora
