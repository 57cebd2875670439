// The application events and the bus.
#include "scripts/events/ApplicationEvent.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/vos/TesmoraItem.h"

#include <gtest/gtest.h>

using namespace tesmora;

// Two events with opposite settings are compared: the plain one shows the defaults (no value, not
// bubbling, cancelable), and the cloned one carries 42, true and false, so a clone that fell back
// to any default would fail here.
TEST(ApplicationEvent, DefaultsAndClone)
{
    const ApplicationEvent plain(ApplicationEvent::LOGGED_IN);
    EXPECT_EQ(plain.type(), "event-logged-in");
    EXPECT_FALSE(plain.value().isValid());
    EXPECT_FALSE(plain.bubbles());
    EXPECT_TRUE(plain.cancelable());

    const ApplicationEvent full(ApplicationEvent::RESIZED, 42, true, false);
    const auto copy = full.clone();
    const auto* typed = copy->as<ApplicationEvent>();
    // Asserted rather than expected, because the lines below read through this pointer.
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->type(), "event-application-resized");
    EXPECT_EQ(typed->value(), QVariant(42));
    EXPECT_TRUE(typed->bubbles());
    EXPECT_FALSE(typed->cancelable());
    EXPECT_EQ(ApplicationEvent::LOGOUT, "event-logout");
}

TEST(DataManagerEvent, TypesAndClone)
{
    EXPECT_EQ(DataManagerEvent::ITEM_SAVED, "event-item-saved");
    EXPECT_EQ(DataManagerEvent::COLLECTION_LOADED, "event-collection-loaded");
    EXPECT_EQ(DataManagerEvent::PATHS_NORMALIZED, "event-paths-normalized");
    auto item = std::make_shared<TesmoraItem>();
    const DataManagerEvent event(DataManagerEvent::ITEM_SAVED, item, 3, true, false);
    const auto copy = event.clone();
    const auto* typed = copy->as<DataManagerEvent>();
    ASSERT_NE(typed, nullptr);
    // Shared pointers compare by address, so a clone that built a new entry with equal contents
    // would fail.
    EXPECT_EQ(typed->value(), item) << "the same entry, not a copy";
    EXPECT_EQ(typed->index(), 3);
    EXPECT_TRUE(typed->bubbles());
    EXPECT_FALSE(typed->cancelable());
    const DataManagerEvent defaults(DataManagerEvent::COLLECTION_LOADED, nullptr);
    EXPECT_EQ(defaults.index(), -1);
    EXPECT_TRUE(defaults.cancelable());
}

TEST(GlobalEventDispatcher, OneBusForEveryone)
{
    GlobalEventDispatcher* bus = GlobalEventDispatcher::getInstance();
    EXPECT_EQ(GlobalEventDispatcher::getInstance(), bus);
    int heard = 0;
    // The bus outlives this test while the listener refers to the local counter, so the
    // registration must not outlast the test body.
    kit::ScopedListeners listeners;
    listeners.add(bus, DataManagerEvent::COLLECTION_LOADED, [&](kit::Event& e) {
        ++heard;
        EXPECT_EQ(e.target(), bus);
    });
    DataManagerEvent loaded(DataManagerEvent::COLLECTION_LOADED, nullptr);
    GlobalEventDispatcher::getInstance()->dispatchEvent(loaded);
    // The target is checked inside the listener, so without this count a bus that delivered
    // nothing would pass unnoticed.
    EXPECT_EQ(heard, 1);

    GlobalEventDispatcher other; // a separate dispatcher nobody listens to
    EXPECT_EQ(GlobalEventDispatcher::getInstance(), bus);
    // The same event type goes out again, so a count still at 1 shows that listeners belong to one
    // dispatcher and are not shared between them.
    other.dispatchEvent(loaded);
    EXPECT_EQ(heard, 1);
}
