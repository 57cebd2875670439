#pragma once

#include <QString>
#include <source_location>

namespace platform {

// Debug output with the caller's source position: "file:line: message" on stderr.
// Every text registered as a secret is masked before anything is written, so a
// token that slips into a message never reaches the output.
void trace(const QString& message, std::source_location where = std::source_location::current());

// Registers a secret (a token, a client secret) to be masked in every later trace.
// Texts shorter than 4 characters are ignored: masking them would garble ordinary words.
void registerSecret(const QString& secret);

// The message with every registered secret replaced by "***".
QString redactSecrets(QString message);

// Replaces where traces go (default: stderr). Tests use it to read what was traced.
using TraceSink = void (*)(const QString& line);
void setTraceSink(TraceSink sink);

} // namespace platform
