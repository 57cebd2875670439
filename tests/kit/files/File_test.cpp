/*
 * Exercises kit's File against real temporary folders: path cleaning and URLs, listings and
 * relative paths, then copying, moving and deleting, both blocking and asynchronous. Most tests
 * start from a fresh folder, build paths with resolvePath, put bytes there through the platform
 * layer and check the outcome on disk, so File is not its own witness for content. Blocking calls
 * report failure by throwing platform::IoError, asynchronous ones through COMPLETE or IO_ERROR
 * events, which awaitResult turns into one string. Steps within a test build on each other, as a
 * refused action must leave the files in place for the next.
 */
#include "kit/files/File.h"
#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kit;
using testing_support::makeTempDir;
using testing_support::waitUntil;

namespace {

FilePtr tempFolder()
{
    return File::make(makeTempDir("file"));
}

// Several tests write below folders they have not created, such as a/b.txt in an empty root, so
// this relies on writeFileAtomic making the missing parents.
void write(const FilePtr& file, const QByteArray& bytes)
{
    platform::writeFileAtomic(file->nativePath(), bytes);
}

// Starts an asynchronous action on file and returns what it reported: "complete" or
// "ioError: <text>".
QString awaitResult(File& file, const std::function<void()>& start)
{
    // Both listeners hold a reference to this local, which is why they are removed again before
    // the function returns.
    QString result;
    file.addEventListener(Event::COMPLETE, [&](Event&) { result = "complete"; });
    file.addEventListener(ErrorEvent::IO_ERROR, [&](Event& e) { result = "ioError: " + e.as<ErrorEvent>()->text(); });
    start();
    // The listeners are in place before start runs, so an event sent from inside the call would
    // already have filled result and would fail here.
    EXPECT_TRUE(result.isEmpty()) << "nothing reports inside the call";
    waitUntil([&] { return !result.isEmpty(); });
    file.removeAllEventListeners();
    return result;
}

// Lists entries with ".copy-" in their names. QDir::Hidden is needed because names that begin with
// a dot are otherwise skipped on Unix.
QStringList hiddenLeftovers(const FilePtr& folder)
{
    return QDir(folder->nativePath()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).filter(".copy-");
}

} // namespace

TEST(File, PathsAreCleanedNeverParsedAsUrls)
{
    const FilePtr storage = File::applicationStorageDirectory();
    EXPECT_TRUE(storage->isDirectory());
    EXPECT_FALSE(storage->nativePath().endsWith('/'));

    // The double slash collapses, "./" drops out and "x/.." cancels itself, while # and ? stay
    // ordinary characters of the names.
    const FilePtr cover = storage->resolvePath("#assets//covers/./x/../a#b?.jpg");
    EXPECT_EQ(cover->nativePath(), storage->nativePath() + "/#assets/covers/a#b?.jpg");
    EXPECT_EQ(cover->name(), "a#b?.jpg");
    EXPECT_EQ(cover->parent()->name(), "covers");
    // In the URL, # and ? have to be escaped as %23 and %3F, or they would begin a fragment and a
    // query.
    EXPECT_TRUE(cover->url().endsWith("/%23assets/covers/a%23b%3F.jpg")) << cover->url().toStdString();
    EXPECT_TRUE(cover->url().startsWith("file:///"));
    EXPECT_EQ(storage->resolvePath("/etc/hosts")->nativePath(), "/etc/hosts") << "an absolute path stands alone";
    EXPECT_EQ(File("/").parent(), nullptr);

    struct Case {
        const char* name;
        QString extension;
    } cases[] = {{"cover.jpg", "jpg"}, {"archive.tar.gz", "gz"}, {"README", QString()}, {".bashrc", "bashrc"}};
    for (const Case& c : cases) {
        const QString ext = File("/tmp/" + QString(c.name)).extension();
        EXPECT_EQ(ext, c.extension) << c.name;
        // Qt compares a null QString equal to an empty one, so the line above cannot tell "no
        // extension" from an empty extension; this one does.
        EXPECT_EQ(ext.isNull(), c.extension.isNull()) << c.name;
    }
    EXPECT_THROW(File("relative/path"), std::invalid_argument);
    EXPECT_EQ(File().nativePath(), "");
}

