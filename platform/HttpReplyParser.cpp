/*
 * Turns the bytes of a reply into status, headers and body with a state machine that can stop and
 * resume at any byte. feed() passes line states to takeLine() and handleLine(), whose parse steps
 * choose the next state, and body states to takeBody(). startBody() decides the framing once the
 * blank line after the headers arrives. A reader may also write into the body through bodySpace()
 * and bodyWritten(), which move the same counters as takeBody(). Done and Failed are final, and
 * finish() has to be called when the peer closes, since a body without a length or chunks ends
 * only there.
 */
#include "platform/HttpReplyParser.h"

#include <QList>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <utility>

namespace platform {
namespace {

constexpr qsizetype kMaxChunkLine = 1024;

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also matches the terminating NUL of the set, so a NUL byte has to be ruled out
    // separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

QByteArray trimmedSpaces(const QByteArray& value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && (value[begin] == ' ' || value[begin] == '\t'))
        ++begin;
    while (end > begin && (value[end - 1] == ' ' || value[end - 1] == '\t'))
        --end;
    return value.mid(begin, end - begin);
}

// Digits only, at most 18 of them, so the value fits in a qint64.
qint64 parseLength(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Large bodies are written once, front to back, into fresh memory: huge pages save most
// of the page faults that would otherwise cost more than the copy itself.
void adviseHugePages(QByteArray& buffer)
{
    constexpr std::uintptr_t kHuge = 2 << 20;
    if (buffer.size() < qsizetype(4 * kHuge))
        return;
    // The start is rounded up and the end down, so the advice covers only whole 2 MiB pages inside
    // the buffer. An 8 MiB buffer that starts 1 MiB past a boundary gets 6 MiB advised.
    const auto begin = (reinterpret_cast<std::uintptr_t>(buffer.data()) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer.data()) + buffer.size()) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

HttpReplyParser::HttpReplyParser(qint64 maxBodyBytes, bool expectBody)
    : _maxBody(maxBodyBytes), _expectBody(expectBody)
{
}

QByteArray HttpReplyParser::header(const QByteArray& name) const
{
    for (const HttpHeader& h : _headers)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0)
            return h.value;
    return {};
}

// Returns false so that a parse step can record the failure and leave in one statement.
bool HttpReplyParser::fail(Failure failure, QString message)
{
    _state = State::Failed;
    _failure = failure;
    _error = std::move(message);
    _body = QByteArray(); // a refused reply's partial body is worth nothing; free it now
    return false;
}

bool HttpReplyParser::feed(const char* data, qsizetype size)
{
    // Every pass must use at least one byte or end the loop. The body states keep to this because
    // they are entered only with _remaining above zero or, for UntilClose, take everything
    // offered.
    while (size > 0) {
        qsizetype used = 0;
        switch (_state) {
        case State::Done:
            return true;
        case State::Failed:
            return false;
        case State::Length:
        case State::ChunkData:
        case State::UntilClose:
            used = takeBody(data, size);
            break;
        default: {
            const bool inHeader = _state == State::StatusLine || _state == State::Headers || _state == State::Trailers;
            // A line may arrive over several calls. _headerBytes already counts the earlier parts
            // of a header line, while a chunk line is measured by what _line holds. The header cap
            // is one budget for status line, headers and trailers together.
            const qsizetype limit = inHeader ? kMaxHeaderBytes - _headerBytes : kMaxChunkLine - _line.size();
            bool complete = false;
            used = takeLine(data, size, limit, complete);
            if (_state == State::Failed)
                return false;
            if (inHeader)
                _headerBytes += used;
            if (complete && !handleLine())
                return false;
        }
        }
        data += used;
        size -= used;
    }
    return _state != State::Failed;
}

bool HttpReplyParser::finish()
{
    switch (_state) {
    case State::UntilClose:
        _state = State::Done;
        break;
    case State::Done:
    case State::Failed:
        break;
    case State::StatusLine:
        // With no byte of a status line collected, the message says that there was no reply at all
        // rather than a cut one.
        if (_line.isEmpty() && _headers.empty() && _status == 0)
            return fail(Failure::Malformed, QStringLiteral("The server closed the connection without a reply"));
        [[fallthrough]];
    default:
        return fail(Failure::Malformed, QStringLiteral("The server closed the connection before the reply was complete"));
    }
    return done();
}

qsizetype HttpReplyParser::takeLine(const char* data, qsizetype size, qsizetype limit, bool& complete)
{
    const void* newline = std::memchr(data, '\n', static_cast<size_t>(size));
    const qsizetype used = newline ? static_cast<const char*>(newline) - data + 1 : size;
    // Checked before the append, so _line cannot grow past the limit even when no line feed ever
    // comes.
    if (used > limit) {
        fail(Failure::TooLarge, _state == State::ChunkSize ? QStringLiteral("Malformed chunk size line")
                                                           : QStringLiteral("The reply headers are too large"));
        return used;
    }
    _line.append(data, newline ? used - 1 : used);
    complete = newline != nullptr;
    // Looks at the collected line, not at data: the carriage return may have come with an earlier
    // call and the line feed alone with this one. A bare line feed ends a line too.
    if (complete && _line.endsWith('\r'))
        _line.chop(1);
    return used;
}

bool HttpReplyParser::handleLine()
{
    QByteArray line;
    // Leaves _line empty for the next line before any parse step changes the state.
    line.swap(_line);
    switch (_state) {
    case State::StatusLine:
        return parseStatusLine(line);
    case State::Headers:
        return line.isEmpty() ? startBody() : parseHeaderLine(line);
    case State::ChunkSize:
        return parseChunkSize(line);
    case State::ChunkEnd:
        if (!line.isEmpty())
            return fail(Failure::Malformed, QStringLiteral("Malformed chunk: no line end after its data"));
        _state = State::ChunkSize;
        return true;
    case State::Trailers:
        if (line.isEmpty())
            _state = State::Done;
        return true;
    default:
        return true;
    }
}

bool HttpReplyParser::parseStatusLine(const QByteArray& line)
{
    // "HTTP/1.1 200 OK": version, a space, three digits, then a space and a reason or nothing.
    if (line.size() < 12 || !(line.startsWith("HTTP/1.1 ") || line.startsWith("HTTP/1.0 ")))
        return fail(Failure::Malformed, QStringLiteral("Malformed status line"));
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9')
            return fail(Failure::Malformed, QStringLiteral("Malformed status line"));
        status = status * 10 + (c - '0');
    }
    if (status < 100 || (line.size() > 12 && line[12] != ' '))
        return fail(Failure::Malformed, QStringLiteral("Malformed status line"));
    _status = status;
    _reason = line.size() > 13 ? line.mid(13) : QByteArray();
    _headers.clear();
    _state = State::Headers;
    return true;
}

