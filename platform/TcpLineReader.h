#pragma once

#include <QByteArray>
#include <optional>

namespace platform {

// Cuts a byte stream into lines, without a socket: bytes go in as they arrive, a line
// comes out once its line feed is there. The line feed and a carriage return before it
// are removed; what follows the line feed waits for the next line. A line longer than
// the limit (line end not counted) is refused as soon as that many bytes came without a
// line feed, so a reader that feeds small pieces never holds much more than the limit.
class TcpLineReader {
public:
    enum class State { NeedMore, Line, TooLong };

    explicit TcpLineReader(qsizetype maxBytes = 8192) : _maxBytes(maxBytes) {}

    void setLimit(qsizetype maxBytes) { _maxBytes = maxBytes; }
    // Adds bytes; returns Line when a complete line is ready for takeLine().
    State feed(const char* data, qsizetype size);
    // State of what is buffered, without adding anything.
    State state() const;
    // The next complete line (and removes it); nullopt when none is complete.
    std::optional<QByteArray> takeLine();
    // Everything buffered that is not part of a taken line.
    const QByteArray& pending() const { return _buffer; }
    // Removes and returns up to maxBytes of what is buffered, for a reader that goes on raw.
    QByteArray takePending(qsizetype maxBytes);

private:
    qsizetype _maxBytes;
    QByteArray _buffer;
};

} // namespace platform
