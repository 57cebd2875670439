/*
 * Wraps PCRE2 for two text types with one set of templates. Pcre<Text> maps each operation to the
 * 8-bit or 16-bit library, and Compiled owns the compiled pattern together with a match context
 * that carries the cost limits. match() and matchAll() go through Compiled::run, which turns
 * PCRE2's offsets into a match object or its error codes into RegexError; split() builds on
 * matchAll(), while replace() calls PCRE2's own substitution with the same code and context. After
 * construction Compiled is only read, which lets copies of a regex share it.
 */
#include "platform/Regex.h"

#include <iterator>
#include <vector>

// Both code-unit widths are used here, so every PCRE2 name carries its width suffix.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

namespace platform {

namespace {

// Caps per match attempt. A well-behaved pattern needs a tiny fraction of these; a
// catastrophic one (nested quantifiers on a long near-miss) hits them in milliseconds.
constexpr uint32_t kMatchLimit = 1'000'000;
// PCRE2 takes this limit in kibibytes, so 16 * 1024 means 16 MiB for one match.
constexpr uint32_t kHeapLimitKiB = 16 * 1024;

// What differs between PCRE2's 8-bit and 16-bit libraries, keyed by the text type.
template <typename Text>
struct Pcre;

// QChar and PCRE2_UCHAR16 are both 16 bits wide, so text passes by pointer cast without
// conversion. Lengths and offsets count these units, not characters.
template <>
struct Pcre<QString> {
    using Unit = PCRE2_UCHAR16;
    using Code = pcre2_code_16;
    using MatchData = pcre2_match_data_16;
    using MatchContext = pcre2_match_context_16;

    static const Unit* units(const QString& s) { return reinterpret_cast<const Unit*>(s.utf16()); }
    static QString text(const Unit* p, qsizetype n) { return QString(reinterpret_cast<const QChar*>(p), n); }
    static QString printable(const QString& s) { return s; }

    static Code* compile(const QString& p, uint32_t options, int* error, PCRE2_SIZE* offset)
    {
        return pcre2_compile_16(units(p), PCRE2_SIZE(p.size()), options, error, offset, nullptr);
    }
    static void free(Code* c) { pcre2_code_free_16(c); }
    static void free(MatchContext* c) { pcre2_match_context_free_16(c); }
    static void free(MatchData* d) { pcre2_match_data_free_16(d); }
    static MatchContext* newContext() { return pcre2_match_context_create_16(nullptr); }
    static void limit(MatchContext* c)
    {
        pcre2_set_match_limit_16(c, kMatchLimit);
        pcre2_set_heap_limit_16(c, kHeapLimitKiB);
    }
    // Sized from the pattern, so the offset vector has a pair for group 0 and for every capturing
    // group; run() relies on this when it reads 2 * (groups + 1) entries.
    static MatchData* newMatchData(const Code* c) { return pcre2_match_data_create_from_pattern_16(c, nullptr); }
    static int match(const Code* c, const QString& s, PCRE2_SIZE from, uint32_t options, MatchData* d,
                     MatchContext* ctx)
    {
        return pcre2_match_16(c, units(s), PCRE2_SIZE(s.size()), from, options, d, ctx);
    }
    static PCRE2_SIZE* ovector(MatchData* d) { return pcre2_get_ovector_pointer_16(d); }
    // outLength works both ways: it brings in the capacity of out in code units and takes back the
    // length written, or the length needed when out is too small.
    static int substitute(const Code* c, const QString& s, uint32_t options, MatchContext* ctx,
                          const QString& replacement, Unit* out, PCRE2_SIZE* outLength)
    {
        return pcre2_substitute_16(c, units(s), PCRE2_SIZE(s.size()), 0, options, nullptr, ctx,
                                   units(replacement), PCRE2_SIZE(replacement.size()), out, outLength);
    }
    static int captureCount(const Code* c)
    {
        uint32_t n = 0;
        pcre2_pattern_info_16(c, PCRE2_INFO_CAPTURECOUNT, &n);
        return int(n);
    }
    static QString errorMessage(int code)
    {
        Unit buffer[256];
        const int n = pcre2_get_error_message_16(code, buffer, std::size(buffer));
        // A negative n means PCRE2 gave no complete message, so the bare code is shown instead.
        return n < 0 ? QStringLiteral("error %1").arg(code) : text(buffer, n);
    }
    // One character on: a surrogate pair counts as one.
    static qsizetype nextCharacter(const QString& s, qsizetype at)
    {
        // The bound is tested before the second unit is read. A lone surrogate counts as one unit,
        // so malformed text still moves forward.
        if (at + 1 < s.size() && s.at(at).isHighSurrogate() && s.at(at + 1).isLowSurrogate())
            return at + 2;
        return at + 1;
    }
};

template <>
struct Pcre<QByteArray> {
    using Unit = PCRE2_UCHAR8;
    using Code = pcre2_code_8;
    using MatchData = pcre2_match_data_8;
    using MatchContext = pcre2_match_context_8;

