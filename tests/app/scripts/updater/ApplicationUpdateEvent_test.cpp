// The updater's event: its defaults, its types and a clone that shares the payload.
#include "scripts/updater/ApplicationUpdateEvent.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace tesmora;

TEST(ApplicationUpdateEvent, DefaultsAreNoValueNoBubblingAndCancelable)
{
    // Only the type is passed, so the value and both flags are the constructor's defaults.
    const ApplicationUpdateEvent event(ApplicationUpdateEvent::UPDATE_ERROR);
    EXPECT_EQ(event.type(), QStringLiteral("update-check-error"));
    EXPECT_TRUE(event.value().isNull());
    EXPECT_FALSE(event.bubbles());
    EXPECT_TRUE(event.cancelable());
}

TEST(ApplicationUpdateEvent, CloneCarriesTheSameValueObjectAndFlags)
{
    QObject payload;
    // Both flags are the opposite of the defaults, so a clone that dropped them would be noticed.
    // The variant holds only a pointer, and the payload outlives both events.
    const ApplicationUpdateEvent event(ApplicationUpdateEvent::DOWNLOAD_PROGRESS, QVariant::fromValue(&payload), true,
                                       false);
    const auto copy = event.clone();
    const auto* typed = copy->as<ApplicationUpdateEvent>();
    // Stops the test if the clone is of another type, before the pointer is used below.
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->type(), QStringLiteral("download-progress"));
    EXPECT_EQ(typed->value().value<QObject*>(), &payload) << "the same object, not a copy";
    EXPECT_TRUE(typed->bubbles());
    EXPECT_FALSE(typed->cancelable());
}
