#pragma once
// Popups over a 1300 by 900 top-level application, the links of their HTML labels
// activated as a click would, and the addresses handed to the system's default handler.

#include "ShellFixture.h"

#include "kit/controls/Label.h"
#include "kit/controls/TextDisplay.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/PopUpManager.h"

#include <QDesktopServices>
#include <QLabel>
#include <QRegularExpression>
#include <QUrl>

namespace tesmora::test {

// Records the web and mail addresses opened while it lives, instead of opening them.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open");
    }
    ~OpenedUrls() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }
    Q_INVOKABLE void open(const QUrl& url) { opened.append(url.toString()); }
    QStringList opened;
};

struct PopupFixture : ShellFixture {
    PopupFixture()
    {
        top = new kit::LayoutGroup;
        top->set_autoSizeMode(kit::AutoSizeMode::STAGE);
        stage->addChild(top);
        stage->validateNow();
        kit::PopUpManager::set_topLevelApplication(top);
    }
    ~PopupFixture() override { kit::PopUpManager::set_topLevelApplication(nullptr); }

    void show(kit::DisplayObject* popup)
    {
        kit::PopUpManager::addPopUp(popup, top, true, true);
        stage->validateNow();
    }

    // The targets of the label's links, in order.
    static QStringList linkTargets(const kit::Label& label)
    {
        QStringList targets;
        static const QRegularExpression href(QStringLiteral("href='([^']*)'"));
        for (auto it = href.globalMatch(label.htmlText()); it.hasNext();)
            targets.append(it.next().captured(1));
        return targets;
    }
    // Activates a link of the label as the user's click does.
    static void activate(kit::Label& label, const QString& target)
    {
        emit label.textDisplay()->label()->linkActivated(target);
    }
    // Every label below object that shows links.
    static std::vector<kit::Label*> linkLabels(QObject& object)
    {
        std::vector<kit::Label*> found;
        for (kit::Label* label : object.findChildren<kit::Label*>()) {
            if (label->htmlText().contains(QLatin1String("href=")))
                found.push_back(label);
        }
        return found;
    }
    static void pressKey(kit::DisplayObject& target, int keyCode)
    {
        kit::KeyboardEvent event(kit::KeyboardEvent::KEY_DOWN, keyCode);
        target.dispatchEvent(event);
    }

    kit::LayoutGroup* top = nullptr;
};

} // namespace tesmora::test
