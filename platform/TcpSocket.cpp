/*
 * Wraps a non-blocking TCP descriptor in calls that wait with poll() until a deadline and throw
 * TcpSocket::Error. Reads and writes try the system call first, through transfer(), and wait only
 * when it would block. The waits all end up in waitFor(), which watches the descriptor and the
 * cancel token together. connectTo() resolves the host, in a background job unless it is numeric,
 * and tries the addresses in turn under one deadline. Bytes received beyond a line stay in _lines,
 * which readLine() and readSome() share.
 */
#include "platform/TcpSocket.h"

#include "platform/Background.h"
#include "platform/HttpCancelToken.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Rounds down and never goes below 0, because poll() takes a negative time as no limit. The cap of
// 1 << 30 ms (about 12 days) keeps the cast within int; waitFor() loops, so a later deadline is
// still honoured.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for events on fd (and for the cancel token) until the deadline. Returns normally
// when fd is ready; throws on time-out, cancellation or a poll failure.
void waitFor(int fd, short events, Clock::time_point deadline, const HttpCancelToken* cancel, const char* what)
{
    for (;;) {
        if (cancel && cancel->cancelled())
            throw TcpSocket::Error(TcpSocket::Failure::Cancelled, QStringLiteral("Cancelled"));
        pollfd fds[2] = {{fd, events, 0}, {cancel ? cancel->waitDescriptor() : -1, POLLIN, 0}};
        // Computed anew in each round, so repeated signals cannot stretch the wait.
        const int left = remainingMs(deadline);
        const int n = ::poll(fds, cancel ? 2 : 1, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw TcpSocket::Error(TcpSocket::Failure::Failed, systemError(errno));
        }
        // Looked at before fd: when both are ready, the cancel wins.
        if (cancel && (fds[1].revents & POLLIN))
            throw TcpSocket::Error(TcpSocket::Failure::Cancelled, QStringLiteral("Cancelled"));
        // Includes POLLERR and POLLHUP, which poll() reports unasked; the caller's next system
        // call on fd finds out what happened.
        if (fds[0].revents)
            return;
        // Time is up only after a poll with 0 ms left. A deadline already past therefore still
        // gets one look, and data that is there is not reported as a time-out.
        if (n == 0 && left == 0)
            throw TcpSocket::Error(TcpSocket::Failure::Timeout, QString::fromLatin1(what));
    }
}

// A name lookup in the background (the system's lookup cannot be interrupted), so that the
// caller can stop waiting for it on a time-out or a cancel. An abandoned lookup finishes
// alone and frees its result; the application's exit waits for it like for any job.
struct Lookup {
    // Guards the outcome, which the background job writes and resolve() reads.
    std::mutex mutex;
    bool finished = false;
    bool abandoned = false;
    int status = 0;
    addrinfo* result = nullptr;
    // An eventfd rather than a condition variable, so that waitFor() can poll it together with the
    // cancel token.
    int doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    // Runs when the last of the two holders, the job or resolve(), lets go. result is still set
    // only if nobody took it.
    ~Lookup()
    {
        if (result)
            ::freeaddrinfo(result);
        if (doneFd >= 0)
            ::close(doneFd);
    }
};

// Frees the list on every way out of connectTo(), including a throw.
struct AddressList {
    addrinfo* list = nullptr;
    ~AddressList()
    {
        if (list)
            ::freeaddrinfo(list);
    }
};

addrinfo hintsFor(int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With type and protocol fixed, the lookup gives one entry per address instead of one per
    // socket type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags;
    return hints;
}

