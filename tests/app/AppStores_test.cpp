// The program's stores: the root's are what each class's getInstance returns, for as long
// as they live; a store a test or tool makes for itself never is, and never hears the
// names of entries it does not hold.
#include "AppStores.h"
#include "scripts/data/DataManager.h"
#include "scripts/drive/SyncEngine.h"
#include "scripts/managers/AppManager.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

using namespace tesmora;

namespace {

// One of the four stores: what its getInstance returns, and the root's own.
struct ProgramStoreRow {
    // Printed in failure messages, to tell which row of the table failed.
    const char* name;
    // A function, not a stored pointer: it is called afresh at each check, so a throw lands inside
    // EXPECT_THROW and a new root gives a new answer.
    std::function<const void*()> instance;
    std::function<const void*(const AppStores&)> rootsOwn;
};

// The four classes share no type here, so their addresses are compared as const void*: equal means
// the very same object.
const ProgramStoreRow programStoreRows[] = {
    {"AppManager", [] { return static_cast<const void*>(AppManager::getInstance()); },
     [](const AppStores& s) { return static_cast<const void*>(&s.appManager()); }},
    {"DataManager", [] { return static_cast<const void*>(DataManager::getInstance()); },
     [](const AppStores& s) { return static_cast<const void*>(&s.dataManager()); }},
    {"AlertManager", [] { return static_cast<const void*>(AlertManager::getInstance()); },
     [](const AppStores& s) { return static_cast<const void*>(&s.alertManager()); }},
    {"SyncEngine", [] { return static_cast<const void*>(SyncEngine::getInstance()); },
     [](const AppStores& s) { return static_cast<const void*>(&s.syncEngine()); }},
};

TEST(AppStores, StoresMadeWithoutTheRootAreNeverTheProgramsNorHearOtherEntriesNames)
{
    const QString folder = testing_support::makeTempDir(QStringLiteral("own"));
    // Declared before the alerts and the engine, which are given its address, and so destroyed
    // after them.
    DataManager store(folder);
    AppManager manager;
    AlertManager alerts(&store, folder);
    SyncEngine engine(SyncEngine::Options{.storageFolder = folder, .dataManager = &store, .alertManager = &alerts});
    for (const ProgramStoreRow& row : programStoreRows)
        EXPECT_THROW(row.instance(), std::logic_error) << row.name << ": no root, so no program's store";

    // This item is never added to the store, so its country could reach the list only by being
    // announced to it.
    TesmoraItem unheld;
    unheld.set_country(QStringLiteral("Elsewhere"));
    EXPECT_FALSE(store.countries().contains(QStringLiteral("Elsewhere")))
        << "a store of its own takes only the names of the entries it holds";
}

// Two runs in one process: the second fails if the first root's stores, or the names in them,
// outlive it.
TEST(AppStores, EachRootsStoresAreTheInstancesWhileTheyLiveAndStartAfresh)
{
    for (int run = 1; run <= 2; ++run) {
        AppStores stores(testing_support::makeTempDir(QStringLiteral("run")));
        for (const ProgramStoreRow& row : programStoreRows)
            EXPECT_EQ(row.instance(), row.rootsOwn(stores)) << row.name << ", run " << run;
        // The refused second root must also leave the first in place, which the getInstance check
        // further down relies on.
        EXPECT_THROW(AppStores second, std::logic_error) << "one root's stores at a time";

        // Held by reference, so the check after set_country sees the live list and not an earlier
        // copy.
        FormRecords::List& countries = stores.dataManager().countries();
        EXPECT_FALSE(countries.contains(QStringLiteral("Rootland"))) << "run " << run << " sees nothing of the last";
        TesmoraItem unheld;
        unheld.set_country(QStringLiteral("Rootland"));
        EXPECT_TRUE(countries.contains(QStringLiteral("Rootland"))) << "the program's lists hear entries no store holds";

        DataManager own(testing_support::makeTempDir(QStringLiteral("beside")));
        EXPECT_EQ(DataManager::getInstance(), &stores.dataManager()) << "a store made beside the root's is not it";
    }
    // Each run's root ended with its pass through the loop, so here getInstance must throw again.
    for (const ProgramStoreRow& row : programStoreRows)
        EXPECT_THROW(row.instance(), std::logic_error) << row.name << ": gone with the root";
}

} // namespace
