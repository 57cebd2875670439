// Drive path operations against the Drive stand-in: the requests each walk sends, what
// the caller's folder list holds afterwards, failed searches that create nothing, and the
// paced store of a list of files.
#include "DriveFixture.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <functional>

using namespace drive_test;
using Text = DriveManager::Text;

namespace {

class DrivePaths : public DriveTest {
protected:
    DriveManager drive{kToken};
};

const std::string kFolderSearch = "GET /drive/v3/files q=mimeType='application/vnd.google-apps.folder' and name=";
const std::string kCreate = "POST /drive/v3/files";

std::string folderSearch(const std::string& name, const std::string& parent)
{
    // The decoded query exactly as sentLines() prints it. parent is an id, with "root" for the top
    // level.
    return kFolderSearch + "'" + name + "' and trashed=false and '" + parent + "' in parents&fields=files(id,name)";
}
std::string fileSearch(const std::string& name, const std::string& parent)
{
    // Unlike the folder search, this sets no condition on the type and asks for mimeType among the
    // fields.
    return "GET /drive/v3/files q=name='" + name + "' and trashed=false and '" + parent +
           "' in parents&fields=files(id,name,mimeType)";
}

} // namespace

TEST_F(DrivePaths, StoreAndReadByPath)
{
    seed({folder("A", "A"), file("R1", "root.txt", "root", "at the root")});
    sent();

    // The read of a missing folder creates nothing.
    EXPECT_FALSE(drive.downloadFileByPathSync("Tesmora/index.json"));
    EXPECT_FALSE(drive.lastFailure()) << "a missing folder is not a failure";
    // A single line: once the folder is missing, no search for the file follows.
    EXPECT_EQ(sentLines(), (std::vector<std::string>{folderSearch("Tesmora", "root")}));

    // The store makes it, then uploads into it; a second store updates the same file.
    const Text first = drive.uploadFileToPathSafeSync("Tesmora/index.json", "application/json", "{\"v\":1}");
    ASSERT_TRUE(first);
    const JsonValue made = platform::parseJson(first->toUtf8());
    EXPECT_EQ(childrenOf("root").count("Tesmora"), 1);
    EXPECT_EQ(drive.downloadFileByPathSync("Tesmora/index.json"), QString("{\"v\":1}"));
    // Drops the requests of the first store and of the read, so the count below covers the second
    // store alone.
    sent();
    const Text second = drive.uploadFileToPathSafeSync("Tesmora/index.json", "application/json", "{\"v\":2}");
    ASSERT_TRUE(second);
    EXPECT_EQ(platform::parseJson(second->toUtf8())["id"], made["id"]);
    // The tree is in creation order. A and root.txt were seeded as items 0 and 1, so item 2 is the
    // new Tesmora folder.
    const std::string folderId = tree()[2]["id"].get<std::string>();
    EXPECT_EQ(sentLines().size(), 2u) << "the folder from the cache: file search and update";
    EXPECT_EQ(drive.downloadFileBytesbyPathSync("Tesmora/index.json"), QByteArray("{\"v\":2}"));
    EXPECT_EQ(childrenOf(folderId), QStringList{"index.json"});

    // A path without "/" lives in the root, with no folder search.
    sent();
    EXPECT_EQ(drive.downloadFileByPathSync("root.txt"), QString("at the root"));
    // The search turns the name into the id R1, and the content is then fetched by that id.
    EXPECT_EQ(sentLines(), (std::vector<std::string>{fileSearch("root.txt", "root"), "GET /drive/v3/files/R1 alt=media"}));

    // Three folders of which only the first exists.
    DriveManager fresh(kToken);
    // A new client has no cached folders, so it searches A, then B below A, and stops there.
    // Neither C nor the file is asked for.
    EXPECT_FALSE(fresh.downloadFileByPathSync("A/B/C/f.txt"));
    EXPECT_EQ(sentLines(), (std::vector<std::string>{folderSearch("A", "root"), folderSearch("B", "A")}));
    ASSERT_TRUE(fresh.uploadFileToPathSafeSync("A/B/C/f.txt", "text/plain", "f"));
    const auto lines = sentLines();
    // The read above cached A but not the absence of B. B is searched again and created, C is
    // searched and created, then the file is searched and uploaded: 6 requests.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], folderSearch("B", "A")) << "A comes from the cache";
    EXPECT_EQ(lines[1], kCreate);
    // C is searched below the new B, whose id the test does not know, so only the start is
    // compared: the fixed text plus 4 characters for the quoted name and a space.
    EXPECT_EQ(lines[2].substr(0, kFolderSearch.size() + 4), kFolderSearch + "'C' ");
    EXPECT_EQ(lines[3], kCreate);
    // 31 is the length of the literal; the parent's id further on is unknown here too.
    EXPECT_EQ(lines[4].substr(0, 31), "GET /drive/v3/files q=name='f.t");
    EXPECT_EQ(lines[5], "POST /upload/drive/v3/files uploadType=multipart");
    EXPECT_EQ(fresh.downloadFileByPathSync("A/B/C/f.txt"), QString("f"));

    // A leading "/" is an empty first folder name, created like any other.
    ASSERT_TRUE(drive.uploadFileToPathSafeSync("/lead.txt", "text/plain", "l"));
    EXPECT_TRUE(childrenOf("root").contains(""));
    EXPECT_EQ(drive.downloadFileByPathSync("/lead.txt"), QString("l"));
}

