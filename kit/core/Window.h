#pragma once

#include "kit/core/WindowAttributes.h"
#include "kit/events/EventDispatcher.h"

#include <QPointer>
#include <QWidget>

namespace kit {

class Stage;

// A top-level window that holds one stage filling it. Events: "minimize", "restore"
// (back from minimised), "activate", "deactivate", "resize", "move", and "close" when
// the user or code asks the window to close: the event is cancelable, and preventing it
// keeps the window open. An uncancelled close hides the window and emits closed().
class Window : public QWidget, public EventDispatcher {
    Q_OBJECT
public:
    inline static const QString MINIMIZE = QStringLiteral("minimize");
    inline static const QString RESTORE = QStringLiteral("restore");
    inline static const QString MOVE = QStringLiteral("move");

    explicit Window(const WindowAttributes& attributes = {});
    ~Window() override;

    Stage* stage() const { return _stage; }
    const WindowAttributes& attributes() const { return _attributes; }

    QString title() const { return windowTitle(); }
    void set_title(const QString& title);
    // Sizes the window's content area; works also when the user may not resize it.
    void resize(int width, int height);
    void setMinSize(int width, int height);
    bool resizable() const { return _attributes.resizable; }
    bool fullscreen() const { return isFullScreen(); }
    void set_fullscreen(bool value);
    bool minimized() const { return isMinimized(); }
    void set_minimized(bool value);
    double frameRate() const;
    void set_frameRate(double framesPerSecond);

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void watchWindowHandle();
    void syncStage();

    WindowAttributes _attributes;
    Stage* _stage;
    QPointer<QWindow> _watched;
    bool _wasMinimized = false;
};

} // namespace kit
