#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace testing_support {

// A private X server for tests that must see what a real display shows: it starts
// "Xvfb -displayfd 1 -screen 0 <W>x<H>x24 -nolisten tcp" (the server picks a free
// display and reports it), runs programs on Qt's xcb platform against it, grabs the
// screen as the server holds it, finds, measures and closes top-level windows, and sends
// input through xdotool. No window manager runs: windows sit where their program puts
// them. The server stops with the object.
class Xvfb {
public:
    explicit Xvfb(QSize screen = {1920, 1080});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // False when the server could not be started (the reason is in error()).
    bool running() const;
    const QString& error() const { return _error; }
    // ":<n>"
    const QString& display() const { return _display; }
    QSize screenSize() const { return _screen; }

    // base with DISPLAY pointing here and QT_QPA_PLATFORM=xcb.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // The whole screen, read back from the server (a null image on failure).
    QImage grabScreen() const;

    // Runs xdotool with the arguments against this display; its standard output, or
    // nothing when it failed.
    std::optional<QString> xdotool(const QStringList& arguments, int timeoutMs = 10000) const;
    // The visible top-level window whose title is exactly title; 0 when there is none.
    quint32 findWindow(const QString& title) const;
    // A window's place on the screen and size.
    std::optional<QRect> windowGeometry(quint32 window) const;
    // The minimum size a window asks the window manager for (its size hints).
    std::optional<QSize> minimumSize(quint32 window) const;
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    bool closeWindow(quint32 window) const;

private:
    struct Connection;
    Connection& connection() const;

    QSize _screen;
    QString _display;
    QString _error;
    std::unique_ptr<QProcess> _server;
    mutable std::unique_ptr<Connection> _connection;
};

// In a program that runs on the X server (a test's host): returns once the server has
// handled every request this program sent it, drawing included. Does nothing off xcb.
void syncWithXServer();

} // namespace testing_support
