/*
 * Runs a virtual X server as a child process and reaches it by two routes: xcb requests over one
 * connection, opened at first use and then kept, and a new xdotool process for each call that
 * needs one. The constructor blocks until the server has reported its display number; until then
 * the display string is empty, which is how a failed start shows later. A window id from
 * findWindow is what the geometry, size hint and close calls take. syncWithXServer stands apart:
 * it works on the calling program's own Qt connection, not on the server object.
 */
#include "support/Xvfb.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace testing_support {

struct Xvfb::Connection {
    explicit Connection(const QString& display)
    {
        // xcb_connect returns an object even when it fails, so the error check decides; screen
        // then stays null, and the destructor still has to release the link.
        link = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
        if (xcb_connection_has_error(link))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(link));
        // Roots can only be walked one by one; if the list ends before screenNumber, screen
        // becomes null and ok() is false.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        screen = it.rem ? it.data : nullptr;
    }
    ~Connection()
    {
        if (link)
            xcb_disconnect(link);
    }
    bool ok() const { return link && !xcb_connection_has_error(link) && screen; }
    xcb_atom_t atom(const char* name) const
    {
        // The 0 asks the server to create the atom if it does not exist yet; the length leaves out
        // the terminating null. The caller owns the reply and frees it.
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(link, xcb_intern_atom(link, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    xcb_connection_t* link = nullptr;
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
};

Xvfb::Xvfb(QSize screen) : _screen(screen), _server(std::make_unique<QProcess>())
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        _error = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
        return;
    }
    const QString geometry = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    // Standard output must carry nothing but the display number; standard error is kept apart for
    // the failure message below.
    _server->setProcessChannelMode(QProcess::SeparateChannels);
    _server->start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), geometry, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!_server->waitForStarted(10000)) {
        _error = QStringLiteral("Xvfb did not start");
        return;
    }
    // The server writes its display number once it accepts connections.
    QByteArray out;
    // The newline marks the number as complete, as a first read could bring just the "1" of "12".
    // Waiting in slices of 200 ms lets the loop notice a server that has exited.
    QDeadlineTimer deadline(20000);
    while (!out.contains('\n') && !deadline.hasExpired() && _server->state() == QProcess::Running) {
        _server->waitForReadyRead(200);
        out += _server->readAllStandardOutput();
    }
    // "99\n" is trimmed to 99 and becomes ":99"; empty output fails the conversion and leaves the
    // display unset.
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        _error = QStringLiteral("Xvfb reported no display: ") + QString::fromLocal8Bit(_server->readAllStandardError());
        return;
    }
    _display = QStringLiteral(":%1").arg(number);
}

Xvfb::~Xvfb()
{
    // Disconnect while the server is still there, then ask it to exit before resorting to a kill.
    _connection.reset();
    if (_server && _server->state() != QProcess::NotRunning) {
        _server->terminate();
        if (!_server->waitForFinished(5000)) {
            _server->kill();
            _server->waitForFinished(5000);
        }
    }
}

bool Xvfb::running() const
{
    // Both halves count: the process can run without having reported a display, and it can die
    // after reporting one.
    return !_display.isEmpty() && _server->state() == QProcess::Running;
}

QProcessEnvironment Xvfb::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), _display);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A program that prefers Wayland could otherwise open its windows in the user's session.
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

Xvfb::Connection& Xvfb::connection() const
{
    // A failed connection is kept as well and not retried, so callers check ok().
    if (!_connection)
        _connection = std::make_unique<Connection>(_display);
    return *_connection;
}

QImage Xvfb::grabScreen() const
{
    Connection& c = connection();
    if (!running() || !c.ok())
        return {};
    const std::uint16_t width = c.screen->width_in_pixels;
    const std::uint16_t height = c.screen->height_in_pixels;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c.link, xcb_get_image(c.link, XCB_IMAGE_FORMAT_Z_PIXMAP, c.screen->root, 0, 0, width, height, ~0u), nullptr);
    if (!reply)
        return {};
    QImage image;
    const int length = xcb_get_image_data_length(reply);
    // A 24-bit screen comes as 32 bits per pixel, blue first: Qt's RGB32 on this machine.
    if (reply->depth == 24 && length == width * height * 4) {
        // The inner QImage only wraps the reply's memory; copy() must take the pixels before the
        // reply is freed.
        image = QImage(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32).copy();
    }
    std::free(reply);
    return image;
}

std::optional<QString> Xvfb::xdotool(const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("xdotool"), arguments);
    // A program that cannot be started also ends here, since waitForFinished then returns false.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

quint32 Xvfb::findWindow(const QString& title) const
{
    // xdotool reads the name as a regular expression: "a.b" becomes "^a\.b$", which does not match
    // "axb".
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    const auto out = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
    if (!out)
        return 0;
    const QStringList ids = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With several matches the last id listed wins: "41\n42\n" gives 42.
    return ids.isEmpty() ? 0 : ids.last().toUInt();
}

std::optional<QRect> Xvfb::windowGeometry(quint32 window) const
{
    Connection& c = connection();
    if (!c.ok())
        return std::nullopt;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c.link, xcb_get_geometry(c.link, window), nullptr);
    if (!geometry)
        return std::nullopt;
    // A window's geometry is relative to its parent, so its own corner (0, 0) is translated to
    // root coordinates.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        c.link, xcb_translate_coordinates(c.link, window, c.screen->root, 0, 0), nullptr);
    std::optional<QRect> result;
    if (origin)
        result = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(origin);
    std::free(geometry);
    return result;
}

std::optional<QSize> Xvfb::minimumSize(quint32 window) const
{
    Connection& c = connection();
    if (!c.ok())
        return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c.link, xcb_get_property(c.link, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr);
    std::optional<QSize> result;
    // The size hints: flags, four obsolete fields, then the minimum width and height.
    constexpr std::uint32_t MIN_SIZE_FLAG = 1u << 4;
    // Index 6 is the highest one read, so at least seven 32-bit values (28 bytes) must be present.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 7 * 4) {
        const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // Without this bit the window has set no minimum, whatever the two fields hold.
        if (hints[0] & MIN_SIZE_FLAG)
            result = QSize(int(hints[5]), int(hints[6]));
    }
    std::free(reply);
    return result;
}

bool Xvfb::closeWindow(quint32 window) const
{
    Connection& c = connection();
    if (!c.ok())
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = c.atom("WM_PROTOCOLS");
    message.data.data32[0] = c.atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(c.link, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // True means the request was sent, not that the window has closed; a caller has to wait for
    // that itself.
    return xcb_flush(c.link) > 0;
}

void syncWithXServer()
{
    // Requests are ordered only within one connection, so the round trip must use the one Qt draws
    // through.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    // A round trip: the server answers a request only after the ones sent before it.
    xcb_connection_t* link = x11->connection();
    std::free(xcb_get_input_focus_reply(link, xcb_get_input_focus(link), nullptr));
}

} // namespace testing_support
