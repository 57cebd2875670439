// The About popup's version line, its links and its ways out.
#include "app/views/core/PopupFixture.h"

#include "scripts/data/Constants.h"
#include "views/components/AboutPopup.h"

#include "kit/controls/Button.h"
#include "kit/events/Keyboard.h"
#include "kit/testing/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWindow>

using namespace tesmora;

namespace {

// Opens the About popup over a fixed version entry and checks what it shows, how it closes, where
// its links lead and how Tab moves through it. The entry sits in metadata shared by the whole
// process, so it is set before a popup is made and cleared when the test ends, leaving nothing for
// later tests.
struct AboutTest : test::PopupFixture {
    AboutTest() { Constants::APPLICATION_META = {{QStringLiteral("version"), QStringLiteral("0.0.3")}}; }
    ~AboutTest() override { Constants::APPLICATION_META.clear(); }
    AboutPopup* makePopup()
    {
        auto* popup = new AboutPopup;
        show(popup);
        return popup;
    }
};

TEST_F(AboutTest, NamesTheVersionAndIsSizedFromTheApplication)
{
    AboutPopup* popup = makePopup();
    EXPECT_EQ(popup->title(), QStringLiteral("About"));
    EXPECT_EQ(popup->width(), 520);
    EXPECT_EQ(popup->height(), 360);
    QStringList texts;
    // The search covers labels at any depth, so the version line may move within the popup; the
    // entry 0.0.3 has to come out with its prefix and suffix around it.
    for (kit::Label* label : popup->findChildren<kit::Label*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 0.0.3 (Alpha)")));
    kit::test::saveScreenshot(*stage, QStringLiteral("about-popup"));
}

TEST_F(AboutTest, TheCloseButtonAndEscapeRemoveIt)
{
    // A QPointer turns null if removal deletes the popup, so the check after closing never uses a
    // dangling address.
    QPointer<AboutPopup> byButton = makePopup();
    ASSERT_TRUE(byButton->closeButton() && byButton->closeButton()->visible());
    byButton->closeButton()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(byButton));

    QPointer<AboutPopup> byEscape = makePopup();
    pressKey(*byEscape, kit::Keyboard::ESCAPE);
    EXPECT_FALSE(kit::PopUpManager::isPopUp(byEscape));
}

TEST_F(AboutTest, EachLinkOpensItsTargetOnceAndThePopupStays)
{
    test::OpenedUrls urls;
    AboutPopup* popup = makePopup();
    const auto labels = linkLabels(*popup);
    ASSERT_EQ(labels.size(), 1u);
    const QStringList targets = linkTargets(*labels.front());
    const QStringList expected = {
        QStringLiteral("mailto:hello@tesmora.app"),        QStringLiteral("https://tesmora.app/privacy.html"),
        QStringLiteral("https://tesmora.app/terms.html"),  QStringLiteral("https://tesmora.app/disclaimer.html"),
        QStringLiteral("https://tesmora.app/data-usage.html"),
    };
    ASSERT_EQ(targets.size(), expected.size());
    for (const QString& target : targets)
        activate(*labels.front(), target);
    // Comparing whole lists checks order and count together: a link that opened twice would give
    // six entries instead of five.
    EXPECT_EQ(urls.opened, expected);
    EXPECT_TRUE(kit::PopUpManager::isPopUp(popup));
}

} // namespace

// Tab goes round the popup's stops, and each shows where it is: the links their
// highlight, every other stop its ring. None is a stop that shows nothing.
TEST_F(AboutTest, EveryTabStopShowsWhereItIs)
{
    AboutPopup* popup = makePopup();
    // Qt reports no focus widget while none of its windows is active, and the first Tab would then
    // fail.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // All links share this one label, so the focus can stay on it for several presses; its
    // selected text tells which link is current.
    QLabel* links = linkLabels(*popup).front()->textDisplay()->label();
    QStringList seen;
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && popup->isAncestorOf(focus)) << "Tab stays in the popup";
        if (focus == links) {
            seen << links->selectedText();
            EXPECT_FALSE(links->selectedText().isEmpty()) << "a link in focus is highlighted, after " << seen.join(", ").toStdString();
            continue;
        }
        // A plain widget gives null here, which still names its class in the message but fails the
        // ring check.
        const auto* control = qobject_cast<kit::Control*>(focus);
        seen << (control ? control->metaObject()->className() : focus->metaObject()->className());
        EXPECT_TRUE(control && control->showsFocusRing()) << "a stop with its ring, after " << seen.join(", ").toStdString();
    }
    // Only presence counts, so the order of the stops and repeats after a full round do not
    // matter.
    for (const char* link : {"Privacy Policy", "Terms of Use", "Disclaimer", "Data Usage"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(link))) << link;
}
