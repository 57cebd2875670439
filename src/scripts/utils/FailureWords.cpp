/*
 * Replaces a raw failure's sentence with the service's own wording. told traces the raw sentence
 * first, since the returned copy no longer holds it, then asks sentenceOf, which prefers tooSlow
 * where it applies and otherwise uses sentenceFor.
 */
#include "scripts/utils/FailureWords.h"

#include "platform/Trace.h"

namespace tesmora {

QString FailureWords::sentenceFor(platform::FailureKind kind) const
{
    using Kind = platform::FailureKind;
    switch (kind) {
    case Kind::NotFound:
        return notFound;
    case Kind::Unauthorised:
        return unauthorised;
    case Kind::Transport:
        return transport;
    case Kind::Refused:
        return refused;
    case Kind::Damaged:
        return damaged;
    case Kind::Disk:
        return disk;
    case Kind::Cancelled:
        return platform::Failure::cancelled().sentence;
    case Kind::Unexpected:
        // Leaves the switch instead of returning, so a value outside the listed kinds also gets
        // the unexpected sentence.
        break;
    }
    return unexpected;
}

QString FailureWords::sentenceOf(const platform::Failure& raw) const
{
    if (raw.tooSlow && raw.kind == platform::FailureKind::Transport && !tooSlow.isEmpty())
        return tooSlow;
    return sentenceFor(raw.kind);
}

platform::Failure FailureWords::told(const platform::Failure& raw) const
{
    platform::trace(QStringLiteral("%1 failed (%2): %3")
                        .arg(traceContext, QLatin1String(platform::failureKindName(raw.kind)), raw.sentence));
    // The raw sentence has been traced by now, so this case is logged too.
    if (raw.settingAtFault)
        return raw;
    platform::Failure told = raw;
    told.sentence = sentenceOf(raw);
    return told;
}

} // namespace tesmora
