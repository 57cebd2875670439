// The entry: where the asset manifest is read from, the window attributes it opens, the
// events of the start, a whole run in this process and a failed start in a child.
#include "ApplicationMain.h"
#include "AppStores.h"
#include "ManifestResources.h"
#include "support/TestSupport.h"

#include "kit/assets/AssetLibrary.h"
#include "kit/assets/Assets.h"
#include "kit/core/Application.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Shape.h"
#include "kit/events/FullScreenEvent.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tesmora;

namespace {

// At file scope because the trace sink is a plain function, which has no captures to write
// through. Lines stay from test to test, so clear it before each use.
QStringList traces;
void collect(const QString& line)
{
    traces.append(line);
}

// The source tree's own assets, so the tests need no installed copy. There is no closing slash;
// users add it.
const QString ASSETS = QStringLiteral(TESMORA_SOURCE_DIR "/assets");

// The library registry and the fields of ManifestResources are shared by the whole process, so
// this test empties the registry first and last. Each init call then builds on what is registered
// at that moment.
TEST(ManifestResourcesTest, TheManifestLiesBelowTheRootPath)
{
    kit::Assets::unloadAll();
    ManifestResources::init({});
    EXPECT_EQ(ManifestResources::rootPath, platform::installationDirectory() + QStringLiteral("assets/"))
        << "none: the assets folder beside the program";
    EXPECT_EQ(ManifestResources::preloadLibraryNames, QStringList{QStringLiteral("default")});
    EXPECT_TRUE(ManifestResources::preloadLibraries.empty());

    // A root without its closing slash gets one: "assets" leads to "assets/manifest/default.json".
    // The next call passes "assets/" and must not end up with two.
    ManifestResources::init({{QStringLiteral("rootPath"), QStringLiteral("assets")}});
    EXPECT_EQ(kit::Assets::libraryPath(QStringLiteral("default")), QStringLiteral("assets/manifest/default.json"));
    ManifestResources::init({{QStringLiteral("rootPath"), QStringLiteral("assets/")}});
    EXPECT_EQ(ManifestResources::rootPath, QStringLiteral("assets/")) << "kept as it is";

    // A library that is there already is handed over as it is.
    auto library = kit::AssetLibrary::fromManifest(ASSETS + QStringLiteral("/manifest/default.json"));
    // Registered before init, the library moves from the names still to load to the libraries at
    // hand: one list gains it and the other stays empty.
    kit::Assets::registerLibrary(QStringLiteral("default"), library);
    ManifestResources::init({});
    ASSERT_EQ(ManifestResources::preloadLibraries.size(), 1u);
    EXPECT_EQ(ManifestResources::preloadLibraries.front(), library);
    EXPECT_TRUE(ManifestResources::preloadLibraryNames.isEmpty());
    kit::Assets::unloadAll();
}

// A picture named in the code but missing from the manifest shows as an empty box, with no
// error anywhere: every image id the sources name must be a manifest entry whose file exists.
TEST(ManifestResourcesTest, EveryImageTheSourcesNameIsInTheManifest)
{
    auto library = kit::AssetLibrary::fromManifest(ASSETS + QStringLiteral("/manifest/default.json"));
    ASSERT_TRUE(library);
    // Captures the id between the quotes, with or without the theme/ prefix, such as
    // "theme/images/add_1.png". Only letters, digits and underscores match in the name, so an id
    // with a hyphen, or one joined from pieces, is not checked. The re delimiter is needed because
    // the pattern itself holds a bracket followed by a quote, which would end a plain raw string.
    static const QRegularExpression imageId(QStringLiteral(R"re("((?:theme/)?images/[A-Za-z0-9_]+\.png)")re"));
    // Counts every mention, repeats included, for the check after the loop.
    int named = 0;
    QDirIterator sources(QStringLiteral(TESMORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString path = sources.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = imageId.globalMatch(text); it.hasNext();) {
            const QString id = it.next().captured(1);
            ++named;
            EXPECT_TRUE(library->exists(id)) << id.toStdString() << " named in " << path.toStdString();
            EXPECT_TRUE(QFileInfo::exists(ASSETS + QLatin1Char('/') + id)) << id.toStdString();
        }
    }
    // With a wrong source path or a pattern that matches nothing, the loop would check nothing and
    // pass; this makes that a failure.
    EXPECT_GT(named, 20) << "the scan found the sources";
}

// Three calls, each from scratch: defaults alone, then a configuration, then arguments, so a
// changed value can come from one source only.
TEST(WindowAttributesOfTheStart, ConfigAndArgumentsOverrideByName)
{
    const kit::WindowAttributes plain = ApplicationMain::windowAttributes({}, {});
    EXPECT_EQ(plain.title, QStringLiteral("Tesmora"));
    EXPECT_EQ(plain.width, 800);
    EXPECT_EQ(plain.height, 600);
    EXPECT_EQ(plain.background, 0xEDEDF5u);
    EXPECT_FALSE(plain.context.vsync);
    // The position stays unset, which differs from a position of 0.
    EXPECT_FALSE(plain.x.has_value());

    const kit::WindowAttributes configured = ApplicationMain::windowAttributes(
        {{QStringLiteral("width"), 1024}, {QStringLiteral("vsync"), true}, {QStringLiteral("colour"), 3}}, {});
    EXPECT_EQ(configured.width, 1024);
    EXPECT_TRUE(configured.context.vsync);
    EXPECT_EQ(configured.height, 600) << "an unknown field changes nothing";

    // Clears lines left by earlier tests, so the count of one below belongs to this call alone.
    traces.clear();
    platform::setTraceSink(&collect);
    // "abc" is no number, so the width keeps its default of 800 and one line is traced; the height
    // after it is still read as 700.
    const kit::WindowAttributes argued = ApplicationMain::windowAttributes(
        {}, {QStringLiteral("tesmora"), QStringLiteral("--window-width=abc"), QStringLiteral("--window-height=700")});
    // Taken off before the checks, since a failed ASSERT leaves the test at once and would leave
    // the sink in place.
    platform::setTraceSink(nullptr);
    EXPECT_EQ(argued.width, 800);
    EXPECT_EQ(argued.height, 700);
    ASSERT_EQ(traces.size(), 1);
    EXPECT_TRUE(traces.first().contains(QStringLiteral("--window-width=abc")));
}

// Gives each test a storage folder of its own and points both feeds at the local machine, so a
// start neither touches the user's data nor asks a remote server.
struct StartTest : ::testing::Test {
    StartTest()
    {
        qputenv("TESMORA_STORAGE_DIR", testing_support::makeTempDir(QStringLiteral("storage")).toUtf8());
        qputenv("TESMORA_UPDATE_FEED_URL", "https://127.0.0.1:9/updater.xml");
        qputenv("TESMORA_REMOTE_SWITCH_URL", "https://127.0.0.1:9/checkk.json");
    }
    ~StartTest() override { qunsetenv("TESMORA_STORAGE_DIR"); }
};

TEST_F(StartTest, StartAnnouncesResizeAndFullScreenOnlyForAFullScreenWindow)
{
    for (const bool fullscreen : {false, true}) {
        // Being declared first, the stores are also destroyed last, after the application that
        // uses them.
        AppStores stores; // the run's, made before the application as the entry does
        kit::Application application;
        ApplicationMain::storeMetadata(application.meta());
        kit::WindowAttributes attributes;
        attributes.fullscreen = fullscreen;
        kit::Stage* stage = application.createWindow(attributes)->stage();
        // Takes child index 0 of the stage. A Shape cannot hold children, so the start has to add
        // a holder for the root object.
        auto* notContainer = new kit::Shape;
        stage->addChild(notContainer);
        QStringList seen;
        bool interactive = false;
        // The listeners go on after createWindow, so what the window sends while being made is not
        // recorded.
        stage->addEventListener(kit::Event::RESIZE, [&](kit::Event& e) { seen.append(e.type()); });
        // Both flags must be set on the event itself; in the windowed pass this never runs and
        // interactive stays false.
        stage->addEventListener(kit::FullScreenEvent::FULL_SCREEN, [&](kit::Event& e) {
            seen.append(e.type());
            interactive = static_cast<kit::FullScreenEvent&>(e).fullScreen() &&
                          static_cast<kit::FullScreenEvent&>(e).interactive();
        });
        EXPECT_EQ(application.window()->fullscreen(), fullscreen);
        ApplicationMain::start(stage, stores);
        // The window's own sizing may resize the stage first; the start's events come last.
        const QStringList expected = fullscreen ? QStringList{QStringLiteral("resize"), QStringLiteral("fullScreen")}
                                                : QStringList{QStringLiteral("resize")};
        // Compares only the tail: after resize, resize, fullScreen, the last two entries are
        // checked and the earlier resize is ignored.
        EXPECT_EQ(seen.mid(seen.size() - expected.size()), expected);
        // Looks at the whole list, since the tail check alone would miss a stray fullScreen event
        // before the last resize.
        EXPECT_EQ(seen.contains(QStringLiteral("fullScreen")), fullscreen);
        EXPECT_EQ(interactive, fullscreen);
        // The shape is no container: the root object got a new one of its own.
        ASSERT_EQ(stage->numChildren(), 2);
        // Index 1, behind the shape, is the holder the start added; its single child is the root
        // object.
        auto* holder = dynamic_cast<kit::DisplayObjectContainer*>(stage->getChildAt(1));
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->numChildren(), 1);
    }
}

