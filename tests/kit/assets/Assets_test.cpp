/*
 * Checks how assets are found and read through a manifest, how sounds behave with or without a
 * device, and how an image source string is classified and loaded. The library tests read a
 * fixture manifest directly, and expected failures go through one helper that turns the exception
 * into the id it names. The tests of the static Assets class depend on state shared by the whole
 * process: an environment variable and the libraries already loaded. They set the variable, unload
 * so that the next access reads again, and undo both at the end so that later tests do not see
 * their folder.
 */
#include "kit/assets/AssetError.h"
#include "kit/assets/Assets.h"
#include "kit/assets/ImageSource.h"
#include "kit/assets/Sound.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kit;
using testing_support::testData;

namespace {

// Goes straight to the manifest's path, so tests using it do not depend on TESMORA_ASSETS_DIR or
// on what Assets has loaded.
std::shared_ptr<AssetLibrary> fixtureLibrary()
{
    return AssetLibrary::fromManifest(testData("kit/assets/manifest/default.json"));
}

// Runs fn, expects an AssetError and returns the id it names.
template <typename F>
QString failingId(F fn)
{
    // Only AssetError is caught; an exception of another type leaves the helper and fails the
    // test. When nothing is thrown, a failure is recorded and an empty id returned, so the
    // caller's comparison still runs.
    try {
        fn();
    } catch (const AssetError& e) {
        EXPECT_TRUE(e.message().contains(e.id())) << e.what();
        return e.id();
    }
    ADD_FAILURE() << "no AssetError";
    return {};
}

} // namespace

TEST(AssetLibrary, ReadsTextBytesPathsAndPictures)
{
    auto lib = fixtureLibrary();
    EXPECT_EQ(lib->name(), "default");
    EXPECT_EQ(lib->getText("data/hello.txt"), QStringLiteral("Grüße, ✓\n"));
    // The literal is split after \x9F because a hex escape takes as many hex digits as follow, and
    // the e of "e," would be read as one.
    EXPECT_EQ(lib->getBytes("data/hello.txt"), QByteArray("Gr\xC3\xBC\xC3\x9F" "e, \xE2\x9C\x93\n"));
    const QString path = lib->getPath("images/dot.png");
    // The id and the file name differ: dot.png is stored as dot#1.png. The # must survive as part
    // of the path and not start a URL fragment.
    EXPECT_TRUE(path.endsWith("/assets/images/dot#1.png")) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).isAbsolute());

    const BitmapData first = lib->getBitmapData("images/dot.png");
    EXPECT_EQ(first.width(), 4);
    // Equal addresses mean that both pictures share one pixel buffer. constBits() is used because
    // bits() would detach a shared QImage and make the addresses differ.
    EXPECT_EQ(lib->getBitmapData("images/dot.png").image().constBits(), first.image().constBits())
        << "a second call returns the kept picture";
    // With false as the second argument the kept picture is not handed out, so the pixels lie
    // elsewhere.
    EXPECT_NE(lib->getBitmapData("images/dot.png", false).image().constBits(), first.image().constBits());

    EXPECT_TRUE(lib->exists("audio/chime.ogg"));
    EXPECT_TRUE(lib->exists("audio/chime.ogg", AssetType::Sound));
    EXPECT_FALSE(lib->exists("audio/chime.ogg", AssetType::Image));
    EXPECT_FALSE(lib->exists("audio/none.ogg"));
    // Listing does not look at the files: the undecodable and the missing picture are both there,
    // in a fixed order.
    EXPECT_EQ(lib->list(AssetType::Image), QStringList({"images/dot.png", "images/broken.png", "images/gone.png"}));
    EXPECT_EQ(lib->getSound("audio/chime.ogg"), lib->getSound("audio/chime.ogg"));
}

TEST(AssetLibrary, EveryFailureNamesTheAsset)
{
    auto lib = fixtureLibrary();
    EXPECT_EQ(failingId([&] { lib->getText("images/nope.png"); }), "images/nope.png") << "not listed";
    EXPECT_EQ(failingId([&] { lib->getBitmapData("data/hello.txt"); }), "data/hello.txt") << "not a picture asset";
    EXPECT_EQ(failingId([&] { lib->getSound("images/dot.png"); }), "images/dot.png") << "not a sound asset";
    // A listed asset whose file is missing fails when it is read, not when the manifest is loaded.
    EXPECT_EQ(failingId([&] { lib->getBytes("images/gone.png"); }), "images/gone.png") << "listed, file missing";
    EXPECT_EQ(failingId([&] { lib->getBitmapData("images/broken.png"); }), "images/broken.png") << "undecodable";
}

TEST(AssetLibrary, RefusesBrokenManifests)
{
    // escaping: a path that leaves the assets folder; repeated: one id twice;
    // unknown-type: a type the kit does not know; truncated/not-object: not a manifest.
    for (const char* name : {"escaping", "repeated", "unknown-type", "truncated", "not-object", "missing"}) {
        const QString path = testData(QStringLiteral("kit/manifests/%1.json").arg(name));
        // There may be no asset to name when a manifest is refused, so the error's id is the path
        // of the manifest.
        EXPECT_EQ(failingId([&] { AssetLibrary::fromManifest(path); }), path) << name;
    }
}