addrinfo* resolve(const QByteArray& host, quint16 port, Clock::time_point deadline, const HttpCancelToken* cancel)
{
    const QByteArray service = QByteArray::number(port);
    addrinfo* result = nullptr;
    // Numeric addresses need no lookup and no thread.
    const addrinfo numeric = hintsFor(AI_NUMERICHOST | AI_NUMERICSERV);
    // Any failure here just means going on to the full lookup, which reports its own error.
    if (::getaddrinfo(host.constData(), service.constData(), &numeric, &result) == 0)
        return result;

    auto lookup = std::make_shared<Lookup>();
    if (lookup->doneFd < 0)
        throw TcpSocket::Error(TcpSocket::Failure::Failed, systemError(errno));
    // Captures copies and a shared pointer, because resolve() may have thrown and returned long
    // before the job ends.
    startInBackground([lookup, host, service](const CancelToken&) {
        const addrinfo hints = hintsFor(AI_NUMERICSERV);
        addrinfo* found = nullptr;
        const int status = ::getaddrinfo(host.constData(), service.constData(), &hints, &found);
        std::lock_guard lock(lookup->mutex);
        lookup->status = status;
        lookup->result = found;
        lookup->finished = true;
        // Written last: once doneFd is readable, status and result are in place.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(lookup->doneFd, &one, sizeof one);
    });

    try {
        waitFor(lookup->doneFd, POLLIN, deadline, cancel, "Timed out resolving the host name");
    } catch (...) {
        std::lock_guard lock(lookup->mutex);
        lookup->abandoned = true;
        throw;
    }
    std::lock_guard lock(lookup->mutex);
    if (lookup->status != 0)
        throw TcpSocket::Error(TcpSocket::Failure::Failed,
                               QStringLiteral("Cannot resolve the host name: ") +
                                   QString::fromLocal8Bit(::gai_strerror(lookup->status)));
    // Leaves null behind, so ~Lookup() does not free the list that now belongs to the caller.
    return std::exchange(lookup->result, nullptr);
}

} // namespace

TcpSocket::Error::Error(Failure failure, const QString& message)
    : std::runtime_error(message.toStdString()), _failure(failure)
{
}

std::unique_ptr<TcpSocket> TcpSocket::connectTo(const QByteArray& host, quint16 port, int timeoutMs,
                                                const HttpCancelToken* cancel)
{
    // Shared by the lookup and all attempts: with 5000 ms, a lookup of 2000 ms leaves 3000 ms for
    // connecting.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    AddressList addresses;
    addresses.list = resolve(host, port, deadline, cancel);
    QString lastError = QStringLiteral("no address");
    for (addrinfo* a = addresses.list; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = systemError(errno);
            continue;
        }
        // Owns fd from here on, so trying the next address or throwing closes it.
        auto socket = std::make_unique<TcpSocket>(fd, cancel);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            return socket;
        // EINPROGRESS is the normal answer of a non-blocking connect; anything else rules this
        // address out.
        if (errno != EINPROGRESS) {
            lastError = systemError(errno);
            continue;
        }
        // A time-out or cancel leaves the loop as well: the deadline is common, so no time would
        // remain for another address.
        waitFor(fd, POLLOUT, deadline, cancel, "Timed out connecting");
        // Writable only means that the attempt has ended; SO_ERROR tells how, with 0 for
        // connected.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return socket;
        lastError = systemError(error ? error : errno);
    }
    throw Error(Failure::Failed, QStringLiteral("Cannot connect: ") + lastError);
}

