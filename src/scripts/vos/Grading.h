#pragma once

#include <QList>
#include <QString>

namespace tesmora {

// Condition grades. Entries store the integer; a lower one is a better condition.
class Grading {
public:
    static constexpr int Mint = 0;
    static constexpr int NearMint = 1;
    static constexpr int VeryGoodPlus = 2;
    static constexpr int VeryGood = 3;
    static constexpr int Good = 4;
    static constexpr int Poor = 5;

    // A fresh list 0 to 5; the caller owns it.
    static QList<int> values();
    // The grade in words ("Near Mint"); a null QString for anything outside 0 to 5.
    static QString toString(int grade);
};

} // namespace tesmora
