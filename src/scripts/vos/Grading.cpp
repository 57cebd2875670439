/*
 * Lists the six grades from best to worst and names them in English; a new grade needs adding to
 * both functions.
 */
#include "scripts/vos/Grading.h"

namespace tesmora {

QList<int> Grading::values()
{
    return {Mint, NearMint, VeryGoodPlus, VeryGood, Good, Poor};
}

QString Grading::toString(int grade)
{
    switch (grade) {
    case Mint: return QStringLiteral("Mint");
    case NearMint: return QStringLiteral("Near Mint");
    case VeryGoodPlus: return QStringLiteral("Very Good Plus");
    case VeryGood: return QStringLiteral("Very Good");
    case Good: return QStringLiteral("Good");
    case Poor: return QStringLiteral("Poor");
    // Any other number gives a null QString.
    default: return {};
    }
}

} // namespace tesmora
