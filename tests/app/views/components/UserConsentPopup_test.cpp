// Only the two buttons end the consent popup; its links open their pages and it stays.
#include "app/views/core/PopupFixture.h"

#include "scripts/managers/ConsentManager.h"
#include "views/components/UserConsentPopup.h"

#include "kit/controls/Button.h"
#include "kit/events/Keyboard.h"
#include "kit/testing/Screenshot.h"

#include <QFileInfo>
#include <QPointer>

using namespace tesmora;

namespace {

struct ConsentPopupTest : test::PopupFixture {
    UserConsentPopup* makePopup()
    {
        auto* popup = new UserConsentPopup;
        popup->consentManager = std::make_shared<ConsentManager>(storage);
        show(popup);
        return popup;
    }
    kit::Button* button(UserConsentPopup& popup, const QString& text)
    {
        for (kit::Button* b : popup.findChildren<kit::Button*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    QString record() const { return storage + QStringLiteral("/consent.json"); }
};

TEST_F(ConsentPopupTest, HasNoCloseButtonIgnoresEscapeAndIsSizedFromTheApplication)
{
    UserConsentPopup* popup = makePopup();
    EXPECT_EQ(popup->title(), QStringLiteral("Welcome to Tesmora"));
    EXPECT_FALSE(popup->closeEnabled());
    ASSERT_NE(popup->closeButton(), nullptr);
    EXPECT_FALSE(popup->closeButton()->visible());
    EXPECT_EQ(popup->width(), 780);
    EXPECT_EQ(popup->height(), 720);
    pressKey(*popup, kit::Keyboard::ESCAPE);
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
    kit::test::saveScreenshot(*stage, QStringLiteral("consent-popup"));
}

TEST_F(ConsentPopupTest, AcceptRecordsConsentAndRemovesThePopup)
{
    QPointer<UserConsentPopup> popup = makePopup();
    ASSERT_NE(button(*popup, QStringLiteral("Accept and Continue")), nullptr);
    button(*popup, QStringLiteral("Accept and Continue"))->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(popup));
    EXPECT_TRUE(QFileInfo::exists(record()));
    EXPECT_FALSE(ConsentManager(storage).isConsentRequired()) << "the next start does not ask";
    EXPECT_FALSE(application->exiting());
}

TEST_F(ConsentPopupTest, DeclineExitsWithZeroAndRecordsNothing)
{
    int exitCode = -1;
    application->addEventListener(kit::ExitEvent::EXIT, [&](kit::Event& e) {
        exitCode = static_cast<kit::ExitEvent&>(e).exitCode();
    });
    UserConsentPopup* popup = makePopup();
    button(*popup, QStringLiteral("Decline and Exit"))->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_TRUE(application->exiting());
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(record()));
}

TEST_F(ConsentPopupTest, EachLinkOpensItsPageOnceAndThePopupStays)
{
    test::OpenedUrls urls;
    UserConsentPopup* popup = makePopup();
    const auto labels = linkLabels(*popup);
    ASSERT_EQ(labels.size(), 1u);
    const QStringList targets = linkTargets(*labels.front());
    ASSERT_EQ(targets, (QStringList{QStringLiteral("event:https://tesmora.app/privacy.html"),
                                    QStringLiteral("event:https://tesmora.app/terms.html")}));
    for (const QString& target : targets)
        activate(*labels.front(), target);
    EXPECT_EQ(urls.opened,
              (QStringList{QStringLiteral("https://tesmora.app/privacy.html"), QStringLiteral("https://tesmora.app/terms.html")}));
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
}

} // namespace