bool HttpReplyParser::parseHeaderLine(const QByteArray& line)
{
    // front() needs a non-empty line; handleLine() sends the empty one to startBody() instead.
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded continuation: part of the previous header's value.
        if (_headers.empty())
            return fail(Failure::Malformed, QStringLiteral("Malformed header line"));
        _headers.back().value += ' ' + trimmedSpaces(line);
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return fail(Failure::Malformed, QStringLiteral("Malformed header line"));
    // A blank is no token character, so "Name : x" is refused here, not trimmed.
    for (qsizetype i = 0; i < colon; ++i)
        if (!isTokenChar(line[i]))
            return fail(Failure::Malformed, QStringLiteral("Malformed header name"));
    _headers.push_back({line.left(colon), trimmedSpaces(line.mid(colon + 1))});
    return true;
}

bool HttpReplyParser::startBody()
{
    if (_status < 200 && _status != 101) {
        // An interim reply (100 Continue, 103 Early Hints): the real one follows.
        _state = State::StatusLine;
        // _headerBytes is left as it is, so an endless run of interim replies runs into the header
        // cap.
        _status = 0;
        _headers.clear();
        return true;
    }
    // Of the statuses below 200 only 101 gets this far. These replies have no body, whatever
    // length their headers announce.
    if (!_expectBody || _status < 200 || _status == 204 || _status == 304) {
        _state = State::Done;
        return true;
    }
    // Settled once per reply: an error page stays in _body even when a sink is set.
    _sinking = _sink && _status >= 200 && _status <= 399;
    bool haveEncoding = false;
    bool chunked = false;
    qint64 length = -1;
    for (const HttpHeader& h : _headers) {
        if (h.name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            haveEncoding = true;
            // Only the last coding frames the body.
            const QList<QByteArray> codings = h.value.split(',');
            // "gzip, chunked" is read as chunks, "chunked, gzip" up to the close. With several
            // such headers the last one decides.
            chunked = trimmedSpaces(codings.back()).compare("chunked", Qt::CaseInsensitive) == 0;
        } else if (h.name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            for (const QByteArray& part : h.value.split(',')) {
                const qint64 value = parseLength(trimmedSpaces(part));
                // Repeated lengths must agree, within one header or across several: "5, 5" counts
                // as 5, "5, 6" is refused.
                if (value < 0 || (length >= 0 && value != length))
                    return fail(Failure::Malformed, QStringLiteral("Malformed Content-Length"));
                length = value;
            }
        }
    }
    // A transfer coding overrides Content-Length, and contentLength() stays at -1.
    if (haveEncoding) {
        _state = chunked ? State::ChunkSize : State::UntilClose;
        return true;
    }
    if (length < 0) {
        _state = State::UntilClose;
        return true;
    }
    // Has to come before the resize below, or the peer's number alone could make the program
    // allocate any amount.
    if (length > _maxBody)
        return fail(Failure::TooLarge, QStringLiteral("The reply is larger than the limit of %1 bytes").arg(_maxBody));
    _contentLength = length;
    _remaining = length;
    if (!_sinking) {
        // Sized up front (uninitialised) and filled in place: no growth, no second copy.
        _body.resize(length);
        adviseHugePages(_body);
    }
    // An empty body is done at once: in Length with nothing due, takeBody() would use 0 bytes and
    // feed() would loop forever.
    _state = length == 0 ? State::Done : State::Length;
    return true;
}

