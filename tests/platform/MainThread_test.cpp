/*
 * Checks the hand-over of work to the main thread. Worker threads post callbacks that run later on
 * the main thread, driven by a waiting helper, the Qt event loop or an explicit drain, while
 * exceptions thrown in them go to a handler set by the test. A last test covers the queue on its
 * own, filled by one thread and emptied by another.
 */
#include "platform/MainThread.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform;

TEST(MainThread, PostedCallbacksRunOnTheMainThreadInOrder)
{
    // Neither vector has a lock: the callbacks fill them on the main thread, which also reads
    // them.
    std::vector<int> order;
    std::vector<bool> onMain;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            postToMain([&, i] {
                order.push_back(i);
                onMain.push_back(isMainThread());
            });
    });
    worker.join();
    ASSERT_TRUE(testing_support::waitUntil([&] { return order.size() == 100; }));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_TRUE(onMain[i]);
    }
}

TEST(MainThread, EventLoopDeliversWithoutExplicitDrain)
{
    bool ran = false;
    // The thread is joined at once, so the callback is already posted when the loop below starts.
    std::thread([&] { postToMain([&] { ran = true; }); }).join();
    for (int i = 0; i < 100 && !ran; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ran);
}

TEST(MainThread, ExceptionsGoToTheUncaughtHandler)
{
    QString seen;
    setUncaughtHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            seen = QString::fromUtf8(ex.what());
        }
    });
    bool afterRan = false;
    postToMain([] { throw std::runtime_error("boom"); });
    postToMain([&] { afterRan = true; });
    runPostedCallbacks();
    // The handler holds a reference to seen, so it is removed before seen goes out of scope.
    setUncaughtHandler({});
    EXPECT_EQ(seen, QStringLiteral("boom"));
    EXPECT_TRUE(afterRan) << "one failing callback must not stop the rest";
}

TEST(MessageQueue, FifoAndNonBlockingTake)
{
    MessageQueue<QString> q;
    EXPECT_FALSE(q.take().has_value());
    std::thread t([&] {
        for (int i = 0; i < 1000; ++i)
            q.push(QString::number(i));
    });
    // take() does not wait, so every push must be done before the first one is taken.
    t.join();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(q.take().value(), QString::number(i));
    EXPECT_TRUE(q.empty());
}
