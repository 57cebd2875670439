#pragma once

#include "platform/Outcome.h"

#include <QString>

namespace tesmora {

// One service's failure sentences, one per kind, written for the person who reads them:
// what failed and what to do. What the program knows beyond that (a status, the HTTP
// client's error, a parser's message, a path) goes to the trace, never into a sentence.
struct FailureWords {
    QString traceContext; // the trace line's prefix, e.g. "Update download"
    QString notFound;
    QString unauthorised;
    QString transport;
    QString refused;
    QString damaged;
    QString disk;
    QString unexpected;
    // For a peer that answered but too slowly to go on (a Transport failure); empty: the
    // transport sentence.
    QString tooSlow = {};

    // The sentence for kind; "Cancelled" for a cancelled operation, which nobody reads.
    QString sentenceFor(platform::FailureKind kind) const;
    // The sentence for raw: its kind's, or tooSlow for a peer that was too slow.
    QString sentenceOf(const platform::Failure& raw) const;
    // raw with sentenceOf(raw) (kind, status and what else it says kept); raw's own
    // sentence is traced with traceContext. A sentence that names a setting to mend
    // (settingAtFault) is kept as it is.
    platform::Failure told(const platform::Failure& raw) const;
};

} // namespace tesmora