bool HttpReplyParser::parseChunkSize(const QByteArray& line)
{
    qint64 size = 0;
    qsizetype digits = 0;
    for (char c : line) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ';' || c == ' ' || c == '\t')
            break; // chunk extensions are ignored
        else
            return fail(Failure::Malformed, QStringLiteral("Malformed chunk size line"));
        // Fifteen hex digits stay below 2^60 and fit a qint64. Leading zeros count as digits too.
        // "1a;x=y" gives 1 * 16 + 10 = 26.
        if (++digits > 15)
            return fail(Failure::Malformed, QStringLiteral("Malformed chunk size line"));
        size = size * 16 + v;
    }
    if (digits == 0)
        return fail(Failure::Malformed, QStringLiteral("Malformed chunk size line"));
    if (size == 0) {
        _state = State::Trailers;
        return true;
    }
    // Refuses the whole chunk on its announced size, before any of its data is stored or passed
    // on.
    if (_bodyBytes + size > _maxBody)
        return fail(Failure::TooLarge, QStringLiteral("The reply is larger than the limit of %1 bytes").arg(_maxBody));
    _remaining = size;
    _state = State::ChunkData;
    return true;
}

qsizetype HttpReplyParser::takeBody(const char* data, qsizetype size)
{
    qsizetype used = size;
    // Bytes past the chunk or the announced length stay with feed(). With 10 due and 50 offered,
    // 10 are used and the other 40 are handled in the next state.
    if (_state != State::UntilClose)
        used = static_cast<qsizetype>(std::min<qint64>(size, _remaining));
    // For a body that runs to the close this is the only check of the cap, as no size was
    // announced.
    if (_bodyBytes + used > _maxBody) {
        fail(Failure::TooLarge, QStringLiteral("The reply is larger than the limit of %1 bytes").arg(_maxBody));
        return used;
    }
    if (_sinking) {
        if (!_sink(data, used)) {
            fail(Failure::SinkRefused, QStringLiteral("The receiver of the body stopped the reply"));
            return used;
        }
    } else if (_state == State::Length) {
        std::memcpy(_body.data() + _bodyBytes, data, static_cast<size_t>(used));
    } else {
        _body.append(data, used);
    }
    // In Length this count is also the offset of the next write into _body, so it moves only after
    // the bytes are stored or the sink has accepted them.
    _bodyBytes += used;
    if (_state != State::UntilClose) {
        _remaining -= used;
        if (_remaining == 0)
            _state = _state == State::Length ? State::Done : State::ChunkEnd;
    }
    return used;
}

char* HttpReplyParser::bodySpace(qsizetype& size)
{
    // Only an announced length without a sink has _body sized in advance; elsewhere there is no
    // room to write into.
    if (_state != State::Length || _sinking) {
        size = 0;
        return nullptr;
    }
    size = static_cast<qsizetype>(_remaining);
    return _body.data() + _bodyBytes;
}

void HttpReplyParser::bodyWritten(qsizetype size)
{
    // A count outside what is due is ignored. The cap needs no check here, since startBody() held
    // the full length against it.
    if (_state != State::Length || size <= 0 || size > _remaining)
        return;
    _bodyBytes += size;
    _remaining -= size;
    if (_remaining == 0)
        _state = State::Done;
}

} // namespace platform
