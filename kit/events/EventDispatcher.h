#pragma once

#include "kit/events/Event.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace kit {

using Listener = std::function<void(Event&)>;

// Identifies one registered listener. Zero means "none".
struct ListenerId {
    quint64 value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const ListenerId&) const = default;
};

// Delivers events to listeners registered by type. Listeners run by priority, higher
// first; equal priorities run in registration order. A listener may add or remove
// listeners, or destroy the dispatcher, while an event is delivered. An exception a
// listener throws is handed to the uncaught-error handler and delivery goes on.
//
// Listeners registered with an owner and a member function have an identity: adding
// the same (type, owner, method) again has no effect, and a QObject owner that is
// destroyed is never called. There is no garbage collector: an owner removes its
// listeners in dispose() (removeEventListenersOf) or through ScopedListeners.
class EventDispatcher {
public:
    EventDispatcher();
    virtual ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    ListenerId addEventListener(const QString& type, Listener listener, int priority = 0);

    template <typename T, typename E>
    ListenerId addEventListener(const QString& type, T* owner, void (T::*method)(E&), int priority = 0)
    {
        static_assert(std::is_base_of_v<Event, E>, "listener methods take an event");
        Listener call = [owner, method](Event& e) {
            if constexpr (std::is_same_v<E, Event>) {
                (owner->*method)(e);
            } else if (E* typed = dynamic_cast<E*>(&e)) {
                (owner->*method)(*typed);
            }
        };
        return addKeyed(type, std::move(call), priority, owner, methodKey(method), guardFor(owner));
    }

    void removeEventListener(ListenerId id);

    template <typename T, typename E>
    void removeEventListener(const QString& type, T* owner, void (T::*method)(E&))
    {
        removeKeyed(type, owner, methodKey(method));
    }

    // Removes every listener that was registered with owner.
    void removeEventListenersOf(const void* owner);
    void removeAllEventListeners();

    bool hasEventListener(const QString& type) const;
    int listenerCount(const QString& type) const;

    // Delivers event here and, when it bubbles, to each bubbleParent() in turn.
    // Returns false when a listener prevented the default action.
    bool dispatchEvent(Event& event);
    bool dispatchEvent(const QString& type, bool bubbles = false);

    // Shared with handles that must know whether the dispatcher still exists.
    std::weak_ptr<void> aliveToken() const { return _alive; }

protected:
    // The next dispatcher on a bubbling event's way; display objects return their parent.
    virtual EventDispatcher* bubbleParent() const { return nullptr; }
    // Called when the first listener of a type is added or the last removed
    // (the stage starts and stops its frame clock this way).
    virtual void listenersChanged(const QString& type) { Q_UNUSED(type); }

private:
    struct Entry {
        quint64 id = 0;
        int priority = 0;
        Listener call;
        const void* owner = nullptr;
        std::string key;
        std::function<bool()> ownerAlive;
        bool removed = false;
    };
    using EntryList = std::vector<std::shared_ptr<Entry>>;

    template <typename M>
    static std::string methodKey(M method)
    {
        std::string key(sizeof(M), '\0');
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    template <typename T>
    static std::function<bool()> guardFor(T* owner)
    {
        if constexpr (std::is_base_of_v<QObject, T>) {
            QPointer<const QObject> guard(owner);
            return [guard] { return !guard.isNull(); };
        } else {
            Q_UNUSED(owner);
            return {};
        }
    }

    ListenerId addKeyed(const QString& type, Listener call, int priority, const void* owner, std::string key,
                        std::function<bool()> ownerAlive);
    void removeKeyed(const QString& type, const void* owner, const std::string& key);
    void insert(const QString& type, std::shared_ptr<Entry> entry);
    void eraseIf(const std::function<bool(const Entry&)>& match);
    // Runs this dispatcher's listeners; false when the dispatcher died meanwhile.
    bool deliver(Event& event);

    QHash<QString, EntryList> _listeners;
    std::shared_ptr<char> _alive;
    quint64 _nextId = 1;
};

// Remembers listeners and removes them all at once (in dispose() or destruction),
// skipping dispatchers that are already gone.
class ScopedListeners {
public:
    ScopedListeners() = default;
    ~ScopedListeners() { clear(); }
    ScopedListeners(const ScopedListeners&) = delete;
    ScopedListeners& operator=(const ScopedListeners&) = delete;

    ListenerId add(EventDispatcher* dispatcher, const QString& type, Listener listener, int priority = 0);
    void clear();
    bool empty() const { return _entries.empty(); }

private:
    struct Held {
        EventDispatcher* dispatcher;
        std::weak_ptr<void> alive;
        ListenerId id;
    };
    std::vector<Held> _entries;
};

} // namespace kit
