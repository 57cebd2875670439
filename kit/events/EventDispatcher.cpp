/*
 * Keeps listeners in one priority-sorted list per event type and runs them when an event is
 * dispatched. Registration goes through addKeyed and insert, removal through eraseIf, which also
 * marks entries so that a running delivery passes over them. dispatchEvent fixes the bubbling path
 * first, then calls deliver on the target and on each parent. Listeners may destroy dispatchers on
 * the way, so weak copies of _alive are checked before a dispatcher is used again.
 */
#include "kit/events/EventDispatcher.h"

#include "platform/MainThread.h"

#include <algorithm>

namespace kit {

EventDispatcher::EventDispatcher() : _alive(std::make_shared<char>(1)) {}

EventDispatcher::~EventDispatcher() = default;

ListenerId EventDispatcher::addEventListener(const QString& type, Listener listener, int priority)
{
    return addKeyed(type, std::move(listener), priority, nullptr, {}, {});
}

ListenerId EventDispatcher::addKeyed(const QString& type, Listener call, int priority, const void* owner,
                                     std::string key, std::function<bool()> ownerAlive)
{
    // An empty function would throw when called, so it is not stored and the zero id is returned.
    if (!call)
        return {};
    // A repeated registration returns the first one's id and keeps its priority, even if another
    // was passed. Listeners added without an owner skip this check and may be stored many times.
    if (owner && !key.empty()) {
        for (const auto& e : _listeners.value(type)) {
            if (!e->removed && e->owner == owner && e->key == key)
                return ListenerId{e->id};
        }
    }
    auto entry = std::make_shared<Entry>();
    // The counter starts at 1 and only grows, so 0 can mean "none" and a removed listener's id
    // does not come to name another.
    entry->id = _nextId++;
    entry->priority = priority;
    entry->call = std::move(call);
    entry->owner = owner;
    entry->key = std::move(key);
    entry->ownerAlive = std::move(ownerAlive);
    // The id is read before the entry is moved into insert.
    const ListenerId id{entry->id};
    insert(type, std::move(entry));
    return id;
}

void EventDispatcher::insert(const QString& type, std::shared_ptr<Entry> entry)
{
    EntryList& list = _listeners[type];
    const bool wasEmpty = list.empty();
    // After every entry of higher or equal priority: equal priorities keep registration order.
    auto pos = std::find_if(list.begin(), list.end(),
                            [&](const std::shared_ptr<Entry>& e) { return e->priority < entry->priority; });
    // With priorities 5, 0, 0 in the list, a new 3 goes right after the 5 and a new 0 goes last.
    list.insert(pos, std::move(entry));
    if (wasEmpty)
        listenersChanged(type);
}

void EventDispatcher::eraseIf(const std::function<bool(const Entry&)>& match)
{
    // Emptied types are reported only after the loop: an override of listenersChanged may add or
    // remove listeners, which would invalidate the iterator.
    QStringList emptied;
    for (auto it = _listeners.begin(); it != _listeners.end();) {
        EntryList& list = it.value();
        const bool hadAny = !list.empty();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::shared_ptr<Entry>& e) {
                                      if (!match(*e))
                                          return false;
                                      e->removed = true; // a dispatch in progress skips it
                                      return true;
                                  }),
                   list.end());
        if (hadAny && list.empty()) {
            emptied.append(it.key());
            it = _listeners.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& type : emptied)
        listenersChanged(type);
}

void EventDispatcher::removeEventListener(ListenerId id)
{
    if (!id)
        return;
    eraseIf([&](const Entry& e) { return e.id == id.value; });
}

void EventDispatcher::removeKeyed(const QString& type, const void* owner, const std::string& key)
{
    auto it = _listeners.find(type);
    if (it == _listeners.end())
        return;
    // Stays 0 when nothing matches, and removeEventListener ignores that id.
    quint64 id = 0;
    for (const auto& e : it.value()) {
        if (e->owner == owner && e->key == key)
            id = e->id;
    }
    removeEventListener(ListenerId{id});
}

void EventDispatcher::removeEventListenersOf(const void* owner)
{
    if (owner)
        eraseIf([&](const Entry& e) { return e.owner == owner; });
}

void EventDispatcher::removeAllEventListeners()
{
    eraseIf([](const Entry&) { return true; });
}

bool EventDispatcher::hasEventListener(const QString& type) const
{
    return listenerCount(type) > 0;
}

int EventDispatcher::listenerCount(const QString& type) const
{
    auto it = _listeners.constFind(type);
    return it == _listeners.cend() ? 0 : static_cast<int>(it.value().size());
}

bool EventDispatcher::deliver(Event& event)
{
    auto it = _listeners.constFind(event.type());
    if (it == _listeners.cend())
        return true;
    // A snapshot: listeners added during delivery wait for the next event; removed ones are skipped.
    const EntryList snapshot = it.value();
    // The token's only strong reference is a member, so it expires when a listener destroys this
    // dispatcher.
    std::weak_ptr<char> alive = _alive;
    for (const auto& entry : snapshot) {
        if (entry->removed || (entry->ownerAlive && !entry->ownerAlive()))
            continue;
        event._currentTarget = this;
        try {
            entry->call(event);
        } catch (...) {
            platform::reportUncaught(std::current_exception());
        }
        // From here no member may be touched if the dispatcher is gone. The local snapshot still
        // owns the entries, so a callable stays valid while it runs even if it removed itself.
        if (alive.expired())
            return false;
        if (event._stoppedImmediately)
            break;
    }
    return true;
}

bool EventDispatcher::dispatchEvent(Event& event)
{
    // An event delivered before starts afresh, as a new event would.
    event.resetDelivery();
    event._target = this;

    // Collected before any listener runs, so moving the target to another parent during delivery
    // does not change the route. Each parent is paired with its token because a listener may
    // destroy it.
    std::vector<std::pair<EventDispatcher*, std::weak_ptr<char>>> path;
    if (event.bubbles()) {
        for (EventDispatcher* p = bubbleParent(); p; p = p->bubbleParent())
            path.emplace_back(p, p->_alive);
    }

    event._phase = Event::Phase::AtTarget;
    const bool targetAlive = deliver(event);
    Q_UNUSED(targetAlive);
    event._phase = Event::Phase::Bubbling;
    // Works on locals and the event only, so bubbling goes on even when the target died in its own
    // delivery. A parent that is gone ends the route for those above it too.
    for (auto& [dispatcher, alive] : path) {
        if (event._stopped || alive.expired())
            break;
        dispatcher->deliver(event);
    }
    event._phase = Event::Phase::None;
    event._currentTarget = nullptr;
    return !event.isDefaultPrevented();
}

bool EventDispatcher::dispatchEvent(const QString& type, bool bubbles)
{
    Event event(type, bubbles);
    return dispatchEvent(event);
}

ListenerId ScopedListeners::add(EventDispatcher* dispatcher, const QString& type, Listener listener, int priority)
{
    if (!dispatcher)
        return {};
    const ListenerId id = dispatcher->addEventListener(type, std::move(listener), priority);
    _entries.push_back({dispatcher, dispatcher->aliveToken(), id});
    return id;
}

void ScopedListeners::clear()
{
    // Swapped out first, so that an add or clear reached through a removal works on a fresh list
    // and not on the one being walked.
    std::vector<Held> entries;
    entries.swap(_entries);
    for (const Held& h : entries) {
        if (!h.alive.expired())
            h.dispatcher->removeEventListener(h.id);
    }
}

} // namespace kit
