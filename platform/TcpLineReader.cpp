/*
 * Gathers incoming bytes in one buffer and derives the state from it at each call, so feed(),
 * takeLine() and takePending() can be mixed freely.
 */
#include "platform/TcpLineReader.h"

namespace platform {

TcpLineReader::State TcpLineReader::feed(const char* data, qsizetype size)
{
    _buffer.append(data, size);
    return state();
}

TcpLineReader::State TcpLineReader::state() const
{
    const qsizetype newline = _buffer.indexOf('\n');
    if (newline < 0)
        return _buffer.size() > _maxBytes ? State::TooLong : State::NeedMore;
    const qsizetype length = newline > 0 && _buffer[newline - 1] == '\r' ? newline - 1 : newline;
    // With a limit of 3, "abc\r\n" has newline = 4 and length = 3, so it passes.
    return length > _maxBytes ? State::TooLong : State::Line;
}

std::optional<QByteArray> TcpLineReader::takeLine()
{
    // A line over the limit stays buffered.
    if (state() != State::Line)
        return std::nullopt;
    const qsizetype newline = _buffer.indexOf('\n');
    QByteArray line = _buffer.left(newline);
    if (line.endsWith('\r'))
        line.chop(1);
    _buffer.remove(0, newline + 1);
    return line;
}

QByteArray TcpLineReader::takePending(qsizetype maxBytes)
{
    QByteArray taken = _buffer.left(maxBytes);
    _buffer.remove(0, taken.size());
    return taken;
}

} // namespace platform
