#pragma once

#include <QString>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace platform {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// clang 14 over libstdc++ 12 (the fuzzing build) lacks std::source_location; the
// builtins it rests on are there.
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) noexcept
    {
        return SourceLocation{file, line};
    }
    constexpr const char* file_name() const noexcept { return _file; }
    constexpr unsigned line() const noexcept { return _line; }
    const char* _file = "";
    unsigned _line = 0;
};
#endif

// Debug output with the caller's source position: "file:line: message" on stderr.
// Every text registered as a secret is masked before anything is written, so a
// token that slips into a message never reaches the output.
void trace(const QString& message, SourceLocation where = SourceLocation::current());

// Registers a secret (a token, a client secret) to be masked in every later trace.
// Texts shorter than 4 characters are ignored: masking them would garble ordinary words.
void registerSecret(const QString& secret);

// Forgets every registered secret. For fuzzers, which register a new throw-away secret
// with nearly every input: the list would grow without end and slow every trace.
void forgetSecrets();

// The message with every registered secret replaced by "***".
QString redactSecrets(QString message);

// Replaces where traces go (default: stderr). Tests use it to read what was traced.
using TraceSink = void (*)(const QString& line);
void setTraceSink(TraceSink sink);

} // namespace platform