TcpSocket::TcpSocket(int descriptor, const HttpCancelToken* cancel) : _fd(descriptor), _cancel(cancel)
{
    // The descriptor may come in blocking mode, but transfer() needs EAGAIN to know when to wait.
    const int flags = ::fcntl(_fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(_fd, F_SETFL, flags | O_NONBLOCK);
    // Small writes go out at once instead of being held back until earlier data is acknowledged.
    const int on = 1;
    ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TcpSocket::~TcpSocket()
{
    if (_fd >= 0)
        ::close(_fd);
}

void TcpSocket::wait(short events, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const char* what = events == POLLOUT ? "Timed out sending" : "Timed out waiting for the peer";
    for (;;) {
        // A window of the rate required that ends first is judged when it ends, also when
        // nothing moves at all (a peer that takes no more, or sends no more).
        if (!_rate.since || *_rate.since + _rate.window >= deadline) {
            waitFor(_fd, events, deadline, _cancel, what);
            return;
        }
        // With timeoutMs 30000 and a 10000 ms window begun 4 s ago, the first wait lasts 6 s. If
        // enough had moved before, a new window starts; when nothing moves in it either, its count
        // is 0 and it fails at 16 s, well before the time-out.
        try {
            waitFor(_fd, events, *_rate.since + _rate.window, _cancel, what);
            return;
        } catch (const Error& e) {
            // A Timeout here is only the end of the window, not of the caller's time; other
            // failures pass through.
            if (e.failure() != Failure::Timeout)
                throw;
        }
        nextWindow(Clock::now());
    }
}

void TcpSocket::nextWindow(std::chrono::steady_clock::time_point now)
{
    if (_rate.moved < _rate.leastBytes)
        throw Error(Failure::TooSlow, QStringLiteral("%1 bytes in %2 s, fewer than the %3 required")
                                          .arg(_rate.moved)
                                          .arg(double(_rate.window.count()) / 1000.0)
                                          .arg(_rate.leastBytes));
    // Starts at now, not at the end of the old window, so a long pause between calls does not
    // count as several empty windows.
    _rate.since = now;
    _rate.moved = 0;
}

void TcpSocket::waitReadable(int timeoutMs)
{
    wait(POLLIN, timeoutMs);
}

void TcpSocket::waitWritable(int timeoutMs)
{
    wait(POLLOUT, timeoutMs);
}

template <typename Call>
qsizetype TcpSocket::transfer(Call call)
{
    ssize_t n;
    for (;;) {
        n = call();
        if (n >= 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -1;
        throw Error(Failure::Failed, systemError(errno));
    }
    // The end of the stream (0) neither opens a window nor counts in one.
    if (n > 0 && _rate.leastBytes > 0) {
        const auto now = Clock::now();
        if (!_rate.since)
            _rate.since = now;
        else if (now - *_rate.since >= _rate.window)
            nextWindow(now);
        // Added after the old window was judged, so bytes that come at or after its end count for
        // the new one.
        _rate.moved += n;
    }
    return n;
}

qsizetype TcpSocket::tryRead(char* buffer, qsizetype size)
{
    return transfer([&] { return ::recv(_fd, buffer, static_cast<size_t>(size), 0); });
}

qsizetype TcpSocket::tryWrite(const char* data, qsizetype size)
{
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by default
    // ends the process; now it is an ordinary error.
    return transfer([&] { return ::send(_fd, data, static_cast<size_t>(size), MSG_NOSIGNAL); });
}

void TcpSocket::requireRate(qint64 leastBytes, int windowMs)
{
    // No start time yet: transfer() sets it with the first bytes moved.
    _rate = Rate{leastBytes, std::chrono::milliseconds(windowMs), std::nullopt, 0};
}

qsizetype TcpSocket::readSome(char* buffer, qsizetype size, int timeoutMs)
{
    // These came before anything still in the socket, so they must go out first to keep the order.
    if (!_lines.pending().isEmpty()) {
        // Bytes that arrived after a line someone read.
        const QByteArray bytes = _lines.takePending(size);
        std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
        return bytes.size();
    }
    for (;;) {
        const qsizetype n = tryRead(buffer, size);
        if (n >= 0)
            return n;
        waitReadable(timeoutMs);
    }
}

void TcpSocket::writeAll(const char* data, qsizetype size, int timeoutMs)
{
    while (size > 0) {
        const qsizetype n = tryWrite(data, size);
        if (n < 0) {
            // timeoutMs applies to each wait, not to the whole write; requireRate() is what bounds
            // a peer that takes a few bytes at a time.
            waitWritable(timeoutMs);
            continue;
        }
        data += n;
        size -= n;
    }
}

QByteArray TcpSocket::readLine(qsizetype maxBytes, int timeoutMs)
{
    // One deadline for the whole line, so a peer that sends single bytes cannot renew it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    _lines.setLimit(maxBytes);
    char chunk[4096];
    for (;;) {
        // Asked before reading: a line already buffered by an earlier chunk is returned without
        // touching the socket.
        switch (_lines.state()) {
        case TcpLineReader::State::Line:
            return *_lines.takeLine();
        case TcpLineReader::State::TooLong:
            throw Error(Failure::TooLong, QStringLiteral("The line is too long"));
        case TcpLineReader::State::NeedMore:
            break;
        }
        const qsizetype n = tryRead(chunk, sizeof chunk);
        if (n == 0)
            throw Error(Failure::Closed, QStringLiteral("The peer closed the connection"));
        if (n > 0)
            _lines.feed(chunk, n);
        else
            waitFor(_fd, POLLIN, deadline, _cancel, "Timed out waiting for a line");
    }
}

void TcpSocket::shutdown()
{
    ::shutdown(_fd, SHUT_RDWR);
}

void TcpSocket::finishSending()
{
    ::shutdown(_fd, SHUT_WR);
}

void TcpSocket::finishAndDrain(int timeoutMs)
{
    finishSending();
    constexpr qsizetype kLimit = 64 * 1024;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    qsizetype drained = 0;
    try {
        // Checked before each read, so the total can pass the limit by less than one buffer.
        while (drained < kLimit) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            // Passes only the time that is left, so a peer that keeps sending cannot extend the
            // drain.
            const qsizetype n = readSome(buffer, sizeof buffer, int(left.count()));
            if (n <= 0)
                break;
            drained += n;
        }
    } catch (const Error&) {
        // Time-out, reset or cancel: nothing more to wait for.
    }
    ::shutdown(_fd, SHUT_RD);
}

} // namespace platform
