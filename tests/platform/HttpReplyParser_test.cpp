// The reply parser on bytes, without a socket: framing, interim replies, limits and
// malformed input, fed whole and a byte at a time.
#include "platform/HttpReplyParser.h"

#include <cstring>
#include <gtest/gtest.h>

using platform::HttpReplyParser;
using ParseFailure = HttpReplyParser::Failure;

namespace {

struct Parsed {
    bool done = false;
    ParseFailure failure = ParseFailure::None;
    int status = 0;
    QByteArray body;
};

// Feeds reply in pieces of step bytes (0: whole), then reports the close when asked.
Parsed parse(const QByteArray& reply, qsizetype step, bool closeAtEnd, qint64 maxBody = 1 << 20, bool expectBody = true)
{
    HttpReplyParser parser(maxBody, expectBody);
    if (step == 0) {
        parser.feed(reply);
    } else {
        for (qsizetype i = 0; i < reply.size(); i += step)
            if (!parser.feed(reply.constData() + i, std::min(step, reply.size() - i)))
                break;
    }
    if (closeAtEnd)
        parser.finish();
    return {parser.done(), parser.failure(), parser.status(), parser.body()};
}

TEST(HttpReplyParser, FramingsGiveTheSameResultWholeOrByteByByte)
{
    struct Case {
        const char* name;
        QByteArray reply;
        bool closeAtEnd;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"content-length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 200, "hello"},
        {"bytes after the body are ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", false, 200, "he"},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=x\r\nhello\r\nA\r\n, world!!!\r\n0\r\nX-T: 1\r\n\r\n",
         false, 200, "hello, world!!!"},
        {"chunked, upper-case hex and bare line feeds",
         "HTTP/1.1 200 OK\nTransfer-Encoding: gzip, Chunked\n\n1A\nabcdefghijklmnopqrstuvwxyz\n0\n\n", false, 200,
         "abcdefghijklmnopqrstuvwxyz"},
        {"read to close", "HTTP/1.0 200 OK\r\nX: y\r\n\r\nuntil the end", true, 200, "until the end"},
        {"unknown coding reads to close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nzz", true, 200, "zz"},
        {"coding wins over length", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         false, 200, "x"},
        {"interim 100 skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nk", false, 201, "k"},
        {"204 has no body", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", false, 204, ""},
        {"304 has no body", "HTTP/1.1 304 Not Modified\r\n\r\n", false, 304, ""},
        {"empty length", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, 404, ""},
        {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 1\r\n\r\nz", false, 200, "z"},
        {"repeated equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1, 1\r\nContent-Length: 1\r\n\r\nq", false, 200, "q"},
    };
    for (const Case& c : cases) {
        for (qsizetype step : {0, 1, 3}) {
            SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
            const Parsed out = parse(c.reply, step, c.closeAtEnd);
            EXPECT_TRUE(out.done);
            EXPECT_EQ(out.failure, ParseFailure::None);
            EXPECT_EQ(out.status, c.status);
            EXPECT_EQ(out.body, c.body);
        }
    }
}

TEST(HttpReplyParser, MalformedOrTruncatedRepliesFail)
{
    struct Case {
        const char* name;
        QByteArray reply;
        ParseFailure failure;
    };
    const Case cases[] = {
        {"not http", "SSH-2.0-OpenSSH\r\n\r\n", ParseFailure::Malformed},
        {"status not digits", "HTTP/1.1 2x0 OK\r\n\r\n", ParseFailure::Malformed},
        {"status below 100", "HTTP/1.1 099 Odd\r\n\r\n", ParseFailure::Malformed},
        {"header without colon", "HTTP/1.1 200 OK\r\nBroken\r\n\r\n", ParseFailure::Malformed},
        {"space in header name", "HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n", ParseFailure::Malformed},
        {"fold before any header", "HTTP/1.1 200 OK\r\n folded\r\n\r\n", ParseFailure::Malformed},
        {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", ParseFailure::Malformed},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", ParseFailure::Malformed},
        {"huge length digits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", ParseFailure::Malformed},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", ParseFailure::Malformed},
        {"chunk size overflow", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFF\r\n", ParseFailure::Malformed},
        {"chunk without line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nxy\r\n", ParseFailure::Malformed},
        {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", ParseFailure::Malformed},
        {"closed mid-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", ParseFailure::Malformed},
        {"closed in headers", "HTTP/1.1 200 OK\r\nX: y", ParseFailure::Malformed},
        {"closed before anything", "", ParseFailure::Malformed},
        {"length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n", ParseFailure::TooLarge},
        {"chunk over the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7D1\r\n", ParseFailure::TooLarge},
        {"close-delimited over the cap",
         "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(1001, 'x'), ParseFailure::TooLarge},
        {"endless header", "HTTP/1.1 200 OK\r\nX: " + QByteArray(70000, 'a'), ParseFailure::TooLarge},
        {"too many headers", "HTTP/1.1 200 OK\r\n" + QByteArray("X: 1\r\n").repeated(12000), ParseFailure::TooLarge},
        {"endless chunk size line",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + QByteArray(2000, 'e'), ParseFailure::TooLarge},
    };
    for (const Case& c : cases) {
        for (qsizetype step : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
            const Parsed out = parse(c.reply, step, true, 1000);
            EXPECT_FALSE(out.done);
            EXPECT_EQ(out.failure, c.failure);
        }
    }
}

TEST(HttpReplyParser, HeadRepliesEndWithTheHeaders)
{
    HttpReplyParser parser(1000, false);
    EXPECT_TRUE(parser.feed(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nX-A: 1\r\nx-a:  2 \r\n\r\n")));
    EXPECT_TRUE(parser.done());
    EXPECT_EQ(parser.header("X-A"), "1");
    ASSERT_EQ(parser.headers().size(), 3u);
    EXPECT_EQ(parser.headers()[2].value, "2") << "values are trimmed";
}

TEST(HttpReplyParser, FoldedHeaderContinuesTheValue)
{
    HttpReplyParser parser(1000);
    parser.feed(QByteArray("HTTP/1.1 200 OK\r\nX-Long: one\r\n\t two\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_TRUE(parser.done());
    EXPECT_EQ(parser.header("x-long"), "one two");
}

TEST(HttpReplyParser, BodyOfKnownLengthCanBeWrittenInPlace)
{
    HttpReplyParser parser(1000);
    parser.feed(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab"));
    qsizetype space = 0;
    char* into = parser.bodySpace(space);
    ASSERT_NE(into, nullptr);
    ASSERT_EQ(space, 8);
    std::memcpy(into, "cdef", 4);
    parser.bodyWritten(4);
    EXPECT_FALSE(parser.done());
    parser.feed(QByteArray("ghijEXTRA"));
    EXPECT_TRUE(parser.done());
    EXPECT_EQ(parser.body(), "abcdefghij");
    EXPECT_EQ(parser.bodySpace(space), nullptr);
    EXPECT_EQ(space, 0);

    HttpReplyParser chunked(1000);
    chunked.feed(QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"));
    EXPECT_EQ(chunked.bodySpace(space), nullptr) << "only bodies of announced length are written in place";
}

} // namespace