TEST_F(DrivePaths, WalksLeaveTheCallersList)
{
    seed({folder("A", "A"), folder("B", "B", "A")});
    // left is what the caller's list holds afterwards. A name is taken off when it is tried,
    // whether it is found or not: for A, X, Y the walk finds A, misses X and stops, so Y remains
    // and the result is null. An empty list gives back the parent as passed, null for the root or
    // A for that folder.
    const struct {
        const char* what;
        std::function<Text(QStringList&)> walk;
        QStringList folders;
        Text result;
        QStringList left;
    } cases[] = {
        {"navigate, complete", [&](QStringList& l) { return drive.navigateToFolderSync(l, std::nullopt); }, {"A", "B"}, QString("B"), {}},
        {"navigate, stops at the missing one", [&](QStringList& l) { return drive.navigateToFolderSync(l, std::nullopt); },
         {"A", "X", "Y"}, std::nullopt, {"Y"}},
        {"navigate, empty list under the root", [&](QStringList& l) { return drive.navigateToFolderSync(l, std::nullopt); }, {}, std::nullopt, {}},
        {"navigate, empty list under a folder", [&](QStringList& l) { return drive.navigateToFolderSync(l, QString("A")); }, {}, QString("A"), {}},
        {"navigate, callback form", [&](QStringList& l) { Text r = QString("-"); drive.navigateToFolder(l, std::nullopt, [&](const Text& t) { r = t; }); return r; },
         {"A", "Q", "Z"}, std::nullopt, {"Z"}},
        {"ensure, callback form", [&](QStringList& l) { Text r = QString("-"); drive.ensureFolderPath(l, QString("A"), [&](const Text& t) { r = t; }); return r; },
         {"B"}, QString("B"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases are const and the walk changes its list, so each one works on a copy.
        QStringList list = c.folders;
        EXPECT_EQ(c.walk(list), c.result);
        EXPECT_EQ(list, c.left);
    }
    EXPECT_TRUE(traced("Folder not found: Q"));
    QStringList made = {"N1", "N2"};
    const Text n2 = drive.ensureFolderPathSync(made, std::nullopt);
    ASSERT_TRUE(n2);
    // Ensuring a path uses up the list in the same way, but creates a missing folder instead of
    // stopping at it.
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(childrenOf(n2->toStdString()), QStringList{});
}

TEST_F(DrivePaths, FailedSearchesCreateAndUploadNothing)
{
    seed({folder("T", "Tesmora"), file("I", "index.json", "T", "old")});
    // A snapshot of the whole tree, so a stray folder, a second copy or changed content would show
    // in the comparison at the end of each round.
    const JsonValue before = tree();
    for (const std::string& answer : {std::string("500"), std::string("nonjson")}) {
        SCOPED_TRACE(answer);
        // The "nonjson" round answers with status 200 and a body that can't be parsed. It must
        // count as a failed search and not as "no such folder", because a miss would lead to a
        // creation.
        const int status = answer == "500" ? 500 : 200;
        const std::string body = answer == "500" ? "{}" : "<html/>";
        // A new client for each round: a cached folder id would skip the very search that is meant
        // to fail.
        DriveManager fresh(kToken);
        // The folder search fails: no folder, no upload.
        failNext("/drive/v3/files", "GET", status, body);
        EXPECT_FALSE(fresh.uploadFileToPathSafeSync("Tesmora/index.json", "application/json", "new"));
        EXPECT_TRUE(fresh.lastFailure());
        QStringList list = {"Tesmora"};
        // failNext covers one request by default and the call above used it up, so the rule is
        // armed again before each operation.
        failNext("/drive/v3/files", "GET", status, body);
        EXPECT_FALSE(fresh.ensureFolderPathSync(list, std::nullopt));
        // Starts as text, so the null checked below proves that the callback ran and passed null.
        Text batch = QString("-");
        failNext("/drive/v3/files", "GET", status, body);
        fresh.ensureFolderPathBatch({"Tesmora"}, std::nullopt, [&](const Text& t) { batch = t; });
        EXPECT_FALSE(batch);
        // The folder is found, the file search fails: no second copy.
        ASSERT_EQ(fresh.findFolderSync("Tesmora", std::nullopt), QString("T"));
        failNext("/drive/v3/files", "GET", status, body);
        EXPECT_FALSE(fresh.uploadFileToPathSafeSync("Tesmora/index.json", "application/json", "new"));
        ASSERT_TRUE(fresh.lastFailure());
        Text async = QString("-");
        failNext("/drive/v3/files", "GET", status, body);
        // The folder is given by its id, so the first GET is again the file search.
        fresh.uploadOrUpdateFile("index.json", QString("T"), "application/json", "new", [&](const Text& t) { async = t; });
        EXPECT_FALSE(async);
        EXPECT_EQ(tree(), before);
    }
    // A real miss does create and upload.
    ASSERT_TRUE(drive.uploadFileToPathSafeSync("Tesmora/other.json", "application/json", "x"));
    // The client reports no failure although other.json was not found: a miss with a valid answer
    // is the normal way to a new file.
    EXPECT_FALSE(drive.lastFailure());
    EXPECT_EQ(childrenOf("T"), (QStringList{"index.json", "other.json"}));
}

// Each form traces the texts of the single-item operations it is built on: a callback
// form never borrows its synchronous twin's.
TEST_F(DrivePaths, EachFormTracesItsOwnTexts)
{
    seed({folder("A", "A"), file("F", "f.txt", "A", "ff"), file("R", "r.txt", "root", "rr")});
    const auto noText = [](const Text&) {};
    const auto noBytes = [](const DriveManager::Bytes&) {};
    // failPath and failQuery pick the GET that is answered with 500. Folder and file searches
    // share one path, so the query tells them apart by folder type or file name; for a download
    // the path with the file's id is enough. expected must then appear in some trace and
    // notExpected in none.
    struct Case {
        const char* what;
        std::string failPath; // the request that fails with a 500
        std::string failQuery;
        std::function<void(DriveManager&)> run;
        QString expected;
        QString notExpected;
    };
    const std::string files = "/drive/v3/files";
    const std::string folders = "application/vnd.google-apps.folder";
    // The steps before the chosen one have to succeed. For "A/f.txt" the search for A does not
    // contain the file's name, so it passes and the file search fails. "r.txt" lies in the root
    // and needs no folder search at all.
    const std::vector<Case> cases = {
        {"walk, sync", files, folders, [](DriveManager& d) { QStringList l{"A"}; d.ensureFolderPathSync(l, std::nullopt); },
         "Folder search error: Http Error #500", "Search failed: "},
        {"walk, callback", files, folders,
         [&](DriveManager& d) { QStringList l{"A"}; d.ensureFolderPath(l, std::nullopt, noText); },
         "Search failed: Http Error #500", "Folder search error: "},
        {"store by path, callback", files, folders,
         [&](DriveManager& d) { d.uploadFileToPathSafe("A/x.txt", "text/plain", "x", noText); },
         "Search failed: Http Error #500", "Folder search error: "},
        {"store as new, callback", files, folders,
         [&](DriveManager& d) { d.uploadFileToPath("A/x.txt", "text/plain", "x", noText, false); },
         "Search failed: Http Error #500", "Folder search error: "},
        {"read by path, bytes callback", files, folders,
         [&](DriveManager& d) { d.downloadFileBytesbyPath("A/f.txt", noBytes); },
         "Search failed: Http Error #500", "Folder search error: "},
        {"file search, sync", files, "name='r.txt'",
         [](DriveManager& d) { d.uploadFileToPathSafeSync("r.txt", "text/plain", "x"); },
         "File search error: Http Error #500", "File search failed: "},
        {"file search, callback", files, "name='r.txt'",
         [&](DriveManager& d) { d.uploadFileToPathSafe("r.txt", "text/plain", "x", noText); },
         "File search failed: Http Error #500", "File search error: "},
        {"file search, text callback", files, "name='f.txt'",
         [&](DriveManager& d) { d.downloadFileByPath("A/f.txt", noText); },
         "File search failed: Http Error #500", "File search error: "},
        {"download, sync", files + "/F", "",
         [](DriveManager& d) { d.downloadFileBytesbyPathSync("A/f.txt"); }, "Download error: Http Error #500",
         "Download failed: "},
        {"download, text callback", files + "/F", "", [&](DriveManager& d) { d.downloadFileByPath("A/f.txt", noText); },
         "HTTP Error: Http Error #500", "Download error: "},
        {"download, bytes callback", files + "/F", "",
         [&](DriveManager& d) { d.downloadFileBytesbyPath("A/f.txt", noBytes); }, "Download failed: Http Error #500",
         "Download error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard lock(traceMutex);
            // Without this, a text traced by an earlier case could satisfy or spoil the checks of
            // this one.
            tracedLines.clear();
        }
        // An empty folder cache makes sure that the folder search is sent, as the first cases
        // need.
        DriveManager fresh(kToken);
        // Written out because failNext has no way to set a query condition.
        control(JsonValue{{"fail", {{{"path", c.failPath}, {"method", "GET"}, {"query", c.failQuery}, {"status", 500},
                                      {"body", "{}"}}}}});
        c.run(fresh);
        EXPECT_TRUE(traced(c.expected)) << allTraces().join('\n').toStdString();
        EXPECT_FALSE(traced(c.notExpected)) << allTraces().join('\n').toStdString();
    }
}

TEST_F(DrivePaths, CallbackFormsAndListings)
{
    seed({folder("A", "A"), file("F", "f.txt", "A", "ff")});
    Text got;
    drive.downloadFileByPath("A/f.txt", [&](const Text& t) { got = t; });
    EXPECT_EQ(got, QString("ff"));
    DriveManager::Bytes bytes;
    drive.downloadFileBytesbyPath("A/f.txt", [&](const DriveManager::Bytes& b) { bytes = b; });
    EXPECT_EQ(bytes, QByteArray("ff"));
    // A text in place of the null that is expected, so an unused callback would be noticed.
    got = QString("-");
    drive.downloadFileByPath("A/Missing/f.txt", [&](const Text& t) { got = t; });
    EXPECT_FALSE(got);
    // Two levels report the miss: the walk names the folder it could not find, the path operation
    // names the whole folder path without the file.
    EXPECT_TRUE(traced("Folder not found: Missing"));
    EXPECT_TRUE(traced("Folder path not found: A/Missing"));
    drive.downloadFileByPath("A/none.txt", [&](const Text& t) { got = t; });
    EXPECT_TRUE(traced("File not found in path: A/none.txt"));

    std::vector<DriveManager::ListingEntry> listing;
    drive.listFilesByPath(QString("A"), [&](const auto& l) { listing = l; });
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0].name, QString("f.txt"));
    drive.listFilesByPath(std::nullopt, [&](const auto& l) { listing = l; });
    ASSERT_EQ(listing.size(), 1u);
    // No path means the root, which holds only A; f.txt lies one level down and is not listed.
    EXPECT_EQ(listing[0].id, QString("A"));
    drive.listFilesByPath(QString("A/Nope"), [&](const auto& l) { listing = l; });
    EXPECT_TRUE(listing.empty());
    EXPECT_TRUE(traced("Folder path not found: A/Nope"));

    // uploadFileToPath always adds a new file; without the batch walk it searches every level.
    for (bool batch : {true, false}) {
        // Set to null so that the result of the first round can't pass for that of the second.
        got = std::nullopt;
        drive.uploadFileToPath("A/new.txt", "text/plain", "n", [&](const Text& t) { got = t; }, batch);
        EXPECT_TRUE(got);
    }
    // Both rounds stored the same name, and no existing file was updated, which the Safe forms
    // would have done.
    EXPECT_EQ(childrenOf("A").count("new.txt"), 2);
    // Z does not exist, so the walk has to create it with a POST, and that creation is what fails.
    failNext("/drive/v3/files", "POST", 500, "{}");
    got = QString("-");
    drive.uploadFileToPath("Z/new.txt", "text/plain", "n", [&](const Text& t) { got = t; });
    EXPECT_FALSE(got) << "a failed walk calls back with null";
}

