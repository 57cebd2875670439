// The alpha-notice popup stores its box at once and goes on close or Escape.
#include "app/views/core/PopupFixture.h"

#include "views/intro/OpeningAlert.h"

#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/events/Keyboard.h"
#include "kit/store/SharedObject.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "kit/testing/Screenshot.h"

#include <QPointer>

using namespace tesmora;

namespace {

// Opens the alpha notice through the popup fixture and checks that its box writes to the Config
// file at each change while the popup stays open, and that the close button and Escape each take
// it down. makePopup() gives a popup already on show, and flagOfNextRun() reads the file itself.
struct OpeningAlertTest : test::PopupFixture {
    OpeningAlert* makePopup()
    {
        auto* popup = new OpeningAlert;
        show(popup);
        return popup;
    }
};

// What the next run's configuration will read: the store's file.
bool flagOfNextRun()
{
    // A missing or non-boolean entry reads as false, so the test ticks the box first and then
    // unticks it.
    const auto data = platform::parseJson(platform::readFile(kit::SharedObject::directory() + "Config.json"));
    const auto it = data.find("dnsAlphaMessage");
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

TEST_F(OpeningAlertTest, TheBoxIsStoredAtOnceAndThePopupStays)
{
    OpeningAlert* popup = makePopup();
    EXPECT_EQ(popup->width(), 780);
    EXPECT_EQ(popup->height(), 540);
    EXPECT_TRUE(popup->closeEnabled());
    kit::test::saveScreenshot(*stage, QStringLiteral("alpha-notice-popup"));
    popup->doNotShowAgain()->set_selected(true);
    EXPECT_TRUE(flagOfNextRun());
    popup->doNotShowAgain()->set_selected(false);
    EXPECT_FALSE(flagOfNextRun());
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
}

TEST_F(OpeningAlertTest, TheCloseButtonAndEscapeRemoveIt)
{
    // QPointer becomes null if closing deletes the popup, so the check after it does not work with
    // a dangling pointer.
    QPointer<OpeningAlert> byButton = makePopup();
    byButton->closeButton()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(byButton));
    QPointer<OpeningAlert> byEscape = makePopup();
    pressKey(*byEscape, kit::Keyboard::ESCAPE);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(byEscape));
}

} // namespace
