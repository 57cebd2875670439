/*
 * Sends authorised requests to Drive and turns what goes wrong into a Failure with a readable
 * sentence. send() builds a fresh HTTP request for each attempt, bounds its reply by the kind of
 * answer expected, and returns the body on success. A failed response goes through failed(), which
 * records the technical detail and the error kind before sentenceFor() words the failure. Those
 * two records are state that connectionFailed(), answerTooLarge() and detail() read afterwards, so
 * callers must ask before the next request changes them.
 */
#include "scripts/drive/DriveTransport.h"

#include "platform/HttpCancelToken.h"
#include "platform/HttpRequest.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/drive/RemoteManifest.h"
#include "scripts/utils/AlertManager.h"

#include "kit/store/SharedObject.h"

#include <algorithm>

namespace tesmora {
namespace {

// The largest file the program writes into the storage folder.
constexpr qint64 LARGEST_OWN_FILE =
    std::max({CollectionReader::MAX_FILE_BYTES, AlertManager::MAX_FILE_BYTES, kit::SharedObject::MAX_FILE_BYTES});

} // namespace

DriveTransport::DriveTransport(QString accessToken) : _accessToken(std::move(accessToken))
{
    // The member is registered, not the parameter, which has already been moved from.
    platform::registerSecret(_accessToken);
}

bool DriveTransport::cancelled() const
{
    // Without a cancel token nothing can cancel the transport, and this stays false.
    return _cancelToken && _cancelToken->cancelled();
}

bool DriveTransport::connectionFailed() const
{
    using platform::HttpErrorKind;
    // TlsVerification is left out on purpose of this list, as are TooLarge and HttpStatus: in
    // those cases the connection did not simply fail or break off.
    return _lastError == HttpErrorKind::Network || _lastError == HttpErrorKind::Timeout ||
           _lastError == HttpErrorKind::TooSlow || _lastError == HttpErrorKind::Tls ||
           _lastError == HttpErrorKind::Protocol;
}

bool DriveTransport::answerTooLarge() const
{
    return _lastError == platform::HttpErrorKind::TooLarge;
}

platform::Failure DriveTransport::unreadable(const std::exception& e)
{
    _detail = QString::fromUtf8(e.what());
    // The exchange itself succeeded, so the error kind is cleared; otherwise an earlier network
    // error could make connectionFailed() true for an answer that merely could not be parsed.
    _lastError = platform::HttpErrorKind::None;
    return {platform::FailureKind::Damaged,
            QStringLiteral("Google Drive sent an answer that could not be used: try again later"), 0};
}

platform::Failure DriveTransport::failed(const platform::HttpResponse& response, DriveReply reply)
{
    platform::Failure failure = platform::failureOf(response);
    // The technical sentence from failureOf must be saved before the readable one overwrites it
    // below.
    _detail = failure.sentence;
    _lastError = response.error;
    failure.sentence = sentenceFor(response, reply);
    return failure;
}

qint64 DriveTransport::replyBound(DriveReply reply)
{
    constexpr qint64 MiB = qint64(1) << 20;
    // Content is the one kind that leaves the switch; the others return a fixed bound, such as 4 *
    // 1,048,576 = 4,194,304 bytes for a search. The setting therefore affects file contents only.
    switch (reply) {
    case DriveReply::Answer:
        return 4 * MiB; // a few hundred bytes
    case DriveReply::Search:
        return 4 * MiB; // one page of at most a thousand matches of a name: some 100 KiB
    case DriveReply::Listing:
        return 16 * MiB; // one page of at most a thousand items: some 150 KiB
    case DriveReply::Batch:
        return 16 * MiB; // a hundred parts at most, each a small answer
    case DriveReply::Manifest:
        return ManifestBounds::program().textBytes; // what a backup of the largest collection writes
    case DriveReply::Content:
        break;
    }
    // Whatever the setting says, a restore fetches every file the program writes itself: a
    // backup it could not bring back would be no backup.
    return std::max(platform::HttpRequest::settingMaxReplyBytes(), LARGEST_OWN_FILE);
}

QString DriveTransport::sentenceFor(const platform::HttpResponse& response, DriveReply reply)
{
    switch (response.error) {
    case platform::HttpErrorKind::HttpStatus:
        if (response.status == 401)
            return QStringLiteral("Google Drive no longer accepts this sign-in: sign in again");
        if (response.status == 403)
            return QStringLiteral("Google Drive refused the request: try again later, or sign in again if it keeps "
                                  "refusing");
        if (response.status == 404 || response.status == 410)
            return QStringLiteral("A file on Google Drive went away during the transfer: try again");
        if (response.status == 429)
            return QStringLiteral("Google Drive asks to wait: try again in a minute");
        // 408 is tested here together with the 5xx codes because it also passes with time.
        // Whatever status is left, 400 for example, falls to the general sentence below.
        if (response.status >= 500 || response.status == 408)
            return QStringLiteral("Google Drive is not answering properly right now: try again later");
        return QStringLiteral("Google Drive turned the request down: try again later");
    case platform::HttpErrorKind::Network:
    case platform::HttpErrorKind::Timeout:
    case platform::HttpErrorKind::Tls:
        return QStringLiteral("Google Drive could not be reached: check the connection and try again");
    case platform::HttpErrorKind::Protocol:
        return QStringLiteral("The connection to Google Drive broke off: try again");
    case platform::HttpErrorKind::TooSlow:
        return QStringLiteral("The transfer with Google Drive went too slowly, so it was stopped: check the connection "
                              "and try again");
    case platform::HttpErrorKind::TlsVerification:
        return QStringLiteral("Google Drive's identity could not be verified, so nothing was sent: check the "
                              "system's certificates");
    case platform::HttpErrorKind::TooLarge:
        // Only an oversized answer is worded by the kind of reply: for a manifest or a file's
        // content the reader can do something specific, while the other kinds share the sentence
        // after the switch.
        switch (reply) {
        case DriveReply::Manifest:
            return QStringLiteral("The list of backed-up files on Google Drive is larger than this program reads, so "
                                  "nothing was restored: a new backup replaces it");
        case DriveReply::Content:
            return QStringLiteral("A file on Google Drive is larger than this program accepts: raise the value of %1 "
                                  "to fetch it")
                .arg(platform::Settings::mention(QStringLiteral("http_max_reply_mb")));
        case DriveReply::Answer:
        case DriveReply::Search:
        case DriveReply::Listing:
        case DriveReply::Batch:
            break;
        }
        return QStringLiteral("Google Drive's answer was far larger than any it sends for this request, so it was "
                              "not read: try again later");
    case platform::HttpErrorKind::InvalidRequest:
        return QStringLiteral("The request to Google Drive could not be made: check %1")
            .arg(platform::Settings::mention(QStringLiteral("google_api_host")));
    case platform::HttpErrorKind::Cancelled:
        return platform::Failure::cancelled().sentence;
    case platform::HttpErrorKind::TrustStore:
        return response.errorMessage; // names the ca_bundle setting to mend
    case platform::HttpErrorKind::None:
        break;
    }
    return QStringLiteral("Google Drive sent an answer that could not be used: try again later");
}

// Makes at most two attempts. The first 401 may fetch a new token and go round again; any other
// failure, or a 401 on the second attempt, returns at once.
platform::Outcome<QByteArray> DriveTransport::send(const DriveRequest& request)
{
    _lastError = platform::HttpErrorKind::None;
    for (int attempt = 0;; ++attempt) {
        // Checked at the top of each attempt, so a cancelled transport sends nothing, not even the
        // repeat after a renewal.
        if (cancelled()) {
            _detail = QStringLiteral("Cancelled");
            return platform::Failure::cancelled();
        }
        platform::HttpRequest http(request.url);
        http.method = request.method;
        http.cancelToken = _cancelToken;
        http.maxReplyBytes = replyBound(request.reply);
        // Runs one step past the last header so that "Authorization" can also go at the end: with
        // two headers, authorizationAt 0 puts it first, 1 between them and 2 last. The value must
        // lie between 0 and the number of headers, or the token is not added.
        for (qsizetype i = 0; i <= qsizetype(request.headers.size()); ++i) {
            if (i == request.authorizationAt)
                http.addHeader("Authorization", "Bearer " + _accessToken.toUtf8());
            if (i < qsizetype(request.headers.size()))
                http.addHeader(request.headers[size_t(i)].first, request.headers[size_t(i)].second);
        }
        // A body that is present but empty is still set, unlike an absent one. bodyContinued goes
        // out only along with a body.
        if (request.body) {
            http.setBody(*request.body);
            http.bodyContinued = request.bodyContinued;
        }
        const platform::HttpResponse& response = http.send();
        if (response.ok())
            return response.body;
        // Built before the renewal is tried, so that when no new token comes the caller gets the
        // original 401 with its own sentence and detail.
        platform::Failure failure = failed(response, request.reply);
        if (response.status != 401 || attempt > 0 || !_renewer)
            return failure;
        QString renewed;
        try {
            // A renewer that throws leaves renewed empty and so ends like one that returned no
            // token; its reason goes to the trace only.
            renewed = _renewer();
        } catch (const std::exception& e) {
            platform::trace(QStringLiteral("Token renewal failed: ") + QString::fromUtf8(e.what()));
        }
        // A renewal cut off by the cancel token says nothing about the sign-in.
        if (cancelled()) {
            _detail = QStringLiteral("Cancelled");
            return platform::Failure::cancelled();
        }
        if (renewed.isEmpty())
            return failure;
        // Kept in the member, so later requests start with the new token too. It is registered as
        // a secret before the next attempt uses it.
        _accessToken = renewed;
        platform::registerSecret(_accessToken);
    }
}

} // namespace tesmora
