/*
 * Runs the regular expression wrapper over PCRE2 through matching, offsets, match-all, replacing,
 * splitting, invalid patterns and runaway patterns. Most tests are tables whose rows go through
 * Regex on QString and then through Utf8Regex on the same text as UTF-8 bytes, so both must give
 * the same texts even though their offsets count different units. Invalid patterns fail on
 * construction; a pattern that costs too much fails when it is used. Both arrive as RegexError.
 */
#include "platform/Regex.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// One row of the matching table. The options use designated initialisers, so a row names just the
// switches it turns on.
struct MatchCase {
    const char* why;
    QString pattern;
    RegexOptions options;
    QString subject;
    QStringList groups; // expected group 0..n; empty list: no match
};

// For literals with characters beyond ASCII, which are given as UTF-8 bytes.
QString utf(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(Regex, MatchesWithGroups)
{
    const QString regOutput = QStringLiteral(
        "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\r\n"
        "    MachineGuid    REG_SZ    1b2c3d4e-aaaa-bbbb-cccc-0123456789ab\r\n\r\n");
    const MatchCase cases[] = {
        {"groups in order", QStringLiteral("(\\d+)-(\\d+)"), {}, QStringLiteral("from 10-20 on"),
         {QStringLiteral("10-20"), QStringLiteral("10"), QStringLiteral("20")}},
        {"machine identifier line", QStringLiteral("MachineGuid\\s+REG_SZ\\s+([a-fA-F0-9\\-]+)"), {}, regOutput,
         {QStringLiteral("MachineGuid    REG_SZ    1b2c3d4e-aaaa-bbbb-cccc-0123456789ab"),
          QStringLiteral("1b2c3d4e-aaaa-bbbb-cccc-0123456789ab")}},
        {"case matters by default", QStringLiteral("abc"), {}, QStringLiteral("ABC"), {}},
        {"case-insensitive ASCII", QStringLiteral("abc"), {.caseInsensitive = true}, QStringLiteral("xABCx"),
         {QStringLiteral("ABC")}},
        {"case-insensitive beyond ASCII", utf("bj(ö)rk"), {.caseInsensitive = true}, utf("BJÖRK"),
         {utf("BJÖRK"), utf("Ö")}},
        {"^ and $ at the subject's ends only", QStringLiteral("^b$"), {}, QStringLiteral("a\nb\nc"), {}},
        {"multiline ^ and $", QStringLiteral("^b$"), {.multiline = true}, QStringLiteral("a\nb\nc"),
         {QStringLiteral("b")}},
        {"a character beyond the BMP is one character", QStringLiteral("a(.)b"), {}, utf("a🎵b"),
         {utf("a🎵b"), utf("🎵")}},
        {"\\d is ASCII digits only", QStringLiteral("\\d+"), {}, utf("٣4"), {QStringLiteral("4")}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.why);
        const Regex re(c.pattern, c.options);
        const std::optional<RegexMatch> m = re.match(c.subject);
        // An empty groups list stands for "no match", so this one comparison covers both kinds of
        // row. It has to be an ASSERT because the match is dereferenced below.
        ASSERT_EQ(m.has_value(), !c.groups.isEmpty());
        if (!m)
            continue;
        for (int g = 0; g < c.groups.size(); ++g)
            EXPECT_EQ(m->captured(g), c.groups[g]) << "group " << g;
        // The same pattern over UTF-8 bytes finds the same texts.
        const std::optional<Utf8RegexMatch> m8 = Utf8Regex(c.pattern.toUtf8(), c.options).match(c.subject.toUtf8());
        ASSERT_TRUE(m8.has_value());
        for (int g = 0; g < c.groups.size(); ++g)
            EXPECT_EQ(QString::fromUtf8(m8->captured(g)), c.groups[g]) << "UTF-8 group " << g;
    }
}

TEST(Regex, UnsetGroupsAndOffsets)
{
    // At index 0 neither alternative fits "x"; at index 1 the second one takes "b", so group 1 is
    // unset and group 2 starts at 1.
    const std::optional<RegexMatch> m = Regex(QStringLiteral("(a)|(b)")).match(QStringLiteral("xb"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->groupCount(), 2);
    EXPECT_FALSE(m->hasCaptured(1)) << "the first alternative took no part";
    EXPECT_EQ(m->captured(1), QString());
    // An unset group and an empty one both give empty text; hasCaptured() or a start of -1 tells
    // them apart.
    EXPECT_EQ(m->start(1), -1);
    EXPECT_TRUE(m->hasCaptured(2));
    EXPECT_EQ(m->start(2), 1);
    EXPECT_FALSE(m->hasCaptured(3)) << "a group the pattern lacks";

    // Offsets count code units of the subject: QChars for QString, bytes for UTF-8.
    const QString subject = utf("éé(x)");
    // Two é and the bracket come before x: 1 + 1 + 1 = 3 QChars.
    EXPECT_EQ(Regex(QStringLiteral("x")).match(subject)->start(), 3);
    // As UTF-8 each é takes two bytes, so x starts at 2 + 2 + 1 = 5.
    EXPECT_EQ(Utf8Regex("x").match(subject.toUtf8())->start(), 5);

    const Regex word(QStringLiteral("\\w+"));
    // Offset 2 is the space. The search begins there and moves forward, so it finds the word at 3.
    EXPECT_EQ(word.match(QStringLiteral("ab cd"), 2)->captured(), QStringLiteral("cd")) << "search from an offset";
    // The subject has length 2, so 3 lies beyond even the end position. Offsets out of range give
    // no match and do not throw.
    EXPECT_FALSE(word.match(QStringLiteral("ab"), 3)) << "an offset past the end matches nothing";
    EXPECT_FALSE(word.match(QStringLiteral("ab"), -1));
}

TEST(Regex, MatchAllMovesOnAfterEmptyMatches)
{
    const auto texts = [](const QList<RegexMatch>& ms) {
        QStringList out;
        for (const RegexMatch& m : ms)
            out << m.captured();
        return out;
    };
    // Same answers as Perl's //g: an empty match never repeats at the same place.
    EXPECT_EQ(texts(Regex(QStringLiteral("a*")).matchAll(QStringLiteral("baaac"))),
              QStringList({"", "aaa", "", ""}));
    // The ordinary case beside the one above: no match is empty, so each search goes on where the
    // last match ended.
    EXPECT_EQ(texts(Regex(QStringLiteral("\\d+")).matchAll(QStringLiteral("1 22 333"))),
              QStringList({"1", "22", "333"}));
    // Moving on after an empty match steps over a whole surrogate pair, never half of one.
    EXPECT_EQ(Regex(QString()).matchAll(utf("🎵x")).size(), 3);
    // The note is 4 bytes and x is 1, so the empty pattern matches at 0, 4 and 5. In QChars the
    // places are 0, 2 and 3, which also makes three.
    EXPECT_EQ(Utf8Regex(QByteArray()).matchAll(utf("🎵x").toUtf8()).size(), 3);
}

TEST(Regex, ReplacesEveryMatch)
{
    // Worked rows: "$$$0" is a dollar followed by the whole match, so "5" becomes "$5". "${1}0"
    // needs the braces because "$10" would name group 10. "x*" matches empty at 0, 1, 2 and 3 of
    // "abc", which gives four dashes. The last row grows 2 characters into 2 × 200 = 400, so the
    // output buffer cannot be sized from the subject.
    struct Case {
        const char* why;
        QString pattern, subject, replacement, expected;
    } cases[] = {
        {"groups swapped everywhere", QStringLiteral("(\\w+)@(\\w+)"), QStringLiteral("a@b c@d"),
         QStringLiteral("$2@$1"), QStringLiteral("b@a d@c")},
        {"braced group before a digit", QStringLiteral("(\\d)"), QStringLiteral("1 2"), QStringLiteral("${1}0"),
         QStringLiteral("10 20")},
        {"$$ is a dollar", QStringLiteral("\\d+"), QStringLiteral("cost 5"), QStringLiteral("$$$0"),
         QStringLiteral("cost $5")},
        {"a group that took no part gives nothing", QStringLiteral("(a)|(b)"), QStringLiteral("ab"),
         QStringLiteral("[$1$2]"), QStringLiteral("[a][b]")},
        {"empty matches between characters", QStringLiteral("x*"), QStringLiteral("abc"), QStringLiteral("-"),
         QStringLiteral("-a-b-c-")},
        {"no match keeps the subject", QStringLiteral("z"), QStringLiteral("abc"), QStringLiteral("-"),
         QStringLiteral("abc")},
        {"non-ASCII text and a result longer than any first guess", QStringLiteral("é"), utf("éé"),
         QString(200, QLatin1Char('w')), QString(400, QLatin1Char('w'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Regex(c.pattern).replace(c.subject, c.replacement), c.expected);
        EXPECT_EQ(Utf8Regex(c.pattern.toUtf8()).replace(c.subject.toUtf8(), c.replacement.toUtf8()),
                  c.expected.toUtf8());
    }
    // All three letters match whatever their case, and the replacement goes in as written.
    EXPECT_EQ(Regex(QStringLiteral("A"), {.caseInsensitive = true}).replace(QStringLiteral("aAa"), QStringLiteral("b")),
              QStringLiteral("bbb"));
    // The pattern compiles and matches; the error comes from the replacement text.
    EXPECT_THROW(Regex(QStringLiteral("(a)")).replace(QStringLiteral("a"), QStringLiteral("$2")), RegexError)
        << "a replacement naming a group the pattern lacks";
}

TEST(Regex, Splits)
{
    // Pieces are what lies between matches, so n matches give n + 1 pieces. The empty pattern
    // matches "é🎵" at its start, between the two characters and at its end: three matches, hence
    // four pieces, the outer two empty.
    struct Case {
        const char* why;
        QString pattern, subject;
        QStringList expected;
    } cases[] = {
        {"empty pieces are kept", QStringLiteral(","), QStringLiteral("a,,b"), {"a", "", "b"}},
        {"separator with spaces", QStringLiteral("\\s*;\\s*"), QStringLiteral("a ; b;c"), {"a", "b", "c"}},
        {"leading and trailing separators", QStringLiteral(","), QStringLiteral(",a,"), {"", "a", ""}},
        {"no match", QStringLiteral(","), QStringLiteral("abc"), {"abc"}},
        {"empty subject", QStringLiteral(","), QString(), {""}},
        {"empty pattern splits characters, not surrogate halves", QString(), utf("é🎵"), {"", utf("é"), utf("🎵"), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Regex(c.pattern).split(c.subject), c.expected);
        // Converted from the same expected list, so the two variants cannot drift apart in the
        // table.
        QList<QByteArray> expected8;
        for (const QString& s : c.expected)
            expected8 << s.toUtf8();
        EXPECT_EQ(Utf8Regex(c.pattern.toUtf8()).split(c.subject.toUtf8()), expected8);
    }
}

TEST(Regex, InvalidPatternsRaiseAClearError)
{
    // The last row is valid PCRE2 syntax in general, but \C takes a single code unit and could cut
    // a character in half, so here it must be refused.
    const struct {
        QString pattern;
        QString fault; // part of PCRE2's explanation
    } cases[] = {
        {QStringLiteral("(a"), QStringLiteral("missing closing parenthesis")},
        {QStringLiteral("[z-a]"), QStringLiteral("range out of order")},
        {QStringLiteral("a{2,1}"), QStringLiteral("out of order")},
        {QStringLiteral("a\\"), QStringLiteral("\\ at end of pattern")},
        {QStringLiteral("*a"), QStringLiteral("quantifier does not follow")},
        {QStringLiteral("a\\Cb"), QStringLiteral("\\C")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        // A try block and not EXPECT_THROW, because the message is examined too.
        try {
            Regex r(c.pattern);
            ADD_FAILURE() << "compiled";
        } catch (const RegexError& e) {
            // The message has to quote the pattern, say where it fails and give the reason, so
            // that someone who typed it can mend it.
            EXPECT_TRUE(e.message().contains(c.pattern)) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("offset"))) << e.what();
            EXPECT_TRUE(e.message().contains(c.fault)) << e.what();
        }
        EXPECT_THROW(Utf8Regex(c.pattern.toUtf8()), RegexError);
    }
}

// Nested quantifiers on a long near-miss take exponential time without a limit; with
// one, every operation gives up quickly with an error instead of hanging.
TEST(Regex, CatastrophicBacktrackingGivesUp)
{
    // The "!" keeps $ from matching, so the engine must try each way of dividing the letters among
    // rounds of the group. For 40 letters that is 2^39 divisions.
    const QString subject = QString(40, QLatin1Char('a')) + QLatin1Char('!');
    const Regex hostile(QStringLiteral("^(\\w+\\s?)*$"));
    QElapsedTimer clock;
    clock.start();
    // Every operation is tried, since a limit that covered match() alone would still let the
    // others hang.
    EXPECT_THROW(hostile.match(subject), RegexError);
    EXPECT_THROW(hostile.matchAll(subject), RegexError);
    EXPECT_THROW(hostile.split(subject), RegexError);
    EXPECT_THROW(hostile.replace(subject, QStringLiteral("x")), RegexError);
    EXPECT_THROW(Utf8Regex("^(\\w+\\s?)*$").match(subject.toUtf8()), RegexError);
    // Run once more to read the text, which must tell a costly pattern from an invalid one.
    try {
        hostile.match(subject);
    } catch (const RegexError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("too costly"))) << e.what();
    }
    // Not a speed target: a hang would be minutes; this only shows the limit did its job.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(Regex, InvalidUnicodeInTheSubjectIsMatchedNotRejected)
{
    // Outside text can hold broken UTF-8 or a lone surrogate; the rest of it still matches.
    const QByteArray bytes("\xff\xfe id=42 \xc3");
    // 0xff and 0xfe cannot occur in UTF-8, and 0xc3 opens a two-byte character that never comes.
    EXPECT_EQ(Utf8Regex("id=(\\d+)").match(bytes)->captured(1), QByteArray("42"));
    // Each digit is a match of its own, so "42" becomes "##", and the broken bytes around it come
    // through unchanged.
    EXPECT_EQ(Utf8Regex("\\d").replace(bytes, "#"), QByteArray("\xff\xfe id=## \xc3"));

    QString lone = QStringLiteral("x id=7");
    // 0xD800 is the first half of a pair, and the space after it is no second half.
    lone[0] = QChar(0xD800);
    EXPECT_EQ(Regex(QStringLiteral("id=(\\d+)")).match(lone)->captured(1), QStringLiteral("7"));
}