    static const Unit* units(const QByteArray& s) { return reinterpret_cast<const Unit*>(s.constData()); }
    static QByteArray text(const Unit* p, qsizetype n) { return QByteArray(reinterpret_cast<const char*>(p), n); }
    static QString printable(const QByteArray& s) { return QString::fromUtf8(s); }

    static Code* compile(const QByteArray& p, uint32_t options, int* error, PCRE2_SIZE* offset)
    {
        return pcre2_compile_8(units(p), PCRE2_SIZE(p.size()), options, error, offset, nullptr);
    }
    static void free(Code* c) { pcre2_code_free_8(c); }
    static void free(MatchContext* c) { pcre2_match_context_free_8(c); }
    static void free(MatchData* d) { pcre2_match_data_free_8(d); }
    static MatchContext* newContext() { return pcre2_match_context_create_8(nullptr); }
    static void limit(MatchContext* c)
    {
        pcre2_set_match_limit_8(c, kMatchLimit);
        pcre2_set_heap_limit_8(c, kHeapLimitKiB);
    }
    static MatchData* newMatchData(const Code* c) { return pcre2_match_data_create_from_pattern_8(c, nullptr); }
    static int match(const Code* c, const QByteArray& s, PCRE2_SIZE from, uint32_t options, MatchData* d,
                     MatchContext* ctx)
    {
        return pcre2_match_8(c, units(s), PCRE2_SIZE(s.size()), from, options, d, ctx);
    }
    static PCRE2_SIZE* ovector(MatchData* d) { return pcre2_get_ovector_pointer_8(d); }
    static int substitute(const Code* c, const QByteArray& s, uint32_t options, MatchContext* ctx,
                          const QByteArray& replacement, Unit* out, PCRE2_SIZE* outLength)
    {
        return pcre2_substitute_8(c, units(s), PCRE2_SIZE(s.size()), 0, options, nullptr, ctx,
                                  units(replacement), PCRE2_SIZE(replacement.size()), out, outLength);
    }
    static int captureCount(const Code* c)
    {
        uint32_t n = 0;
        pcre2_pattern_info_8(c, PCRE2_INFO_CAPTURECOUNT, &n);
        return int(n);
    }
    static QString errorMessage(int code)
    {
        Unit buffer[256];
        const int n = pcre2_get_error_message_8(code, buffer, std::size(buffer));
        return n < 0 ? QStringLiteral("error %1").arg(code) : QString::fromUtf8(text(buffer, n));
    }
    // One character on: continuation bytes of a UTF-8 sequence are skipped.
    static qsizetype nextCharacter(const QByteArray& s, qsizetype at)
    {
        ++at;
        // Continuation bytes have the form 10xxxxxx, which the mask 0xC0 reduces to 0x80. For C3
        // A9 61 and at = 0, the loop passes A9 and returns 2.
        while (at < s.size() && (uchar(s.at(at)) & 0xC0) == 0x80)
            ++at;
        return at;
    }
};

template <typename Text>
QString describeFailure(const Text& pattern, int code)
{
    const QString shown = Pcre<Text>::printable(pattern);
    // These three codes mean that a limit stopped the attempt, not that the pattern is malformed,
    // so the message speaks of cost.
    if (code == PCRE2_ERROR_MATCHLIMIT || code == PCRE2_ERROR_HEAPLIMIT || code == PCRE2_ERROR_DEPTHLIMIT)
        return QStringLiteral("Regular expression \"%1\" is too costly to match on this text").arg(shown);
    return QStringLiteral("Regular expression \"%1\" failed: %2").arg(shown, Pcre<Text>::errorMessage(code));
}

} // namespace

template <typename Text>
struct BasicRegex<Text>::Compiled {
    using P = Pcre<Text>;
    // Kept for pattern() and for messages about failures long after compiling.
    Text pattern;
    typename P::Code* code = nullptr;
    typename P::MatchContext* context = nullptr;
    int groups = 0;

