#include "platform/HttpUrl.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string_view>

using platform::HttpUrl;

TEST(HttpUrl, SplitsAddressesForTheRequestLine)
{
    struct Case {
        const char* url;
        bool https;
        const char* host;
        int port;
        const char* target;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"http://example.com", false, "example.com", 80, "/", "example.com"},
        {"HTTPS://Example.COM/Path?q=1", true, "example.com", 443, "/Path?q=1", "example.com"},
        {"https://localhost:8443/a/b?x=1&y=%2F#frag", true, "localhost", 8443, "/a/b?x=1&y=%2F", "localhost:8443"},
        {"http://127.0.0.1:8080?code=4/abc", false, "127.0.0.1", 8080, "/?code=4/abc", "127.0.0.1:8080"},
        {"http://[::1]:9000/x", false, "::1", 9000, "/x", "[::1]:9000"},
        {"https://[2001:db8::1]/", true, "2001:db8::1", 443, "/", "[2001:db8::1]"},
        // Characters that may not stand bare are escaped; valid escapes stay.
        {"http://h/a b/ü?q=a b&r=\"<>\"", false, "h", 80, "/a%20b/%C3%BC?q=a%20b&r=%22%3C%3E%22", "h"},
        {"http://h/%zz%4", false, "h", 80, "/%25zz%254", "h"},
        {"http://h/a\r\nX-Injected: 1", false, "h", 80, "/a%0D%0AX-Injected:%201", "h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto url = HttpUrl::parse(QString::fromUtf8(c.url));
        ASSERT_TRUE(url);
        EXPECT_EQ(url->isHttps(), c.https);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->target(), c.target);
        EXPECT_EQ(url->hostHeader(), c.hostHeader);
    }
}

TEST(HttpUrl, RefusesWhatIsNotAnHttpAddress)
{
    for (const char* bad : {"", "example.com", "ftp://example.com/", "file:///etc/passwd", "http://", "http:///x",
                            "http://user:pass@example.com/", "http://example.com:0/", "http://example.com:65536/",
                            "http://example.com:80x/", "http://[::1/", "http://[nonsense]/", "http://exa mple.com/",
                            "http://ex\xc3\xa4mple.com/", "http://-bad.com/"}) {
        EXPECT_FALSE(HttpUrl::parse(QString::fromUtf8(bad))) << bad;
    }
}

// A bracketed host holds an IPv6 address and nothing else: the address check once read up
// to a NUL while the bytes after it stayed in the host, and so reached the Host header.
TEST(HttpUrl, BracketsHoldOnlyAnAddress)
{
    using namespace std::string_view_literals;
    for (const std::string_view bad :
         {"http://[::1\0\r\nX-Injected: yes\r\nX-Pad: ]:8080/x.jpg"sv, "http://[::1\0\0\0\n]:80/\x88"sv,
          "http://[::1\0]/"sv, "http://[::1\r\n]/"sv, "http://[::1 ]/"sv, "http://[ ::1]/"sv,
          "http://[::1%25lo]/"sv, "http://[::1%lo]/"sv, "http://[fe80::1\teth0]/"sv, "http://[v1.x]/"sv,
          "http://[]/"sv, "http://[::1]x/"sv}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        EXPECT_FALSE(HttpUrl::parse(QString::fromUtf8(bad.data(), qsizetype(bad.size()))));
    }
    // What stays accepted: hexadecimal digits, ":" and "." (an embedded IPv4 address).
    for (const char* good : {"http://[::FFFF:127.0.0.1]:8080/", "http://[2001:DB8::a:b]/", "http://[::]/"}) {
        SCOPED_TRACE(good);
        const auto url = HttpUrl::parse(QString::fromUtf8(good));
        ASSERT_TRUE(url);
        for (const char c : url->host())
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.') << int(c);
    }
}

TEST(HttpUrl, AuthorityNamesNoPathOrQuery)
{
    const auto url = HttpUrl::parse(QStringLiteral("https://api.example.com/v1/x?token=secret"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->authority(), QStringLiteral("api.example.com:443"));
}
