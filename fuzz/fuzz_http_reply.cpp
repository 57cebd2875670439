// The HTTP reply parser on arbitrary bytes: status line, headers, chunked decoding and
// limits. The first byte chooses how the rest is cut into pieces and whether a body is
// expected; the parse fed in pieces must agree with the parse fed whole.
#include "platform/HttpReplyParser.h"

#include <cstdint>
#include <cstdlib>

using platform::HttpReplyParser;

namespace {

struct Result {
    bool done;
    HttpReplyParser::Failure failure;
    int status;
    QByteArray body;
};

Result run(const char* data, qsizetype size, qsizetype step, qint64 maxBody, bool expectBody)
{
    HttpReplyParser parser(maxBody, expectBody);
    for (qsizetype i = 0; i < size; i += step)
        if (!parser.feed(data + i, std::min(step, size - i)))
            break;
    parser.finish();
    if (parser.body().size() > maxBody)
        std::abort();
    if (parser.done() && parser.bodyBytes() != parser.body().size())
        std::abort();
    if (parser.done() && parser.failure() != HttpReplyParser::Failure::None)
        std::abort();
    return {parser.done(), parser.failure(), parser.status(), parser.body()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    const qint64 maxBody = (control & 0x80) ? 64 : 1 << 20;
    const bool expectBody = !(control & 0x40);
    const qsizetype step = (control & 0x3f) + 1;

    const Result whole = run(bytes, length, std::max<qsizetype>(length, 1), maxBody, expectBody);
    const Result pieces = run(bytes, length, step, maxBody, expectBody);
    if (whole.done != pieces.done || whole.failure != pieces.failure || whole.status != pieces.status ||
        whole.body != pieces.body)
        std::abort();
    return 0;
}
