// What a window keeps when code changes its size limits.
#include "kit/core/Window.h"

#include <gtest/gtest.h>

using namespace kit;

namespace {

TEST(WindowTest, AMinimumSizeKeepsAFullScreenOrMaximisedState)
{
    // Each round asks for one of the two states and not the other, so both getters are tested for
    // true and for false.
    for (const bool fullscreen : {true, false}) {
        WindowAttributes attributes;
        attributes.fullscreen = fullscreen;
        attributes.maximized = !fullscreen;
        Window window(attributes);
        // The limit may exceed the screen and must still be returned unreduced.
        window.setMinSize(5000, 4000);
        EXPECT_EQ(window.fullscreen(), fullscreen);
        EXPECT_EQ(window.isMaximized(), !fullscreen);
        EXPECT_EQ(window.minimumSize(), QSize(5000, 4000));
    }
}

TEST(WindowTest, AWindowBuiltHiddenOpensInTheStateItsAttributesAsk)
{
    WindowAttributes attributes;
    attributes.hidden = true;
    attributes.fullscreen = true;
    Window window(attributes);
    EXPECT_FALSE(window.isVisible());
    // Before show(), the answer can come only from the attributes, while the window itself stays
    // invisible.
    EXPECT_TRUE(window.fullscreen()) << "known before it is shown";
    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.fullscreen());
}

} // namespace