TEST_F(DrivePaths, UploadMultipleFilesReportsEachEntryAndGoesOnAfterAFailure)
{
    struct Report {
        int finished, total;
        QString message;
        bool modified;
        bool operator==(const Report&) const = default;
    };
    std::vector<Report> reports;
    std::optional<std::pair<int, int>> done;
    // Filled in the report callback, so it holds the time at which each entry was reported.
    std::vector<qint64> starts;
    QElapsedTimer clock;
    clock.start();

    // With nothing to upload, the progress callback must not run at all; only the completion
    // callback does, with 0 and 0.
    drive.uploadMultipleFiles({}, [&](int, int, const QString&, bool) { ADD_FAILURE(); },
                              [&](int s, int f) { done = std::make_pair(s, f); });
    ASSERT_EQ(done, std::make_pair(0, 0)) << "an empty list completes before returning";
    // Without this, the wait further down would end at once on the result of the empty list.
    done.reset();

    // The second entry's upload fails: the rule is armed once the first has reported.
    std::vector<DriveManager::UploadEntry> entries = {
        {"Up/one.txt", QByteArray("1"), "text/plain"},
        {"Up/two.txt", QByteArray("2"), "text/plain"},
        {"three.txt", std::nullopt, "text/plain"},
    };
    int calls = 0;
    drive.uploadMultipleFiles(entries, [&](int finished, int total, const QString& message, bool modified) {
        reports.push_back({finished, total, message, modified});
        starts.push_back(clock.elapsed());
        // The first entry is finished before uploadMultipleFiles returns and the second only after
        // a pause, so the rule falls between them. Armed before the call, it would hit one.txt
        // instead.
        if (++calls == 1)
            failNext("/upload/drive/v3/files", "POST", 500, "{}");
    }, [&](int s, int f) { done = std::make_pair(s, f); });
    EXPECT_EQ(reports.size(), 1u) << "the rest waits for the pause";
    // The limit of 10 seconds is far above the two pauses. The test ends here on a timeout, before
    // the reports are compared.
    ASSERT_TRUE(testing_support::waitUntil([&] { return done.has_value(); }, 10000));
    // The first number counts entries dealt with, not successes, so it reaches 3 of 3 despite the
    // failure. three.txt has no content and still counts as stored. The message uses the file name
    // without its folder.
    EXPECT_EQ(reports, (std::vector<Report>{{1, 3, QStringLiteral("one.txt \u2713"), true},
                                            {2, 3, QStringLiteral("two.txt \u2717"), false},
                                            {3, 3, QStringLiteral("three.txt \u2713"), true}}));
    EXPECT_EQ(done, std::make_pair(2, 1));
    // Has to hold before the indices below are read.
    ASSERT_EQ(starts.size(), 3u);
    // Successive reports are at least 500 ms apart, also after a failed entry, so three entries
    // take a second or more.
    EXPECT_GE(starts[1] - starts[0], 500);
    EXPECT_GE(starts[2] - starts[1], 500);
}