TEST(Assets, DefaultLibraryComesFromTheConfiguredFolder)
{
    qputenv("TESMORA_ASSETS_DIR", testData("kit/assets").toUtf8());
    // Drops the libraries loaded so far; without this the new folder could go unnoticed.
    Assets::unloadAll();
    // The root path ends in a slash even though the variable was set without one.
    EXPECT_EQ(Assets::defaultRootPath(), testData("kit/assets/"));
    EXPECT_EQ(Assets::getText("data/hello.txt"), QStringLiteral("Grüße, ✓\n"));
    EXPECT_EQ(failingId([] { Assets::getBytes("nothing"); }), "nothing");
    // An unknown library gives null, whereas an unknown asset throws.
    EXPECT_EQ(Assets::getLibrary("other"), nullptr);

    qputenv("TESMORA_ASSETS_DIR", testing_support::makeTempDir().toUtf8());
    Assets::unloadAll();
    // Without a manifest the question cannot be answered, so exists() throws and does not return
    // false.
    EXPECT_THROW(Assets::exists("data/hello.txt"), AssetError) << "no manifest there";
    qunsetenv("TESMORA_ASSETS_DIR");
    Assets::unloadAll();
}

TEST(Assets, ShippedManifestIsValidAndComplete)
{
    // TESMORA_SOURCE_DIR is a string literal joined at compile time, so the manifest of the source
    // tree is read, not a fixture.
    const auto lib = AssetLibrary::fromManifest(QStringLiteral(TESMORA_SOURCE_DIR "/assets/manifest/default.json"));
    EXPECT_EQ(lib->name(), "default");
    for (const QString& id : lib->list()) {
        EXPECT_TRUE(QFileInfo(lib->getPath(id)).isFile()) << id.toStdString();
        // Pictures are also decoded, because a file can exist and still be damaged. Assets of
        // other types are only checked for their file.
        if (lib->exists(id, AssetType::Image)) {
            EXPECT_FALSE(lib->getBitmapData(id).isNull()) << id.toStdString();
        }
    }
}

TEST(Sound, PlayingNeverFailsWithoutADeviceOrFile)
{
    Sound chime(testData("kit/assets/audio/chime.ogg"));
    const bool started = chime.play(0.0);
    // Lets the test pass on machines with and without a sound device: play() must report a start
    // exactly when there is an output.
    EXPECT_EQ(started, Sound::hasAudioOutput());
    // The condition never comes true, so the wait runs to its limit of 300.
    testing_support::waitUntil([] { return false; }, 300); // let the backend load, decode and play
    chime.play(0.0); // again from the start
    chime.stop();

    Sound missing(testing_support::makeTempDir() + "/#none.ogg");
    // A missing file is answered with false, with no exception, whether or not there is a device.
    EXPECT_FALSE(missing.play());
    Sound notAudio(testData("kit/assets/data/hello.txt"));
    notAudio.play(0.0); // the backend's refusal is traced, not raised
    testing_support::waitUntil([] { return false; }, 200);
}

TEST(ImageSource, ClassifiesAndLoadsLocalSources)
{
    // The string alone decides the kind. A leading slash makes a local file, the scheme is matched
    // in any case, and "httpish/x.png" stays an asset because it begins with http but has no
    // scheme.
    struct Case {
        const char* source;
        ImageSourceKind kind;
    } cases[] = {
        {"", ImageSourceKind::None},
        {"images/hourglass.png", ImageSourceKind::Asset},
        {"/home/u/.local/share/Tesmora/#assets/covers/A.jpg", ImageSourceKind::LocalFile},
        {"https://img.example/x.jpg", ImageSourceKind::Remote},
        {"HTTP://img.example/x.jpg", ImageSourceKind::Remote},
        {"httpish/x.png", ImageSourceKind::Asset},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageSource::classify(c.source), c.kind) << c.source;

    // Read as a URL, this path would be cut at its first #; the # and ? in the file name must
    // reach the file system unchanged.
    const QString local = testing_support::makeTempDir() + "/#assets/covers/a#b?.png";
    // QFile::copy() does not create folders, so the target's folder has to exist first.
    QDir().mkpath(QFileInfo(local).path());
    ASSERT_TRUE(QFile::copy(testData("kit/pixels-4x3.png"), local));
    EXPECT_EQ(ImageSource::loadLocal(local).height(), 3);
    // A remote or empty source is a wrong argument to loadLocal(); an unknown asset id, below, is
    // an AssetError.
    EXPECT_THROW(ImageSource::loadLocal("https://img.example/x.jpg"), std::invalid_argument);
    EXPECT_THROW(ImageSource::loadLocal(""), std::invalid_argument);

    qputenv("TESMORA_ASSETS_DIR", testData("kit/assets").toUtf8());
    Assets::unloadAll();
    EXPECT_EQ(ImageSource::loadLocal("images/dot.png").width(), 4);
    EXPECT_THROW(ImageSource::loadLocal("images/nope.png"), AssetError);
    qunsetenv("TESMORA_ASSETS_DIR");
    Assets::unloadAll();
}
