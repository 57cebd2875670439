#pragma once

#include "platform/HttpHeader.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>

namespace platform {

// Reads an HTTP/1.x reply from bytes as they arrive, without a socket: the status
// line, the headers and the body, framed by chunked transfer coding, Content-Length
// or the end of the connection. Interim 1xx replies are skipped. Limits keep a
// hostile peer from exhausting memory: the header section and the body each have a cap.
class HttpReplyParser {
public:
    enum class Failure { None, Malformed, TooLarge, SinkRefused };

    // Takes body bytes as they arrive instead of the parser keeping them; returns false to
    // stop the reply (it then fails with SinkRefused).
    using BodySink = std::function<bool(const char* data, qsizetype size)>;

    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

    // expectBody is false for the reply to a HEAD request (it announces a length but sends nothing).
    explicit HttpReplyParser(qint64 maxBodyBytes, bool expectBody = true);

    // Consumes the bytes. Returns false once the reply is malformed or over a limit.
    // Bytes after a complete reply are ignored.
    bool feed(const char* data, qsizetype size);
    bool feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }
    // The peer closed the connection: completes a body that runs to the close; anything
    // else not yet complete fails. Returns done().
    bool finish();

    // From now on the body of a reply whose status is 200–399 goes to sink, piece by piece,
    // and body() stays empty; the cap on the body still applies. Other replies (error
    // pages) keep their body as usual. Set it before the headers are complete.
    void setBodySink(BodySink sink) { _sink = std::move(sink); }

    bool headersComplete() const { return _state > State::Headers && _state != State::Failed; }
    bool done() const { return _state == State::Done; }
    Failure failure() const { return _failure; }
    // Why the reply was refused; names no header value and no body content.
    const QString& error() const { return _error; }

    int status() const { return _status; }
    const QByteArray& reason() const { return _reason; }
    const HttpHeaders& headers() const { return _headers; }
    // The first header of that name (case-insensitive), or a null array.
    QByteArray header(const QByteArray& name) const;
    // The announced body length, or -1 when the body is chunked or runs to the close.
    qint64 contentLength() const { return _contentLength; }
    // The body; complete once done(), emptied when the reply is refused.
    const QByteArray& body() const { return _body; }
    QByteArray takeBody() { return std::exchange(_body, {}); }
    qint64 bodyBytes() const { return _bodyBytes; }

    // For a reader that receives straight into place: while a body of announced length
    // is being read, where its next bytes go and how many are still due (else null and 0).
    // Report what was written there with bodyWritten() instead of feeding it.
    char* bodySpace(qsizetype& size);
    void bodyWritten(qsizetype size);

private:
    enum class State { StatusLine, Headers, Length, ChunkSize, ChunkData, ChunkEnd, Trailers, UntilClose, Done, Failed };

    // Line-based states collect into _line; returns the number of bytes used (at most up
    // to the next line feed) and sets complete when a line ended. Fails past limit bytes.
    qsizetype takeLine(const char* data, qsizetype size, qsizetype limit, bool& complete);
    bool handleLine();
    bool parseStatusLine(const QByteArray& line);
    bool parseHeaderLine(const QByteArray& line);
    bool startBody();
    bool parseChunkSize(const QByteArray& line);
    qsizetype takeBody(const char* data, qsizetype size);
    bool fail(Failure failure, QString message);

    State _state = State::StatusLine;
    Failure _failure = Failure::None;
    QString _error;
    qint64 _maxBody;
    bool _expectBody;
    int _status = 0;
    QByteArray _reason;
    HttpHeaders _headers;
    QByteArray _line;
    qsizetype _headerBytes = 0;
    qint64 _contentLength = -1;
    qint64 _remaining = 0; // of the current chunk or the announced length
    qint64 _bodyBytes = 0;
    QByteArray _body;
    BodySink _sink;
    bool _sinking = false; // the sink takes this reply's body
};

} // namespace platform