    Compiled(const Text& p, RegexOptions options) : pattern(p)
    {
        // PCRE2_MATCH_INVALID_UTF lets a malformed subject be searched instead of being refused.
        // PCRE2_NEVER_BACKSLASH_C makes a pattern with \C fail to compile, as \C matches a single
        // code unit and could split a character.
        uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;
        if (options.caseInsensitive)
            flags |= PCRE2_CASELESS;
        if (options.multiline)
            flags |= PCRE2_MULTILINE;
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = P::compile(p, flags, &error, &offset);
        if (!code)
            throw RegexError(QStringLiteral("Invalid regular expression \"%1\" at offset %2: %3")
                                 .arg(P::printable(p))
                                 .arg(qulonglong(offset))
                                 .arg(P::errorMessage(error)));
        context = P::newContext();
        if (!context) {
            // The destructor does not run when a constructor throws, so the code has to be
            // released by hand here.
            P::free(code);
            throw std::bad_alloc();
        }
        // The limits must be set before the object is shared; later calls only read the context.
        P::limit(context);
        groups = P::captureCount(code);
    }
    ~Compiled()
    {
        P::free(context);
        P::free(code);
    }
    // The raw pointers have one owner; a copy would free them twice.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    // Runs one match attempt; nothing when there is none, RegexError when it gave up.
    std::optional<Match> run(const Text& subject, qsizetype from, uint32_t options) const
    {
        // Each call gets its own match data, because PCRE2 writes its results there; this is what
        // lets several threads run one Compiled. The unique_ptr frees it on the throwing paths
        // too.
        std::unique_ptr<typename P::MatchData, void (*)(typename P::MatchData*)> data(
            P::newMatchData(code), [](typename P::MatchData* d) { P::free(d); });
        if (!data)
            throw std::bad_alloc();
        const int rc = P::match(code, subject, PCRE2_SIZE(from), options, data.get(), context);
        if (rc == PCRE2_ERROR_NOMATCH)
            return std::nullopt;
        if (rc < 0)
            throw RegexError(describeFailure(pattern, rc));
        // The vector lies inside data and dies with it, so the offsets are copied out before
        // returning.
        const PCRE2_SIZE* vector = P::ovector(data.get());
        // \K inside a look-around can put the start after the end; such a match has no text.
        if (vector[0] > vector[1])
            throw RegexError(describeFailure(pattern, PCRE2_ERROR_BADSUBSPATTERN));
        QList<qsizetype> offsets;
        offsets.reserve(2 * (groups + 1));
        // Pairs are stored in group order, start then end. Pattern (a)|(b) on "b" has groups = 2
        // and gives 0, 1, -1, -1, 0, 1: group 1 took no part, group 2 covers the unit at 0.
        for (int i = 0; i < 2 * (groups + 1); ++i)
            offsets.append(vector[i] == PCRE2_UNSET ? qsizetype(-1) : qsizetype(vector[i]));
        return Match(subject, std::move(offsets));
    }
};

template <typename Text>
Text BasicRegexMatch<Text>::captured(int group) const
{
    if (!hasCaptured(group))
        return Text();
    return _subject.mid(start(group), end(group) - start(group));
}

template <typename Text>
bool BasicRegexMatch<Text>::hasCaptured(int group) const
{
    // The range is tested before indexing, so a negative or too large group reads as not captured.
    // The other accessors rest on this check.
    return group >= 0 && group <= groupCount() && _offsets[2 * group] >= 0;
}

template <typename Text>
qsizetype BasicRegexMatch<Text>::start(int group) const
{
    return hasCaptured(group) ? _offsets[2 * group] : -1;
}

template <typename Text>
qsizetype BasicRegexMatch<Text>::end(int group) const
{
    return hasCaptured(group) ? _offsets[2 * group + 1] : -1;
}

template <typename Text>
BasicRegex<Text>::BasicRegex(const Text& pattern, RegexOptions options)
    : _compiled(std::make_shared<const Compiled>(pattern, options))
{
}

template <typename Text>
std::optional<typename BasicRegex<Text>::Match> BasicRegex<Text>::match(const Text& subject, qsizetype from) const
{
    // from equal to the size is allowed, since a pattern such as $ can match empty at the very
    // end.
    if (from < 0 || from > subject.size())
        return std::nullopt;
    return _compiled->run(subject, from, 0);
}

template <typename Text>
QList<typename BasicRegex<Text>::Match> BasicRegex<Text>::matchAll(const Text& subject) const
{
    // After an empty match the next attempt must not be empty at the same place, or the
    // loop would never move; when no such match exists, move on by one whole character.
    QList<Match> matches;
    qsizetype offset = 0;
    uint32_t options = 0;
    // For x* on "ax" the matches are (0,0), (1,2) and (2,2): the empty one at 0 triggers a retry
    // there, which fails and moves offset to 1.
    while (offset <= subject.size()) {
        std::optional<Match> m = _compiled->run(subject, offset, options);
        if (!m) {
            // A plain attempt searches the whole rest, so its failure ends the loop. A failed
            // retry rules out only this one place.
            if (options == 0)
                break;
            offset = Pcre<Text>::nextCharacter(subject, offset);
            options = 0;
            continue;
        }
        const bool empty = m->start() == m->end();
        offset = m->end();
        // Anchoring keeps the retry at this place; unanchored, it could run ahead and find a later
        // match under the not-empty rule.
        options = empty ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        matches.append(std::move(*m));
        // Nothing but another empty match could follow at the end of the subject.
        if (empty && offset == subject.size())
            break;
    }
    return matches;
}

template <typename Text>
Text BasicRegex<Text>::replace(const Text& subject, const Text& replacement) const
{
    using P = Pcre<Text>;
    const uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_UNSET_EMPTY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    // A guess that often spares the second pass; the 64 extra units also leave room for the
    // terminating zero PCRE2 writes.
    std::vector<typename P::Unit> out(size_t(subject.size()) + size_t(replacement.size()) + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Set afresh in each pass, because PCRE2 overwrites it.
        PCRE2_SIZE length = out.size();
        const int rc = P::substitute(_compiled->code, subject, options, _compiled->context, replacement,
                                     out.data(), &length);
        // rc counts the replacements; 0 is a success too and yields the subject unchanged.
        if (rc >= 0)
            return P::text(out.data(), qsizetype(length));
        if (rc != PCRE2_ERROR_NOMEMORY)
            throw RegexError(describeFailure(_compiled->pattern, rc));
        // The first pass measured the result; the second has room for it.
        out.resize(length);
    }
    throw RegexError(describeFailure(_compiled->pattern, PCRE2_ERROR_NOMEMORY));
}

template <typename Text>
QList<Text> BasicRegex<Text>::split(const Text& subject) const
{
    QList<Text> pieces;
    qsizetype from = 0;
    // For "a,,b" by "," the matches (1,2) and (2,3) give "a" and "", and the rest from 3 gives
    // "b". Empty matches cut as well.
    for (const Match& m : matchAll(subject)) {
        pieces.append(subject.mid(from, m.start() - from));
        from = m.end();
    }
    pieces.append(subject.mid(from));
    return pieces;
}

template <typename Text>
const Text& BasicRegex<Text>::pattern() const
{
    return _compiled->pattern;
}

template <typename Text>
int BasicRegex<Text>::groupCount() const
{
    return _compiled->groups;
}

// The member definitions are in this source file, so both text types are instantiated here to
// match the extern declarations in the header.
template class BasicRegexMatch<QString>;
template class BasicRegexMatch<QByteArray>;
template class BasicRegex<QString>;
template class BasicRegex<QByteArray>;

} // namespace platform
