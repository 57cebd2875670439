#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

// A pattern that does not compile, a replacement that refers to a missing group, or a
// match that gave up because it cost too much. what() holds a message for a person.
class RegexError : public std::runtime_error {
public:
    explicit RegexError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct RegexOptions {
    bool caseInsensitive = false; // letters match either case (all of Unicode, not only ASCII)
    bool multiline = false;       // ^ and $ also match at line breaks inside the subject
};

// One match: the whole match (group 0) and the capturing groups. Offsets count code
// units of the subject (QChar for QString, bytes for QByteArray).
template <typename Text>
class BasicRegexMatch {
public:
    // The text of group n; empty when the group took no part in the match.
    Text captured(int group = 0) const;
    // Whether group n took part in the match (an optional group may not).
    bool hasCaptured(int group) const;
    // Where group n starts and ends; -1 when it took no part.
    qsizetype start(int group = 0) const;
    qsizetype end(int group = 0) const;
    // Number of capturing groups of the pattern (group 0 not counted).
    int groupCount() const { return int(_offsets.size() / 2) - 1; }

    BasicRegexMatch(Text subject, QList<qsizetype> offsets)
        : _subject(std::move(subject)), _offsets(std::move(offsets)) {}

private:
    Text _subject;
    QList<qsizetype> _offsets; // start and end of every group, -1 for unset groups
};

// A compiled regular expression (PCRE2 syntax), compiled once and matched many times.
// Copies share the compiled pattern; const members may run on several threads at once.
// \d, \w and \s are ASCII classes; case-insensitive matching covers all of Unicode.
// Subjects that are not valid UTF-8 / UTF-16 are matched, never rejected.
// Every match runs under a cost limit, so a pathological pattern on a hostile subject
// raises RegexError instead of hanging.
//
// Regex works on QString (UTF-16, PCRE2's 16-bit library), Utf8Regex on UTF-8 bytes
// (the 8-bit library), so neither converts the subject.
template <typename Text>
class BasicRegex {
public:
    using Match = BasicRegexMatch<Text>;

    // Throws RegexError naming the pattern, the fault and its offset.
    explicit BasicRegex(const Text& pattern, RegexOptions options = {});

    // The first match at or after code unit `from`, or nothing.
    std::optional<Match> match(const Text& subject, qsizetype from = 0) const;
    // Every non-overlapping match, left to right.
    QList<Match> matchAll(const Text& subject) const;
    // Whether the pattern matches anywhere in the subject.
    bool matches(const Text& subject) const { return match(subject).has_value(); }
    // The subject with every match replaced. In the replacement "$1" or "${1}" stands for
    // group 1, "$0" for the whole match, "$$" for "$"; a group that took no part gives
    // nothing; a group the pattern lacks raises RegexError.
    Text replace(const Text& subject, const Text& replacement) const;
    // The pieces between the matches, empty pieces included ("a,,b" by "," gives "a", "",
    // "b"); a subject without a match gives itself alone.
    QList<Text> split(const Text& subject) const;

    const Text& pattern() const;
    int groupCount() const; // capturing groups of the pattern

private:
    struct Compiled;
    std::shared_ptr<const Compiled> _compiled;
};

using Regex = BasicRegex<QString>;
using Utf8Regex = BasicRegex<QByteArray>;
using RegexMatch = BasicRegexMatch<QString>;
using Utf8RegexMatch = BasicRegexMatch<QByteArray>;

extern template class BasicRegexMatch<QString>;
extern template class BasicRegexMatch<QByteArray>;
extern template class BasicRegex<QString>;
extern template class BasicRegex<QByteArray>;

} // namespace platform
