// The value lists: their texts are stored data and must stay exactly as they are.
#include "scripts/data/CDType.h"
#include "scripts/data/VinylSizeType.h"
#include "scripts/data/VinylSpeedType.h"
#include "scripts/vos/Grading.h"
#include "scripts/vos/MusicEntryType.h"
#include "scripts/vos/SortType.h"

#include <gtest/gtest.h>

using namespace tesmora;

// Compares each value list with literal texts, numbers and order, since one changed letter would
// no longer match stored data. The tests share no state and call the lists directly; one alters a
// returned list to show that the next call is unaffected.
TEST(ValueLists, TextsAreExact)
{
    EXPECT_EQ(MusicEntryType::values(), (QStringList{"Vinyl", "CD"})) << "Cassette is stored, never offered";
    EXPECT_EQ(MusicEntryType::Cassette, "Cassette");
    EXPECT_EQ(VinylSizeType::values(), (QStringList{"LP", "EP", "SP"}));
    EXPECT_EQ(VinylSpeedType::values(), (QStringList{"33.5 RPM", "45 RPM", "78 RPM"}));
    EXPECT_EQ(VinylSpeedType::FourtyFive, "45 RPM");
    EXPECT_EQ(CDType::values(), (QStringList{"Audio CD", "Super Audio CD", "VCD", "DVD", "Bluray"}));
    EXPECT_EQ(CDType::BluRay, "Bluray");
    EXPECT_NE(CDType::BluRay, QStringLiteral("BluRay")) << "letter case matters";
}

TEST(ValueLists, EachCallGivesAFreshList)
{
    QStringList sizes = VinylSizeType::values();
    sizes.removeFirst();
    EXPECT_EQ(VinylSizeType::values().size(), 3);
    QList<int> grades = Grading::values();
    grades.clear();
    EXPECT_EQ(Grading::values(), (QList<int>{0, 1, 2, 3, 4, 5}));
}

TEST(ValueLists, GradesInWords)
{
    // Grades 0 to 5 have words. 6, -1 and 100 lie outside and must give a null QString, which
    // isNull tells apart from an empty one.
    const struct {
        int grade;
        const char* words; // nullptr: no text
    } cases[] = {
        {0, "Mint"}, {1, "Near Mint"}, {2, "Very Good Plus"}, {3, "Very Good"}, {4, "Good"}, {5, "Poor"},
        {6, nullptr}, {-1, nullptr}, {100, nullptr},
    };
    for (const auto& c : cases) {
        const QString words = Grading::toString(c.grade);
        if (c.words)
            EXPECT_EQ(words, QString::fromLatin1(c.words)) << c.grade;
        else
            EXPECT_TRUE(words.isNull()) << c.grade;
    }
}

TEST(ValueLists, SortOrdersHaveFixedIndices)
{
    const SortType a = SortType::ByPrice;
    // Casting the bare 7 pins the enumerator's numeric value, so inserting or moving an enumerator
    // ahead of ByPrice fails here.
    const SortType b = static_cast<SortType>(7);
    EXPECT_EQ(a, b);
    EXPECT_EQ(sortTypeIndex(a), 7);
    EXPECT_EQ(sortTypeIndex(SortType::ByDate), 0);
    EXPECT_EQ(sortTypeIndex(SortType::ByGiftedBy), 8);
}
