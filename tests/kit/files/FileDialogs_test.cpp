/*
 * Checks choosing files through a dialog provider that FakeDialogs replaces, so no real dialog
 * opens. A browse call hands the provider a request, and the outcome comes back later from the
 * event loop as a select or cancel event, which record() logs and waitUntil() waits for.
 * FileReference adds loading: the chosen file's name and size are known after select, its content
 * only after complete.
 */
#include "kit/files/File.h"
#include "kit/files/FileDialogs.h"
#include "kit/files/FileReference.h"
#include "platform/FileIO.h"
#include "platform/MainThread.h"
#include "support/TestSupport.h"

#include <QFile>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace kit;
using testing_support::makeTempDir;
using testing_support::waitUntil;

namespace {

// Answers every dialog with `answer` (nullopt: cancel) and remembers the requests.
struct FakeDialogs {
    // Read at the moment the provider is called, so a test sets it before it browses.
    std::optional<QString> answer;
    std::vector<FileDialogRequest> requests;
    FakeDialogs()
    {
        // The provider captures this, so the object must stay in place while installed; the
        // destructor takes the provider out again before the pointer goes stale.
        FileDialogs::setProvider([this](const FileDialogRequest& r, FileDialogs::Answer a) {
            requests.push_back(r);
            a(answer);
            // Were this second answer heard, it would log another event or replace the path with
            // this one.
            a(QStringLiteral("/a/second/answer")); // heard once only
        });
    }
    ~FakeDialogs() { FileDialogs::setProvider({}); }
};

QStringList& record(EventDispatcher& d, QStringList& log)
{
    for (const QString& type : {Event::SELECT, Event::CANCEL, Event::COMPLETE, ErrorEvent::IO_ERROR})
        d.addEventListener(type, [&log](Event& e) { log << e.type(); });
    return log;
}

} // namespace

TEST(FileFilter, PatternsAndDialogForm)
{
    // The spaces around a pattern are trimmed and the empty piece between the two semicolons is
    // dropped, which leaves three patterns.
    const FileFilter images{"Images", "*.png; *.jpg;;*.jpeg"};
    EXPECT_EQ(images.patterns(), QStringList({"*.png", "*.jpg", "*.jpeg"}));
    EXPECT_EQ(images.toNameFilter(), "Images (*.png *.jpg *.jpeg)");
}

TEST(FileDialogs, SelectFillsTheFileAfterTheCallReturns)
{
    FakeDialogs dialogs;
    // A '#' would start a fragment if the path were handled as a URL, so it must come back
    // unchanged. The file is never created: choosing does not need it to exist.
    const QString chosen = makeTempDir() + "/#assets/a#b.png";
    dialogs.answer = chosen;
    File file(makeTempDir());
    // Kept before browsing, because a selection replaces the file's own path.
    const QString start = file.nativePath();
    QStringList log;
    record(file, log);

    file.browseForOpen("Open", {{"Open", "*.png;*.jpg"}, {"Open", "*.json"}});
    // The fake answers as soon as it is asked, yet the event has to wait for the event loop, so a
    // caller can finish its own work first.
    EXPECT_TRUE(log.isEmpty()) << "never answered inside the call";
    ASSERT_TRUE(waitUntil([&] { return !log.isEmpty(); }));
    EXPECT_EQ(log, QStringList{"select"});
    EXPECT_EQ(file.nativePath(), chosen);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const FileDialogRequest& r = dialogs.requests[0];
    EXPECT_EQ(r.kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(r.title, "Open");
    EXPECT_EQ(r.startPath, start);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[1].extension, "*.json");

    dialogs.answer.reset();
    log.clear();
    // Both dialogs are requested before either answer is delivered, and each still gets its own
    // cancel.
    file.browseForSave("Save as");
    file.browseForDirectory("Folder");
    ASSERT_TRUE(waitUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, QStringList({"cancel", "cancel"}));
    EXPECT_EQ(file.nativePath(), chosen) << "a cancel keeps the path";
    EXPECT_EQ(dialogs.requests[1].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialogs.requests[2].kind, FileDialogRequest::Kind::Directory);

    auto* gone = new File;
    // The answer is still pending when the object is deleted, and running the posted callbacks
    // afterwards must not touch it.
    gone->browseForOpen("Open");
    delete gone; // the answer finds no File and is dropped
    platform::runPostedCallbacks();
}

TEST(FileReference, BrowseThenLoadTheChosenFile)
{
    FakeDialogs dialogs;
    const QString picture = makeTempDir() + "/#covers/x.png";
    platform::writeFileAtomic(picture, "PNGDATA");
    dialogs.answer = picture;

    FileReference ref;
    QStringList log;
    record(ref, log);
    EXPECT_TRUE(ref.browse({{"Images", "*.png;*.jpg;*.jpeg;*.bmp"}}));
    EXPECT_FALSE(ref.browse()) << "one dialog at a time";
    ASSERT_TRUE(waitUntil([&] { return log.contains("select"); }));
    EXPECT_EQ(ref.name(), "x.png");
    // "PNGDATA" has 7 bytes; the size is there before load() while data() is still empty.
    EXPECT_EQ(ref.size(), 7);
    EXPECT_TRUE(ref.data().isEmpty());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].filters[0].description, "Images");

    ref.load();
    ASSERT_TRUE(waitUntil([&] { return log.contains("complete"); }));
    EXPECT_EQ(ref.data(), "PNGDATA");

    // The reference keeps its selection, so load() goes back to the same path and fails there.
    QFile::remove(picture);
    ref.load();
    ASSERT_TRUE(waitUntil([&] { return log.contains("ioError"); }));

    // A FIFO nobody writes to fails at once instead of holding the file worker.
    ASSERT_EQ(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);
    // Without this the wait below would end at once on the entry left by the deleted file.
    log.removeAll("ioError");
    ref.load();
    ASSERT_TRUE(waitUntil([&] { return log.contains("ioError"); }));
    QFile::remove(picture);

    // The first dialog has been answered, so a new one may open.
    dialogs.answer.reset();
    EXPECT_TRUE(ref.browse());
    ASSERT_TRUE(waitUntil([&] { return log.contains("cancel"); }));
    EXPECT_EQ(ref.name(), "x.png") << "a cancel keeps the selection";
}
