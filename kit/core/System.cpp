/*
 * Stateless wrappers that pass requests on to Qt or the platform layer and cover the cases where
 * the surroundings lack something. Without a screen or clipboard the getters return empty values,
 * and exit() also works when there is no current Application.
 */
#include "kit/core/System.h"

#include "kit/core/Application.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSysInfo>
#include <QUrl>
#include <cstdio>

namespace kit {

QString System::applicationStorageDirectory()
{
    return platform::storageDirectory();
}

QString System::applicationDirectory()
{
    return platform::installationDirectory();
}

QString System::platformLabel()
{
    return QSysInfo::prettyProductName();
}

bool System::openURL(const QString& url)
{
    // Strict parsing makes a malformed address invalid instead of letting Qt repair it into
    // something else. The test below then also refuses "mailto:" with nothing after it, and an
    // https address without a host.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // Only web pages and mail addresses: an address from outside must not start programs
    // or open local files.
    const bool allowed = parsed.isValid() && ((scheme == QLatin1String("https") && !parsed.host().isEmpty()) ||
                                              (scheme == QLatin1String("mailto") && !parsed.path().isEmpty()));
    if (!allowed) {
        // Only the scheme is traced, not the whole address.
        platform::trace(QStringLiteral("openURL refused an address of scheme \"%1\"").arg(scheme));
        return false;
    }
    return QDesktopServices::openUrl(parsed);
}

Rectangle System::mainScreenBounds()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect r = screen->geometry();
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

Rectangle System::mainScreenAvailableBounds()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect r = screen->availableGeometry();
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

QString System::clipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void System::setClipboardText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void System::exit(int code)
{
    if (Application* app = Application::current())
        app->exit(code);
    else
        QCoreApplication::exit(code);
}

void System::showFatalError(const QString& message)
{
    // Written first, so the message is out even when no box can be shown.
    std::fprintf(stderr, "Error: %s\n", message.toLocal8Bit().constData());
    const QString platformName = QGuiApplication::platformName();
    // The cast gives null when there is no application object or only a console one. The two named
    // platforms draw on no real display, so nobody could close the modal box and the call would
    // not return.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        platformName == QLatin1String("offscreen") || platformName == QLatin1String("minimal"))
        return;
    QMessageBox::critical(nullptr, QStringLiteral("Error"), message);
}

} // namespace kit