// The window and the marker exist only while create runs, so a timer looks at them from inside the
// loop and leaves the answers in locals to be checked afterwards.
TEST_F(StartTest, AWholeRunOpensTheConfiguredWindowAndEndsWithTheLoopsResult)
{
    const QString marker = platform::storageDirectory() + QStringLiteral("start");
    int width = 0;
    bool markerDuringRun = false;
    // Set before create, which does not return until the loop ends. The zero delay fires once the
    // loop turns, after the start.
    QTimer::singleShot(0, [&] {
        width = kit::Application::current()->window()->attributes().width;
        markerDuringRun = QFileInfo::exists(marker);
        // A result other than 0, so that create returning 5 proves the value was passed through.
        kit::Application::current()->exit(5);
    });
    const int code =
        ApplicationMain::create({{QStringLiteral("width"), 1024}, {QStringLiteral("rootPath"), ASSETS}}, {});
    EXPECT_EQ(code, 5);
    EXPECT_EQ(width, 1024);
    EXPECT_TRUE(markerDuringRun);
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the exit removes the marker";
    // The run loaded its libraries into the shared registry; emptied so that later tests do not
    // find them.
    kit::Assets::unloadAll();
}

// The failed start ends its process, so the built program runs as a child and is judged by its
// exit code and its error output.
TEST(EntryChild, AMissingManifestEndsTheStartWithErrorAndMinusOne)
{
    // A fresh folder without a manifest, so the default library cannot load.
    const QString folder = testing_support::makeTempDir(QStringLiteral("no-assets"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESMORA_ASSETS_DIR"), folder);
    environment.insert(QStringLiteral("TESMORA_STORAGE_DIR"), testing_support::makeTempDir(QStringLiteral("s")));
    // Lets Qt start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(TESMORA_BUILD_DIR "/tesmora"), {});
    // A start that hangs, say on a dialog waiting for a click, fails here after 30 seconds.
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    // The system keeps only the low eight bits of an exit code, so -1 arrives as 255.
    EXPECT_EQ(child.exitCode(), 255);
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    EXPECT_TRUE(errors.contains(folder + QStringLiteral("/manifest/default.json"))) << "traced" << errors.toStdString();
    // The dialog's sentence (also written as "Error: ..."): what to do, not the path.
    const QStringList said = errors.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Error: ")));
    // Exactly one line may begin with "Error: ". The traced line with the path does not count, so
    // the path can be required in the output and still be barred from this sentence.
    ASSERT_EQ(said.size(), 1) << errors.toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("Install it again"))) << said.front().toStdString();
    EXPECT_FALSE(said.front().contains(folder)) << said.front().toStdString();
}

} // namespace
