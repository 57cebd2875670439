// Window attributes set by name (a start-up configuration) and by "--window-" options.
#include "kit/core/WindowAttributes.h"

#include "platform/Trace.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace kit;

namespace {

// Shared by collect() and the tests and kept from one test to the next, so a test that installs
// the sink has to clear this list first.
QStringList traces;
void collect(const QString& line)
{
    traces.append(line);
}

TEST(WindowAttributesTest, FieldsAreSetByNameFromTextOrValues)
{
    WindowAttributes a;
    EXPECT_TRUE(setWindowAttribute(a, QStringLiteral("width"), 1024));
    EXPECT_TRUE(setWindowAttribute(a, QStringLiteral("vsync"), true));
    EXPECT_TRUE(setWindowAttribute(a, QStringLiteral("frameRate"), QStringLiteral("30")));
    EXPECT_TRUE(setWindowAttribute(a, QStringLiteral("background"), QStringLiteral("#102030")));
    EXPECT_TRUE(setWindowAttribute(a, QStringLiteral("colorDepth"), 16));
    EXPECT_TRUE(setWindowAttribute(a, QStringLiteral("x"), QStringLiteral("40")));
    EXPECT_TRUE(setWindowAttribute(a, QStringLiteral("borderless"), QStringLiteral("1")));
    EXPECT_EQ(a.width, 1024);
    EXPECT_TRUE(a.context.vsync);
    EXPECT_EQ(a.frameRate, 30);
    EXPECT_EQ(a.background, 0x102030u);
    EXPECT_EQ(a.context.colorDepth, 16);
    EXPECT_EQ(a.x, 40);
    EXPECT_TRUE(a.borderless);
    EXPECT_FALSE(setWindowAttribute(a, QStringLiteral("colour"), 1)) << "no such field";

    // Each text fails for the type of its field: letters for a number, a word that is neither on
    // nor off, and 0x1000000, which is one more than the largest 24-bit colour 0xFFFFFF.
    const struct {
        const char* name;
        const char* value;
    } unreadable[] = {{"width", "abc"}, {"vsync", "maybe"}, {"background", "0x1000000"}, {"frameRate", ""}};
    for (const auto& c : unreadable) {
        // The copy is taken before the failing call, so the checks after it show that a refused
        // value leaves the fields as they were.
        const WindowAttributes before = a;
        EXPECT_THROW(setWindowAttribute(a, QString::fromUtf8(c.name), QString::fromUtf8(c.value)),
                     std::invalid_argument)
            << c.name;
        EXPECT_EQ(a.width, before.width);
        EXPECT_EQ(a.background, before.background);
    }
}

TEST(WindowAttributesTest, WindowOptionsApplyAndBadOnesAreTracedAndIgnored)
{
    WindowAttributes a;
    traces.clear();
    platform::setTraceSink(&collect);
    // Only arguments starting with "--window-" count: the first and the last item lack it and
    // leave no trace. The upper-case HEIGHT still reaches height.
    applyWindowArguments(a, {QStringLiteral("tesmora"), QStringLiteral("--window-width=abc"),
                             QStringLiteral("--window-HEIGHT=700"), QStringLiteral("--window-fullscreen"),
                             QStringLiteral("--window-shape=round"), QStringLiteral("--other=1")});
    // The sink goes before the checks, because a failing ASSERT returns at once and would leave
    // collect() installed for later tests.
    platform::setTraceSink(nullptr);
    // The unreadable "abc" leaves the width that a new WindowAttributes starts with.
    EXPECT_EQ(a.width, 800);
    EXPECT_EQ(a.height, 700);
    EXPECT_TRUE(a.fullscreen) << "a bare option switches on";
    ASSERT_EQ(traces.size(), 2);
    EXPECT_TRUE(traces[0].contains(QStringLiteral("--window-width=abc")));
    EXPECT_TRUE(traces[1].contains(QStringLiteral("--window-shape=round")));
}

} // namespace
