// The table of shared texts: one copy per distinct text, texts as Qt decodes them,
// bytes that need not outlive the look-up, and growth far beyond the first room.
#include "platform/TextTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::TextTable;

namespace {

QString viaQt(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

TEST(TextTable, OneCopyPerDistinctTextDecodedAsQtDoes)
{
    const std::string cases[] = {
        "Vinyl", "", "Stereo", "Bj\xC3\xB6rk", "\xF0\x9F\x8E\xB5 and more than sixteen bytes",
        "Vinyl ", "vinyl", "\xC0\x80 malformed", std::string("nul\0inside", 10), std::string(70000, 'L'),
        std::string(70000, 'L') + "\xC3\xA9", "\xC3\xA9 after a long one", "Bj\xC3\xB6rk!",
    };
    TextTable table;
    std::vector<QString> firsts;
    for (const std::string& bytes : cases) {
        firsts.push_back(table.get(bytes));
        EXPECT_EQ(firsts.back(), viaQt(bytes)) << bytes.substr(0, 20);
    }
    // Looked up again, from other storage, once every text is in.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string copy = cases[i];
        const QString again = table.get(copy);
        EXPECT_EQ(again, firsts[i]) << cases[i].substr(0, 20);
        EXPECT_EQ(again.constData(), firsts[i].constData()) << "one shared copy: " << cases[i].substr(0, 20);
    }
    EXPECT_EQ(table.size(), std::size(cases)) << "texts that differ in one letter or its case stay apart";
}

TEST(TextTable, TheBytesLookedUpNeedNotOutliveTheCall)
{
    TextTable table;
    QString first;
    {
        std::string gone = "Caf\xC3\xA9 del Mar";
        first = table.get(gone);
        gone.assign(gone.size(), '?'); // what the table would see if it held a view of it
    }
    const QString again = table.get("Caf\xC3\xA9 del Mar");
    EXPECT_EQ(again, QStringLiteral("Café del Mar"));
    EXPECT_EQ(again.constData(), first.constData());
    EXPECT_EQ(table.size(), 1u);
}

TEST(TextTable, GrowsAndStillFindsEveryText)
{
    TextTable table;
    constexpr int n = 20000; // the first room is far smaller
    std::vector<QString> firsts;
    for (int i = 0; i < n; ++i) {
        const std::string bytes = (i % 3 ? "name " : "n\xC3\xA4me ") + std::to_string(i);
        firsts.push_back(table.get(bytes));
    }
    EXPECT_EQ(table.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const std::string bytes = (i % 3 ? "name " : "n\xC3\xA4me ") + std::to_string(i);
        const QString again = table.get(bytes);
        ASSERT_EQ(again, viaQt(bytes)) << i;
        ASSERT_EQ(again.constData(), firsts[std::size_t(i)].constData()) << i;
    }
    EXPECT_EQ(table.size(), std::size_t(n));
}
