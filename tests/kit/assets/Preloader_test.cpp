// Libraries made ready before the start: progress per library, then "complete".
#include "kit/assets/AssetError.h"
#include "kit/assets/AssetLibrary.h"
#include "kit/assets/Assets.h"
#include "kit/assets/Preloader.h"
#include "kit/events/Event.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace kit;

namespace {

// Library paths and loaded libraries are shared by the whole process, so the destructor unloads
// them after each test, even one that stopped at a failed assertion.
struct PreloaderTest : ::testing::Test {
    ~PreloaderTest() override { Assets::unloadAll(); }
    QString manifest = testing_support::testData(QStringLiteral("kit/assets/manifest/default.json"));
};

TEST_F(PreloaderTest, RegistersGivenLibrariesAndLoadsNamedOnesInOrder)
{
    auto given = AssetLibrary::fromManifest(manifest);
    // The same manifest is registered under a second name, which lets the end of the test compare
    // the two libraries' lists.
    Assets::setLibraryPath(QStringLiteral("extra"), manifest);
    Preloader preloader;
    preloader.addLibrary(given);
    preloader.addLibraryName(QStringLiteral("extra"));
    QList<QPair<qint64, qint64>> progress;
    int completes = 0;
    preloader.addEventListener(ProgressEvent::PROGRESS, [&](Event& e) {
        // The cast holds because this listener is registered for PROGRESS alone.
        const auto& p = static_cast<ProgressEvent&>(e);
        progress.append({p.bytesLoaded(), p.bytesTotal()});
        // Completion must not be announced while progress is still being reported.
        EXPECT_EQ(completes, 0);
    });
    preloader.addEventListener(Event::COMPLETE, [&](Event&) { ++completes; });
    preloader.load();
    preloader.load(); // once only
    // The numbers count libraries, not bytes: the given one makes 1 of 2, the named one 2 of 2.
    // The second load() adds no entry.
    EXPECT_EQ(progress, (QList<QPair<qint64, qint64>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(preloader.complete());
    // A library handed in is registered under its own name, and it is the same object, not a
    // reload.
    EXPECT_EQ(Assets::loadedLibrary(given->name()), given);
    ASSERT_NE(Assets::loadedLibrary(QStringLiteral("extra")), nullptr);
    EXPECT_EQ(Assets::loadedLibrary(QStringLiteral("extra"))->list(), given->list());
}

TEST_F(PreloaderTest, AnUnreadableManifestIsAnErrorNamingItsPath)
{
    const QString missing = testing_support::makeTempDir() + QStringLiteral("/manifest/default.json");
    // Setting a path does not read the file; the missing manifest shows only in load().
    Assets::setLibraryPath(QStringLiteral("default"), missing);
    Preloader preloader;
    preloader.addLibraryName(QStringLiteral("default"));
    int completes = 0;
    preloader.addEventListener(Event::COMPLETE, [&](Event&) { ++completes; });
    try {
        preloader.load();
        // FAIL() returns from the test, so the checks after the try block run only when load()
        // threw.
        FAIL() << "loaded a missing manifest";
    } catch (const AssetError& e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
    }
    // A failed load() announces no completion and leaves the preloader incomplete.
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(preloader.complete());

    Preloader unnamed;
    unnamed.addLibraryName(QStringLiteral("nowhere"));
    EXPECT_THROW(unnamed.load(), AssetError) << "a name without a manifest path";
}

} // namespace
