#pragma once

#include <QString>
#include <memory>

namespace kit {

class EventDispatcher;

// An event: a type text, whether it bubbles along the display parents, whether its
// default action can be prevented, and where it is being delivered. Subclasses add
// a payload and override clone().
class Event {
public:
    // Common event types.
    inline static const QString ACTIVATE = QStringLiteral("activate");
    inline static const QString ADDED_TO_STAGE = QStringLiteral("addedToStage");
    inline static const QString CANCEL = QStringLiteral("cancel");
    inline static const QString CHANGE = QStringLiteral("change");
    inline static const QString CLOSE = QStringLiteral("close");
    inline static const QString COMPLETE = QStringLiteral("complete");
    inline static const QString DEACTIVATE = QStringLiteral("deactivate");
    inline static const QString ENTER_FRAME = QStringLiteral("enterFrame");
    inline static const QString INIT = QStringLiteral("init");
    inline static const QString OPEN = QStringLiteral("open");
    inline static const QString REMOVED_FROM_STAGE = QStringLiteral("removedFromStage");
    inline static const QString RESIZE = QStringLiteral("resize");
    inline static const QString SELECT = QStringLiteral("select");

    enum class Phase { None, AtTarget, Bubbling };

    explicit Event(QString type, bool bubbles = false, bool cancelable = false);
    virtual ~Event() = default;

    const QString& type() const { return _type; }
    bool bubbles() const { return _bubbles; }
    bool cancelable() const { return _cancelable; }
    // The dispatcher the event was dispatched on, and the one whose listeners run now.
    EventDispatcher* target() const { return _target; }
    EventDispatcher* currentTarget() const { return _currentTarget; }
    Phase eventPhase() const { return _phase; }

    // Has an effect only on cancelable events.
    void preventDefault();
    bool isDefaultPrevented() const { return _defaultPrevented; }
    // Listeners of the current dispatcher still run; no further dispatcher is visited.
    void stopPropagation() { _stopped = true; }
    // No further listener runs at all.
    void stopImmediatePropagation() { _stopped = _stoppedImmediately = true; }

    // A copy of type, flags and payload, fresh for another dispatch.
    virtual std::unique_ptr<Event> clone() const;

    template <typename T>
    T* as() { return dynamic_cast<T*>(this); }
    template <typename T>
    const T* as() const { return dynamic_cast<const T*>(this); }

protected:
    Event(const Event& other);
    Event& operator=(const Event&) = delete;

private:
    friend class EventDispatcher;
    void resetDelivery();

    QString _type;
    bool _bubbles = false;
    bool _cancelable = false;
    bool _defaultPrevented = false;
    bool _stopped = false;
    bool _stoppedImmediately = false;
    Phase _phase = Phase::None;
    EventDispatcher* _target = nullptr;
    EventDispatcher* _currentTarget = nullptr;
};

// An event with a text payload ("link" events, error events with a message).
class TextEvent : public Event {
public:
    inline static const QString LINK = QStringLiteral("link");

    TextEvent(QString type, QString text, bool bubbles = false, bool cancelable = false);
    const QString& text() const { return _text; }
    std::unique_ptr<Event> clone() const override;

private:
    QString _text;
};

// A failure reported as an event: "ioError", "securityError", "error".
class ErrorEvent : public TextEvent {
public:
    inline static const QString ERROR = QStringLiteral("error");
    inline static const QString IO_ERROR = QStringLiteral("ioError");
    inline static const QString SECURITY_ERROR = QStringLiteral("securityError");
    inline static const QString UNCAUGHT_ERROR = QStringLiteral("uncaughtError");

    ErrorEvent(QString type, QString text, int errorID = 0);
    int errorID() const { return _errorID; }
    std::unique_ptr<Event> clone() const override;

private:
    int _errorID = 0;
};

// Progress of a transfer: bytes done and expected (0 when unknown).
class ProgressEvent : public Event {
public:
    inline static const QString PROGRESS = QStringLiteral("progress");
    inline static const QString OUTPUT_PROGRESS = QStringLiteral("outputProgress");

    ProgressEvent(QString type, qint64 bytesLoaded, qint64 bytesTotal);
    qint64 bytesLoaded() const { return _bytesLoaded; }
    qint64 bytesTotal() const { return _bytesTotal; }
    std::unique_ptr<Event> clone() const override;

private:
    qint64 _bytesLoaded = 0;
    qint64 _bytesTotal = 0;
};

} // namespace kit
