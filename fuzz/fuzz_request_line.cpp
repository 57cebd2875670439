// The listener's line reader on arbitrary bytes: fed in pieces, every line it returns
// is within the limit, holds no line feed, and the lines plus what is pending add up
// to the input with the line ends removed.
#include "platform/TcpLineReader.h"

#include <cstdint>
#include <cstdlib>

using platform::TcpLineReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype limit = data[0] % 64 + 1;
    const qsizetype step = data[1] % 16 + 1;
    const auto* bytes = reinterpret_cast<const char*>(data + 2);
    const auto length = static_cast<qsizetype>(size - 2);

    TcpLineReader reader(limit);
    QByteArray rebuilt;
    qsizetype fedUpTo = 0;
    bool refused = false;
    for (qsizetype i = 0; i < length && !refused; i += step) {
        const qsizetype n = std::min(step, length - i);
        reader.feed(bytes + i, n);
        fedUpTo = i + n;
        for (;;) {
            const TcpLineReader::State state = reader.state();
            if (state == TcpLineReader::State::TooLong) {
                refused = true;
                break;
            }
            const auto line = reader.takeLine();
            if (!line)
                break;
            if (line->size() > limit || line->contains('\n'))
                std::abort();
            rebuilt += *line;
            rebuilt += '\n';
        }
    }
    if (refused)
        return 0;
    // Every taken line ended in "\n" (maybe "\r\n"); normalise the input the same way.
    QByteArray expected = QByteArray(bytes, fedUpTo);
    expected.chop(reader.pending().size());
    expected.replace("\r\n", "\n");
    if (rebuilt != expected)
        std::abort();
    return 0;
}