TEST(File, RelativePathsAndListings)
{
    const FilePtr root = tempFolder();
    const FilePtr nested = root->resolvePath("a/b.txt");
    write(nested, "x");
    write(root->resolvePath(".hidden"), "h");
    root->resolvePath("c")->createDirectory();

    EXPECT_EQ(root->getRelativePath(*nested), "a/b.txt");
    // The folder itself gives an empty path and an unrelated one a null path, so callers must test
    // isNull() to tell them apart.
    EXPECT_EQ(root->getRelativePath(*root), "");
    EXPECT_TRUE(nested->getRelativePath(*root).isNull()) << "not below: no path";
    EXPECT_EQ(root->resolvePath("c")->getRelativePath(*nested, true), "../a/b.txt");
    EXPECT_TRUE(File(root->nativePath() + "x").getRelativePath(*nested).isNull()) << "a name prefix is not a folder";

    QStringList names;
    for (const FilePtr& f : root->getDirectoryListing())
        names << f->name();
    // The comparison is ordered: the listing has to come sorted by name, with hidden entries and
    // folders included. The link below is made only afterwards, as it would add a fourth name.
    EXPECT_EQ(names, QStringList({".hidden", "a", "c"}));
    EXPECT_THROW(nested->getDirectoryListing(), platform::IoError);
    EXPECT_EQ(nested->size(), 1);
    EXPECT_EQ(root->size(), 0);
    EXPECT_TRUE(nested->modificationDate().isValid());
    EXPECT_FALSE(root->resolvePath("none")->modificationDate().isValid());

    const FilePtr link = root->resolvePath("link");
    ASSERT_TRUE(QFile::link(root->resolvePath("a")->nativePath(), link->nativePath()));
    const FilePtr viaLink = link->resolvePath("b.txt");
    // Changes the File in place: link/b.txt becomes a/b.txt once the symbolic link is followed.
    // The temporary root must itself be free of links for the paths to match.
    viaLink->canonicalize();
    EXPECT_EQ(viaLink->nativePath(), nested->nativePath());
}

TEST(File, CopyReplacesOnlyWhenAskedAndLeavesNothingBehind)
{
    const FilePtr root = tempFolder();
    const FilePtr source = root->resolvePath("src/#data/saves.json");
    const FilePtr target = root->resolvePath("dst/saves.json");
    write(source, "new");
    write(target, "old");

    EXPECT_THROW(source->copyTo(*target), platform::IoError);
    // The refused copy must not have touched the target; the next step then replaces it with the
    // flag set.
    EXPECT_EQ(platform::readFile(target->nativePath()), "old");
    source->copyTo(*target, true);
    EXPECT_EQ(platform::readFile(target->nativePath()), "new");

    const FilePtr folderCopy = root->resolvePath("deep/copy");
    // Neither "deep" nor "copy" exists yet, so the copy creates the missing parent and takes the
    // folder's contents along.
    source->parent()->copyTo(*folderCopy);
    EXPECT_EQ(platform::readFile(folderCopy->nativePath() + "/saves.json"), "new");
    source->parent()->copyTo(*folderCopy, true); // a folder replaces a folder
    // Looks in the folders that hold the targets, after both a refused and a replacing copy.
    EXPECT_TRUE(hiddenLeftovers(root->resolvePath("dst")).isEmpty());
    EXPECT_TRUE(hiddenLeftovers(root->resolvePath("deep")).isEmpty());
    EXPECT_THROW(root->resolvePath("missing")->copyTo(*target, true), platform::IoError);
}

TEST(File, MoveAndDelete)
{
    const FilePtr root = tempFolder();
    const FilePtr a = root->resolvePath("a.txt");
    const FilePtr b = root->resolvePath("sub/b.txt");
    write(a, "A");
    write(b, "B");
    EXPECT_THROW(a->moveTo(*b), platform::IoError);
    a->moveTo(*b, true);
    EXPECT_FALSE(a->exists());
    EXPECT_EQ(platform::readFile(b->nativePath()), "A");
    EXPECT_EQ(a->name(), "a.txt") << "the File keeps its own path";

    const FilePtr sub = b->parent();
    EXPECT_THROW(sub->deleteFile(), platform::IoError) << "a folder is not a file";
    EXPECT_THROW(sub->deleteDirectory(), platform::IoError) << "not empty";
    EXPECT_THROW(b->deleteDirectory(true), platform::IoError) << "a file is not a folder";
    sub->deleteDirectory(true);
    EXPECT_FALSE(sub->exists());
    // Deleting what is already gone is an error, not a silent success: b went with its folder.
    EXPECT_THROW(b->deleteFile(), platform::IoError);
}

TEST(File, AsynchronousActionsReportOnTheMainThread)
{
    const FilePtr root = tempFolder();
    const FilePtr from = root->resolvePath("#assets/covers");
    write(from->resolvePath("x.jpg"), "jpg");
    const FilePtr to = root->resolvePath("moved/covers");

    EXPECT_EQ(awaitResult(*from, [&] { from->moveToAsync(*to); }), "complete");
    EXPECT_TRUE(to->resolvePath("x.jpg")->exists());

    // The first move took the source folder away, so this write creates it anew. The destination
    // is now occupied, and the second move must be refused.
    write(from->resolvePath("y.jpg"), "y");
    const QString refused = awaitResult(*from, [&] { from->moveToAsync(*to); });
    EXPECT_TRUE(refused.startsWith("ioError: Destination exists")) << refused.toStdString();

    EXPECT_TRUE(awaitResult(*to, [&] { to->deleteDirectoryAsync(false); }).startsWith("ioError")) << "not empty";
    EXPECT_EQ(awaitResult(*to, [&] { to->deleteDirectoryAsync(true); }), "complete");
    EXPECT_FALSE(to->exists());

    // A second File on the same path, so that it can be destroyed while from remains to ask
    // whether the folder is gone. The refused move left y.jpg there, so there is something to
    // delete.
    auto gone = File::make(from->nativePath());
    gone->deleteDirectoryAsync(true);
    gone.reset(); // destroyed before the worker reports: no event, no crash
    EXPECT_TRUE(waitUntil([&] { return !from->exists(); }));
}
