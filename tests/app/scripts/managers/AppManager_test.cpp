// The local configuration across runs and the remote-switch flag's announcements.
#include "AppStores.h"
#include "scripts/managers/AppManager.h"
#include "support/TestSupport.h"

#include "kit/events/Event.h"
#include "kit/store/SharedObject.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tesmora;

namespace {

class AppManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TESMORA_STORAGE_DIR", testing_support::makeTempDir(QStringLiteral("storage")).toUtf8());
    }

    // One run of the program: a manager made and loaded as getInstance does.
    static bool noticeFlagOfNewRun(const std::function<void(AppManager&)>& during = {})
    {
        AppManager manager;
        manager.getLocalConfiguration();
        const bool flag = manager.isDNSWelcomeMessage();
        if (during)
            during(manager);
        return flag;
    }
};

TEST_F(AppManagerTest, NoticeFlagIsFalseWithoutAStoreAndCarriesToTheNextRun)
{
    EXPECT_FALSE(noticeFlagOfNewRun([](AppManager& m) {
        m.saveDNSWelcomeMessage(true);
        EXPECT_FALSE(m.isDNSWelcomeMessage()) << "the loaded flag keeps its value until the next run";
    }));
    EXPECT_TRUE(noticeFlagOfNewRun([](AppManager& m) { m.saveDNSWelcomeMessage(false); }));
    EXPECT_FALSE(noticeFlagOfNewRun());
}

TEST_F(AppManagerTest, AStoreWithoutTheKeyOrWithNullMeansFalse)
{
    {
        auto store = kit::SharedObject::getLocal(QStringLiteral("Config"));
        store->data()["other"] = 1;
        store->data()["dnsAlphaMessage"] = nullptr;
        store->flush();
    }
    EXPECT_FALSE(noticeFlagOfNewRun());
}

TEST_F(AppManagerTest, EveryWriteOfTheKillFlagIsAnnouncedEvenAnUnchangedOne)
{
    AppManager manager;
    QList<bool> seen;
    manager.addEventListener(AppManager::EVENT_KILL, [&](kit::Event& e) {
        EXPECT_FALSE(e.bubbles());
        seen.append(manager.isKill());
    });
    EXPECT_FALSE(manager.set_isKill(false));
    EXPECT_TRUE(manager.set_isKill(true));
    manager.set_isKill(true);
    manager.set_isKill(false);
    EXPECT_EQ(seen, (QList<bool>{false, true, true, false}));
}

// A second construction raises nothing and leaves the program's manager recorded, so a
// manager made by one test never stands in the way of another's.
TEST_F(AppManagerTest, TheFirstManagerStaysTheInstance)
{
    AppStores program;
    AppManager* first = AppManager::getInstance();
    EXPECT_EQ(AppManager::getInstance(), first);
    {
        AppManager second;
        EXPECT_EQ(AppManager::getInstance(), first);
        second.set_isKill(true);
        EXPECT_FALSE(first->isKill()) << "the second is a manager of its own";
    }
    EXPECT_EQ(AppManager::getInstance(), first) << "the second's end leaves the first recorded";
}

} // namespace
