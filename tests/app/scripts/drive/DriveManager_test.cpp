// Drive requests, searches, folders and transfers against the Drive stand-in: the shape
// of every request, what each answer means, failures never taken for "not found", the
// token renewed once on a 401. Then the units under those forms: the kind of every failure
// the transport gives (a 401 renewed once, one renewal did not cure, a missing item, a
// request cancelled in flight), the items unit telling "not there" from a failure, and the
// multipart unit reading hostile batch answers from their bytes.
#include "DriveFixture.h"

#include "platform/HttpCancelToken.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <atomic>
#include <thread>

using namespace drive_test;
using Text = DriveManager::Text;

namespace {

// Multipart lines end in CRLF on every platform, so the expected upload body is built with this
// and not with a bare newline.
const QByteArray LINE_END = "\r\n";

class DriveRequests : public DriveTest {
protected:
    // Google Test builds a new fixture object for each test, so the folder cache, the current
    // token and the last failure never carry over from one test to the next.
    DriveManager drive{kToken};
};

// The headers a request carried besides the client's own framing.
QList<QByteArray> ownHeaders(const RecordedRequest& r)
{
    // Entries are whole "Name: value" strings in the order of r.headers, so comparing the list
    // also checks header order, and an unexpected extra header makes the comparison fail.
    QList<QByteArray> names;
    for (const auto& [name, value] : r.headers)
        if (name != "Host" && name != "Connection" && name != "Content-Length")
            names << name + ": " + value;
    return names;
}

} // namespace

TEST(DriveQuery, EncodesAndQuotesAsTheServiceExpects)
{
    // A space becomes %20, not a plus sign, while the single quotes stay as they are because they
    // delimit literals in the query language.
    EXPECT_EQ(DriveManager::encodeQuery(QStringLiteral("trashed=false and 'root' in parents")),
              QStringLiteral("trashed%3Dfalse%20and%20'root'%20in%20parents"));
    // The percent sign is itself escaped, to %25. Left alone, a name such as "50%20" would be
    // decoded into something else at the other end.
    EXPECT_EQ(DriveManager::encodeQuery(QStringLiteral("$&+,/:;=?@\"<>#%{}|\\^~[]`")),
              QStringLiteral("%24%26%2B%2C%2F%3A%3B%3D%3F%40%22%3C%3E%23%25%7B%7D%7C%5C%5E%7E%5B%5D%60"));
    // Characters outside ASCII are escaped byte by byte from their UTF-8 form: é is the two bytes
    // C3 A9, hence %C3%A9.
    EXPECT_EQ(DriveManager::encodeQuery(QStringLiteral("Az09!'()*-._ é")), QStringLiteral("Az09!'()*-._%20%C3%A9"));
    // Without the C++ escaping, it's a\b becomes 'it\'s a\\b'. Backslashes must not be doubled
    // after the quotes are escaped: that would also double the backslash guarding the quote, and
    // the literal would end too early.
    EXPECT_EQ(DriveManager::quoteLiteral(QStringLiteral("it's a\\b")), QStringLiteral("'it\\'s a\\\\b'"));
}

TEST_F(DriveRequests, EachOperationSendsItsOwnRequestShape)
{
    seed({folder("P1", "Parent"), file("F1", "a.txt", "P1", "hello")});
    // The result is dropped on purpose: it empties the record, so that requests made while seeding
    // are not counted in the first case.
    sent();
    const QByteArray bearer = "Authorization: Bearer " + kToken.toUtf8();
    // The fields describe one request as the server saw it. The query is compared while still
    // percent-encoded, so a change in escaping shows up here as well.
    struct Case {
        const char* what;
        std::function<void()> run;
        QString method, path, query;
        QList<QByteArray> headers;
        // In the table {} gives a null array, which skips the body checks, while "" gives an empty
        // array that is not null, so the request must have an empty body and a Content-Length of
        // 0.
        QByteArray body; // checked when not null
    };
    // The cases show how a parent is read: none means 'root' in a listing and leaves "parents" out
    // of a creation, while an empty string is still a given parent and is quoted as ''. They share
    // one client and its folder cache, so a folder search added after a creation of the same name
    // and parent would send nothing and break the count of one.
    const std::vector<Case> cases = {
        {"plain listing", [&] { drive.listFiles([](const Text&) {}); }, "GET", "/drive/v3/files", "", {bearer}, {}},
        {"listing of the root", [&] { drive.listFilesInFolder(std::nullopt, [](auto&) {}); }, "GET", "/drive/v3/files",
         "q=trashed%3Dfalse%20and%20'root'%20in%20parents&fields=files(id,name,mimeType)", {bearer}, {}},
        {"folder search", [&] { drive.findFolderSync("A b", QStringLiteral("P1")); }, "GET", "/drive/v3/files",
         "q=mimeType%3D'application%2Fvnd.google-apps.folder'%20and%20name%3D'A%20b'%20and%20trashed%3Dfalse%20and%20'P1'%20in%20parents&fields=files(id,name)",
         {bearer}, {}},
        {"file search, empty parent id is a literal", [&] { drive.findFileInFolderSync("x", QString("")); }, "GET",
         "/drive/v3/files", "q=name%3D'x'%20and%20trashed%3Dfalse%20and%20''%20in%20parents&fields=files(id,name,mimeType)",
         {bearer}, {}},
        {"folder creation", [&] { drive.createFolderSync("New", QStringLiteral("P1")); }, "POST", "/drive/v3/files", "",
         {bearer, "Content-Type: application/json"}, R"({"name":"New","mimeType":"application/vnd.google-apps.folder","parents":["P1"]})"},
        {"folder creation in the root", [&] { drive.createFolderSync("Top", std::nullopt); }, "POST", "/drive/v3/files", "",
         {bearer, "Content-Type: application/json"}, R"({"name":"Top","mimeType":"application/vnd.google-apps.folder"})"},
        {"content update", [&] { drive.updateFileContentSync("F1", "text/plain", "new"); }, "POST",
         "/upload/drive/v3/files/F1", "uploadType=media",
         {"X-HTTP-Method-Override: PATCH", bearer, "Content-Type: text/plain"}, "new"},
        {"download", [&] { drive.downloadFileSync("F1"); }, "GET", "/drive/v3/files/F1", "alt=media", {bearer}, {}},
        {"download through makeRequest", [&] { drive.downloadFile("F1", [](const Text&) {}); }, "GET",
         "/drive/v3/files/F1", "alt=media", {bearer}, {}},
        {"makeRequest: another method is POST", [&] { drive.makeRequest(QStringLiteral("DELETE"), "/files", std::nullopt, [](const Text&) {}); },
         "POST", "/drive/v3/files", "", {bearer}, ""},
        {"makeRequest: GET with a body is POST, extra headers follow", [&] {
             drive.makeRequest(QStringLiteral("GET"), "/files", QStringLiteral("{}"), [](const Text&) {},
                               DriveManager::Headers{{"Content-Type", "application/json"}, {"X-A", "1"}});
         }, "POST", "/drive/v3/files", "", {bearer, "Content-Type: application/json", "X-A: 1"}, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The callback forms finish their request before they return too, which is why the record
        // can be read straight after this call.
        c.run();
        const auto requests = sent();
        ASSERT_EQ(requests.size(), 1u);
        const RecordedRequest& r = requests.front();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.query, c.query);
        // The bearer comes before headers passed by the caller, but after the method override of a
        // content update; the list comparison holds the client to that order.
        EXPECT_EQ(ownHeaders(r), c.headers);
        if (!c.body.isNull()) {
            EXPECT_EQ(r.body, c.body);
            EXPECT_EQ(r.headerValues("Content-Length"), QList<QByteArray>{QByteArray::number(r.body.size())});
        }
    }
}

TEST_F(DriveRequests, UploadSendsTheMultipartBodyByteForByte)
{
    // A fixed seed makes the boundaries repeatable, which the second client at the end of this
    // test relies on.
    drive.seedRandom(7);
    // No parent list and an empty one lead to the same metadata: neither writes a "parents"
    // member.
    const std::optional<QStringList> noParents;
    const struct {
        const char* what;
        QByteArray content;
        std::optional<QStringList> parents;
        QByteArray metadata;
    } cases[] = {
        {"into a folder", "a\r\nb", QStringList{"P1"}, R"({"name":"n.txt","parents":["P1"]})"},
        {"empty content, root", "", noParents, R"({"name":"n.txt"})"},
        {"empty parent array", "x", QStringList{}, R"({"name":"n.txt"})"},
    };
    // Collects the boundary of each upload; a repeated one would leave the set smaller than the
    // number of cases.
    QSet<QByteArray> boundaries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Text answer = drive.uploadFileBytesSync("n.txt", "text/plain", c.content, c.parents);
        ASSERT_TRUE(answer);
        const auto requests = sent();
        ASSERT_EQ(requests.size(), 1u);
        const RecordedRequest& r = requests.front();
        const QByteArray type = r.headerValues("Content-Type").value(0);
        // The number after the prefix has one to nine digits and no leading zero, so it runs from
        // 0 to 999999999. Group 1 takes the boundary without its quotes, since the quotes belong
        // to the header and not to the delimiter lines in the body.
        const QRegularExpression pattern(QStringLiteral("^multipart/related; boundary=\"(----tavo-drive-boundary-(0|[1-9]\\d{0,8}))\"$"));
        const auto match = pattern.match(QString::fromUtf8(type));
        ASSERT_TRUE(match.hasMatch()) << type.toStdString();
        const QByteArray boundary = match.captured(1).toUtf8();
        boundaries << boundary;
        // A blank line parts each part's headers from its content, and the closing delimiter ends
        // in "--" with no line end after it. The content goes in untouched: the CRLF inside
        // "a\r\nb" stays, and empty content still gets the line end that precedes the closing
        // delimiter.
        const QByteArray expected = "--" + boundary + LINE_END + "Content-Type: application/json; charset=UTF-8" + LINE_END + LINE_END +
                                    c.metadata + LINE_END + "--" + boundary + LINE_END + "Content-Type: text/plain" + LINE_END + LINE_END +
                                    c.content + LINE_END + "--" + boundary + "--";
        EXPECT_EQ(r.body, expected);
        EXPECT_EQ(r.headerValues("Content-Length"), QList<QByteArray>{QByteArray::number(expected.size())});
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.query, "uploadType=multipart");
        EXPECT_TRUE(answer->contains("modifiedTime"));
    }
    EXPECT_EQ(boundaries.size(), 3) << "each upload draws its own boundary";

    // The same seed draws the same boundaries: the tests can pin them.
    DriveManager again(kToken);
    // The boundary depends on the seed and the number of draws, not on the file: this upload has
    // other content than the first case and still must draw a boundary already in the set.
    again.seedRandom(7);
    again.uploadFileBytesSync("n.txt", "text/plain", "", std::nullopt);
    // Splitting the header at the double quotes leaves the boundary as the second piece, index 1.
    EXPECT_TRUE(boundaries.contains(sent().front().headerValues("Content-Type").value(0).split('"').value(1)));
}

TEST_F(DriveRequests, SearchAnswersTellFoundNotFoundAndFailedApart)
{
    // A null id alone is ambiguous: it stands for "no match" and for "the search failed". The
    // failed column, checked against lastFailure(), tells the two apart, so a caller that creates
    // what it cannot find must look at both.
    const struct {
        const char* what;
        int status;
        std::string body;
        Text id;
        bool failed;
    } cases[] = {
        {"empty files", 200, R"({"files":[]})", std::nullopt, false},
        {"three matches: the first wins", 200, R"({"files":[{"id":"a"},{"id":"b"},{"id":"c"}]})", QString("a"), false},
        {"no files member", 200, R"({"kind":"drive#fileList"})", std::nullopt, true},
        {"files is not an array", 200, R"({"files":{"id":"a"}})", std::nullopt, true},
        {"first match without a string id", 200, R"({"files":[{"id":7}]})", std::nullopt, true},
        {"not JSON", 200, "<html>busy</html>", std::nullopt, true},
        {"a JSON array", 200, "[1,2]", std::nullopt, true},
        {"server error", 500, R"({"error":{}})", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The forms are the blocking file search, the callback file search and the folder search.
        // A found folder is cached, so the folder name includes the case text; with one fixed
        // name, the id found in "three matches" would answer the later cases without a request.
        for (int form = 0; form < 3; ++form) {
            // Despite its name, failNext also prepares answers with status 200: it sets what the
            // next matching request gets, whatever the status.
            failNext("/drive/v3/files", "GET", c.status, c.body);
            // This text equals none of the expected ids, so a callback that never runs cannot pass
            // for "not found".
            Text got = QStringLiteral("(no callback)");
            if (form == 0)
                got = drive.findFileInFolderSync("x", std::nullopt);
            else if (form == 1)
                drive.findFileInFolder("x", std::nullopt, [&](const Text& id) { got = id; });
            else
                got = drive.findFolderSync(QStringLiteral("uncached-%1-%2").arg(c.what).arg(form), std::nullopt);
            EXPECT_EQ(got, c.id) << "form " << form;
            EXPECT_EQ(drive.lastFailure().has_value(), c.failed) << "form " << form;
        }
    }
    failNext("/drive/v3/files", "GET", 500, "{}");
    EXPECT_FALSE(drive.findFolderSync("F", std::nullopt));
    // The trace wording differs by cause: an HTTP status is logged as a search "error", an answer
    // that cannot be parsed as a search "exception".
    EXPECT_TRUE(traced("Folder search error: Http Error #500"));
    failNext("/drive/v3/files", "GET", 200, "nope");
    EXPECT_FALSE(drive.findFileInFolderSync("F", std::nullopt));
    EXPECT_TRUE(traced("File search exception: "));
}

TEST_F(DriveRequests, NamesWithQuotesBackslashesAndAccentsAreFoundAsWritten)
{
    // The last name would change the meaning of the query if it were pasted in raw: name='a' and
    // name='b' is two conditions. Quoted, it is the single literal 'a\' and name=\'b'.
    for (const QString& name : {QStringLiteral("it's"), QStringLiteral("back\\slash"), QStringLiteral("Café été"),
                               QStringLiteral("a' and name='b")}) {
        SCOPED_TRACE(name.toStdString());
        const Text made = drive.createFolderSync(name, std::nullopt);
        ASSERT_TRUE(made);
        DriveManager fresh(kToken); // no cache
        // Equal ids prove that the name survived both routes: as JSON in the creation and as an
        // escaped, percent-encoded literal in the search.
        EXPECT_EQ(fresh.findFolderSync(name, std::nullopt), made);
        // A file search sets no condition on the MIME type, so it finds folders as well.
        EXPECT_EQ(fresh.findFileInFolderSync(name, std::nullopt), made);
    }
}

TEST_F(DriveRequests, FolderCacheIsKeyedByParentAndName)
{
    // Two folders share a name under different parents. A cache keyed by name alone would answer
    // the second search below with A1 instead of A2.
    seed({folder("A1", "Shared"), folder("P2", "Other"), folder("A2", "Shared", "P2")});
    sent();
    EXPECT_EQ(drive.findFolderSync("Shared", std::nullopt), QString("A1"));
    EXPECT_EQ(drive.findFolderSync("Shared", QString("P2")), QString("A2")) << "another parent is searched";
    EXPECT_EQ(sent().size(), 2u);

    bool called = false;
    // The flag is needed because the expectation inside the callback would go unnoticed if the
    // callback never ran.
    drive.findFolder("Shared", std::nullopt, [&](const Text& id) {
        called = true;
        EXPECT_EQ(id, QString("A1"));
    });
    EXPECT_TRUE(called) << "a cache hit calls back before returning";
    EXPECT_EQ(drive.findFolderSync("Shared", QString("P2")), QString("A2"));
    EXPECT_TRUE(sent().empty()) << "cache hits send nothing";

    // A miss is not cached; creation twice makes two folders, the cache holds the second.
    EXPECT_FALSE(drive.findFolderSync("Made", std::nullopt));
    // Both the blocking and the callback creation store the new id in the cache, without first
    // looking for a folder of that name.
    const Text first = drive.createFolderSync("Made", std::nullopt);
    Text second;
    drive.createFolder("Made", std::nullopt, [&](const Text& id) { second = id; });
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(childrenOf("root").count("Made"), 2);
    sent();
    // The one search made for this name found nothing, so this id can only have entered the cache
    // through the creation.
    EXPECT_EQ(drive.findFolderSync("Made", std::nullopt), second);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(traced("Created folder: Made (ID: " + *second + ")"));
}

TEST_F(DriveRequests, ListingsGiveEntriesOrAnEmptyArray)
{
    seed({folder("P1", "Parent"), file("F1", "a.txt", "P1", "1"), folder("S1", "Sub", "P1")});
    std::vector<DriveManager::ListingEntry> got;
    drive.listFilesInFolder(QString("P1"), [&](const auto& entries) { got = entries; });
    // Each entry holds id, name and MIME type in that order; folders and files come in the same
    // list and differ by the MIME type.
    EXPECT_EQ(got, (std::vector<DriveManager::ListingEntry>{{QString("F1"), QString("a.txt"), QString("text/plain")},
                                                            {QString("S1"), QString("Sub"), kFolderMime}}));
    drive.listFilesInFolder(QString("S1"), [&](const auto& entries) { got = entries; });
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(drive.lastFailure());
    // A member of the wrong type or a missing one reads as null: the id 1 is not a string and
    // there is no mimeType, so only the name "x" is left. The bare 5 is no object, yet it keeps
    // its place as an entry with three nulls.
    failNext("/drive/v3/files", "GET", 200, R"({"files":[{"id":1,"name":"x"}, 5]})");
    drive.listFilesInFolder(QString("P1"), [&](const auto& entries) { got = entries; });
    EXPECT_EQ(got, (std::vector<DriveManager::ListingEntry>{{std::nullopt, QString("x"), std::nullopt}, {}}))
        << "odd members read as null, never a crash";
    failNext("/drive/v3/files", "GET", 503, "{}");
    // Puts one blank entry in the list first, so that the empty result has to come from the
    // callback and not from an earlier listing.
    got = {{}};
    drive.listFilesInFolder(QString("P1"), [&](const auto& entries) { got = entries; });
    EXPECT_TRUE(got.empty());
    // An empty folder and a failed listing both give an empty array; only lastFailure() separates
    // them.
    EXPECT_TRUE(drive.lastFailure());

    Text plain;
    // This form hands over the text of the answer unparsed, unlike listFilesInFolder, which turns
    // it into entries.
    drive.listFiles([&](const Text& text) { plain = text; });
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->contains("drive#fileList"));
}

TEST_F(DriveRequests, FailedRequestsCallBackWithNull)
{
    seed({file("F1", "a.txt", "root", "1")});
    // The path and method name the request that the prepared 500 is meant for, so they must match
    // what the operation really sends: makeRequest with no method goes out as POST, and a content
    // update is a POST with an override header.
    const struct {
        const char* what;
        std::string path;
        std::string method;
        std::function<void(DriveManager::TextCallback)> run;
    } cases[] = {
        {"listFiles", "/drive/v3/files", "GET", [&](auto cb) { drive.listFiles(cb); }},
        {"makeRequest", "/drive/v3/files", "POST", [&](auto cb) { drive.makeRequest(std::nullopt, "/files", std::nullopt, cb); }},
        {"downloadFile", "/drive/v3/files/F1", "GET", [&](auto cb) { drive.downloadFile("F1", cb); }},
        {"uploadFileBytes", "/upload/drive/v3/files", "POST", [&](auto cb) { drive.uploadFileBytes("n", "text/plain", "x", cb); }},
        {"updateFileContent", "/upload/drive/v3/files/F1", "POST", [&](auto cb) { drive.updateFileContent("F1", "text/plain", "x", cb); }},
        {"createFolder", "/drive/v3/files", "POST", [&](auto cb) { drive.createFolder("n", std::nullopt, cb); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failNext(c.path, c.method, 500, "{}");
        // Counts the calls because a failure must reach the callback exactly once; neither silence
        // nor a second call would show in the value alone.
        int calls = 0;
        Text got = QStringLiteral("(none)");
        c.run([&](const Text& t) {
            ++calls;
            got = t;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(got);
        ASSERT_TRUE(drive.lastFailure());
        EXPECT_EQ(drive.lastFailure()->message,
                  QStringLiteral("Google Drive is not answering properly right now: try again later"));
        EXPECT_TRUE(traced("Http Error #500")) << "the status goes to the trace";
        // A failing service is no sign-in problem, so this flag stays false and the user is not
        // sent to sign in again.
        EXPECT_FALSE(drive.lastFailure()->authorization);
    }
    // Starts with a value, so a null afterwards shows that the callback delivered it.
    DriveManager::Bytes bytes = QByteArray("(none)");
    drive.downloadFileBytes("missing", [&](const DriveManager::Bytes& b) { bytes = b; });
    EXPECT_FALSE(bytes);
    EXPECT_TRUE(traced("Download failed: Http Error #404"));
}

TEST_F(DriveRequests, TransfersKeepContentAndIds)
{
    // Without parents the file lands in the root, which the next lines confirm through the tree.
    const Text root = drive.uploadFileBytesSync("zero.bin", "application/octet-stream", "", std::nullopt);
    ASSERT_TRUE(root);
    const QString id = QString::fromStdString(platform::parseJson(root->toUtf8())["id"].get<std::string>());
    EXPECT_TRUE(childrenOf("root").contains("zero.bin"));
    EXPECT_EQ(drive.downloadFileSync(id), QString("")) << "an empty file is empty text, not null";
    EXPECT_EQ(drive.downloadFileBytesSync(id), QByteArray(""));

    // The length of 4 is given because the data holds a NUL: built from the bare literal, the
    // array would stop there and keep two bytes.
    const Text updated = drive.updateFileContentSync(id, "application/octet-stream", QByteArray("\xff\xfe\x00z", 4));
    ASSERT_TRUE(updated);
    EXPECT_EQ(QString::fromStdString(platform::parseJson(updated->toUtf8())["id"].get<std::string>()), id);
    EXPECT_TRUE(traced("File updated successfully: " + id));
    EXPECT_EQ(drive.downloadFileBytesSync(id), QByteArray("\xff\xfe\x00z", 4));
    // The text form decodes the bytes as UTF-8, and FF and FE are not valid in it, so they are
    // replaced. Binary content survives only through the bytes form above.
    EXPECT_EQ(drive.downloadFileSync(id), QString::fromUtf8(QByteArray("\xff\xfe\x00z", 4)));

    EXPECT_FALSE(drive.updateFileContentSync("nope", "text/plain", "x"));
    EXPECT_TRUE(traced("Update failed: Http Error #404"));
    // The refused update must not create a file under the unknown id: the tree still holds just
    // the uploaded one.
    EXPECT_EQ(tree().size(), 1u);
}

TEST_F(DriveRequests, ConnectionsCutMidBodyFail)
{
    // The file is large so that the connection can be cut with part of the body still to come.
    seed({file("F1", "big.bin", "root", std::string(200000, 'b'))});
    control(JsonValue{{"drop_download", true}});
    EXPECT_FALSE(drive.downloadFileBytesSync("F1"));
    EXPECT_TRUE(drive.lastFailure());
    control(JsonValue{{"drop_upload", true}});
    EXPECT_FALSE(drive.uploadFileBytesSync("cut.bin", "application/octet-stream", QByteArray(400000, 'u')));
    EXPECT_TRUE(drive.lastFailure());
    // The cut upload left nothing behind: F1 is still the one item in the tree.
    EXPECT_EQ(tree().size(), 1u);

    // A download that stalls past the read time-out is a failure, not a missing file.
    control(JsonValue{{"slow_download", 1.5}});
    // The server's pause of 1.5 exceeds this limit of 1, so the read gives up before the pause
    // ends.
    qputenv("TESMORA_HTTP_READ_TIMEOUT", "1");
    // An expectation that lets the test go on matters here: an ASSERT failing at this point would
    // return early and leave the variable set for the tests that follow in the same process.
    EXPECT_FALSE(drive.downloadFileBytesbyPathSync("big.bin"));
    qunsetenv("TESMORA_HTTP_READ_TIMEOUT");
    control(JsonValue{{"slow_download", 0}});
    ASSERT_TRUE(drive.lastFailure());
    // The person reads what to do; the time-out itself goes to the trace.
    EXPECT_EQ(drive.lastFailure()->message,
              QStringLiteral("Google Drive could not be reached: check the connection and try again"));
    // The first letter is left out so that both "Timed out" and "timed out" match.
    EXPECT_TRUE(traced("imed out"));
}

TEST_F(DriveRequests, An401RenewsTheTokenOnce)
{
    seed({file("F1", "a.txt", "root", "hello")});
    int renewals = 0;
    const QString fresh = QStringLiteral("drive-test-token-2");
    // From here on the server refuses kToken and accepts the token listed, so the first request
    // gets a 401 and the repeat can succeed.
    control(JsonValue{{"expire", true}, {"tokens", {fresh.toStdString()}}});
    sent();
    drive.setTokenRenewer([&] {
        ++renewals;
        return fresh;
    });
    EXPECT_EQ(drive.downloadFileSync("F1"), QString("hello"));
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(drive.accessToken(), fresh);
    const auto requests = sent();
    // Two requests for one download: the first with the old token, then the same one again with
    // the renewed token.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headerValues("Authorization"), QList<QByteArray>{"Bearer " + kToken.toUtf8()});
    EXPECT_EQ(requests[1].headerValues("Authorization"), QList<QByteArray>{"Bearer " + fresh.toUtf8()});
    EXPECT_TRUE(drive.downloadFileSync("F1"));
    EXPECT_EQ(renewals, 1) << "the new token is kept";

    // The number of requests shows whether a retry took place: with no renewer or an empty token
    // there is nothing new to try, so one; a token that is refused in turn makes two, and no third
    // follows.
    const struct {
        const char* what;
        std::function<QString()> renewer;
        int requests;
    } failing[] = {
        {"no renewer", nullptr, 1},
        {"the renewer has no token", [] { return QString(); }, 1},
        {"the new token is refused too", [] { return QStringLiteral("drive-test-unknown"); }, 2},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.what);
        // A new client is needed for each case, because the shared one already holds the renewed
        // token and would no longer meet a 401.
        DriveManager expired(kToken);
        expired.setTokenRenewer(c.renewer);
        sent();
        EXPECT_FALSE(expired.findFileInFolderSync("a.txt", std::nullopt));
        ASSERT_TRUE(expired.lastFailure());
        EXPECT_TRUE(expired.lastFailure()->authorization);
        EXPECT_EQ(sent().size(), size_t(c.requests));
    }
}

// ---- The units ----

namespace {

// The units under the client's forms: the transport, the items unit and the multipart unit.
class DriveUnits : public DriveTest {};

tesmora::DriveRequest downloadOf(const QString& id)
{
    // Builds the request by hand so that the tests reach the transport without the items unit. The
    // id is put in the URL as it is, so it must need no escaping.
    return {tesmora::DriveItems::baseUrl() + QStringLiteral("/files/") + id + QStringLiteral("?alt=media"), {}, {}, 0, {}};
}

template <typename T>
std::optional<platform::Failure> unitFailure(const platform::Outcome<T>& outcome)
{
    // Brings outcomes of different value types to one type, so that a single table can hold
    // downloads, searches and creations. Null means success; failure() is read only when the
    // outcome holds no value.
    return outcome ? std::nullopt : std::optional<platform::Failure>(outcome.failure());
}

} // namespace

TEST_F(DriveUnits, TheTransportRenewsOnceOnA401AndCallsWhatStillFailsUnauthorised)
{
    seed({file("F1", "a.txt", "root", "hello")});
    const QString fresh = QStringLiteral("drive-test-token-2");
    control(JsonValue{{"expire", true}, {"tokens", {fresh.toStdString()}}});
    // The last renewer captures this variable by reference, and the loop gives it a new token each
    // round. Its cancel() therefore reaches the token that the current transport holds, and an
    // earlier round's cancellation cannot spill into the next.
    auto stop = std::make_shared<platform::HttpCancelToken>();
    const struct {
        const char* what;
        std::function<QString()> renewer;
        int requests;
        std::optional<platform::FailureKind> kind; // none: the content came
    } cases[] = {
        {"renewed, then cured", [&] { return fresh; }, 2, std::nullopt},
        {"no renewer", nullptr, 1, platform::FailureKind::Unauthorised},
        {"the renewer has no token", [] { return QString(); }, 1, platform::FailureKind::Unauthorised},
        {"the new token is refused too", [] { return QStringLiteral("drive-test-unknown"); }, 2, platform::FailureKind::Unauthorised},
        {"the run stopped during the renewal", [&] {
             // The renewer returns no token here, just as in "the renewer has no token", yet the
             // result must be Cancelled: a stopped run must not be reported as a lost sign-in.
             stop->cancel();
             return QString();
         }, 1, platform::FailureKind::Cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tesmora::DriveTransport transport(kToken);
        transport.setCancelToken(stop = std::make_shared<platform::HttpCancelToken>());
        int renewals = 0;
        // The counting wrapper is installed only around a real renewer. Wrapping the null one
        // would give the transport a renewer that looks usable and throws when called.
        if (c.renewer)
            transport.setTokenRenewer([&] {
                ++renewals;
                return c.renewer();
            });
        sent();
        const platform::Outcome<QByteArray> content = transport.send(downloadOf(QStringLiteral("F1")));
        EXPECT_EQ(sent().size(), size_t(c.requests));
        // One renewal at most, even when the new token is refused as well: that case sends two
        // requests but asks for a token once.
        EXPECT_EQ(renewals, c.renewer ? 1 : 0);
        if (!c.kind) {
            ASSERT_TRUE(content) << content.failure().sentence.toStdString();
            EXPECT_EQ(content.value(), "hello");
            EXPECT_EQ(transport.accessToken(), fresh);
            continue;
        }
        ASSERT_FALSE(content);
        EXPECT_EQ(content.failure().kind, *c.kind);
        if (c.kind == platform::FailureKind::Unauthorised) {
            EXPECT_EQ(content.failure().status, 401);
            EXPECT_EQ(content.failure().sentence,
                      QStringLiteral("Google Drive no longer accepts this sign-in: sign in again"));
            EXPECT_EQ(transport.detail(), QStringLiteral("Http Error #401"));
        }
    }
}

TEST_F(DriveUnits, EachFailureHasItsKindAndNothingMissingIsOne)
{
    seed({folder("A", "A"), file("F", "f.txt", "A", "ff")});
    tesmora::DriveTransport transport(kToken);
    // The items unit works through the transport it is given, so the transport must outlive it.
    tesmora::DriveItems paths(transport);
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::function<std::optional<platform::Failure>()> run;
        platform::FailureKind kind;
        // The HTTP status when that is what failed; 0 where the answer came with 200 but its
        // content could not be used, which is the Damaged kind.
        int status;
    } cases[] = {
        {"a file id Drive does not know", [] {}, [&] { return unitFailure(transport.send(downloadOf("nope"))); },
         platform::FailureKind::NotFound, 404},
        {"a refusal of the credentials", [] { failNext("/drive/v3/files/F", "GET", 403, "{}"); },
         [&] { return unitFailure(paths.download("F")); }, platform::FailureKind::Unauthorised, 403},
        {"the service failing", [] { failNext("/drive/v3/files", "GET", 500, "{}"); },
         [&] { return unitFailure(paths.findFile("f.txt", QStringLiteral("A"))); }, platform::FailureKind::Transport, 500},
        {"a search answer that is not JSON", [] { failNext("/drive/v3/files", "GET", 200, "<html/>"); },
         [&] { return unitFailure(paths.findFile("f.txt", QStringLiteral("A"))); }, platform::FailureKind::Damaged, 0},
        {"a search answer without \"files\"", [] { failNext("/drive/v3/files", "GET", 200, "{}"); },
         [&] { return unitFailure(paths.findFolder("Z", std::nullopt)); }, platform::FailureKind::Damaged, 0},
        {"a read by path whose folder search fails", [] { failNext("/drive/v3/files", "GET", 500, "{}"); },
         [&] { return unitFailure(paths.readByPath("B/f.txt")); }, platform::FailureKind::Transport, 500},
        {"a creation answer without an id", [] { failNext("/drive/v3/files", "POST", 200, "{\"name\": \"x\"}"); },
         [&] { return unitFailure(paths.createFolder("N", std::nullopt)); }, platform::FailureKind::Damaged, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer is prepared just before the run that consumes it, so one case cannot use up
        // the answer meant for another.
        c.arrange();
        const std::optional<platform::Failure> failure = c.run();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, c.kind) << platform::failureKindName(failure->kind);
        EXPECT_EQ(failure->status, c.status);
        EXPECT_FALSE(failure->sentence.isEmpty());
    }
    // The two are the seeded folder and file. The prepared answer to the creation stood in for the
    // real one, so no folder came of it.
    EXPECT_EQ(tree().size(), 2u) << "no failure made anything";

    // What is not there is a value, not a failure: the caller decides what absence means.
    const struct {
        const char* path;
        std::optional<QByteArray> content;
    } reads[] = {{"A/f.txt", QByteArray("ff")}, {"A/none.txt", std::nullopt}, {"Missing/f.txt", std::nullopt},
                 {"f.txt", std::nullopt}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.path);
        const auto read = paths.readByPath(r.path);
        // Two layers are checked: the outcome must be a success, and the optional inside it is
        // empty when a folder or the file on the path is absent.
        ASSERT_TRUE(read) << read.failure().sentence.toStdString();
        EXPECT_EQ(read.value(), r.content);
    }
}

TEST_F(DriveUnits, ARequestCancelledInFlightEndsAtOnceAndNoLaterOneIsSent)
{
    seed({file("F1", "big.bin", "root", std::string(2000, 'b'))});
    auto token = std::make_shared<platform::HttpCancelToken>();
    tesmora::DriveTransport transport(kToken);
    transport.setCancelToken(token);
    // Four pieces 20 s apart: a download that would take a minute.
    control(JsonValue{{"slow_download", 20}});
    // Taken before the worker starts, so that the wait below looks at requests made after this
    // point and cannot miss the download.
    const size_t mark = server->requests().size();
    std::optional<platform::Failure> failure;
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        failure = unitFailure(transport.send(downloadOf(QStringLiteral("F1"))));
        returned = true;
    });
    // Waits until the server has the request. Cancelling sooner could stop the download before it
    // was sent, which is a different case from one in flight.
    const bool asked = testing_support::waitForRequest(*server, mark, [](const RecordedRequest& r) {
        return r.query.contains(QStringLiteral("alt=media"));
    });
    QElapsedTimer clock;
    // Started once the request is under way, so the time measured is that from cancelling to the
    // worker's return.
    clock.start();
    token->cancel();
    // Joining comes before the ASSERT lines: one that failed earlier would leave the test with the
    // thread still joinable, and its destructor would end the process. It also makes reading
    // failure from this thread safe.
    worker.join();
    const qint64 tookMs = clock.elapsed();
    control(JsonValue{{"slow_download", 0}});
    ASSERT_TRUE(asked);
    // Five seconds lies far below a single 20 s pause, so passing means that the wait was broken
    // off and did not just run to the next piece.
    EXPECT_LT(tookMs, 5000) << "the request was waited out";
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, platform::FailureKind::Cancelled);

    const size_t before = server->requests().size();
    // The token stays cancelled, so the same transport gives up before it contacts the server, as
    // the unchanged request count shows.
    EXPECT_TRUE(transport.send(downloadOf(QStringLiteral("F1"))).is(platform::FailureKind::Cancelled));
    EXPECT_EQ(server->requests().size(), before);
}

TEST(DriveBatchAnswer, HostileBytesGiveOnlyWellFormedEntries)
{
    // The number in a part's Content-ID is an index into this list: response-item1 belongs to
    // names[1], which is "b".
    const QStringList names = {"a", "b"};
    const auto part = [](const QByteArray& contentId, const QByteArray& body) {
        // A part has two layers: the batch part's own headers, then a whole HTTP response with its
        // status line, headers and JSON body, each parted by a blank line.
        return "--batch_x\r\nContent-Type: application/http\r\n" + contentId +
               "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + body + "\r\n";
    };
    // This valid part follows the damaged ones in several cases, to show that a bad part is
    // dropped alone and that reading goes on. It still pairs with "b", since the name comes from
    // its Content-ID and not from its place in the answer.
    const QByteArray good = part("Content-ID: <response-item1>", "{\"id\": \"B\"}");
    // Explicit lengths keep the NUL bytes in the first case. The ten-digit position would be 1 as
    // a number and still gives no entry, and the 23-digit one would overflow 64 bits. The 100000
    // open brackets must make that part fail without using up the stack.
    const struct {
        const char* what;
        QByteArray answer;
        std::vector<tesmora::DriveMultipart::Entry> entries;
    } cases[] = {
        {"NUL bytes and bytes that are not UTF-8 around a good part",
         QByteArray("\xff\xfe\0\0", 4) + good + QByteArray("\0\xc3--batch_x--", 13), {{"B", "b"}}},
        {"a position of ten digits", part("Content-ID: <response-item0000000001>", "{\"id\": \"B\"}"), {}},
        {"a position past any integer", part("Content-ID: <response-item99999999999999999999999>", "{\"id\": \"A\"}"), {}},
        {"a Content-ID with more after it", part("Content-ID: <response-item0> x", "{\"id\": \"A\"}"), {}},
        {"an id nested past any sensible depth", part("Content-ID: <response-item0>", "{\"id\": " + QByteArray(100000, '[') + "}") + good,
         {{"B", "b"}}},
        {"an unterminated string", part("Content-ID: <response-item0>", "{\"id\": \"A}") + good, {{"B", "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Entries are compared as a whole list of id and name pairs, so an extra entry from a
        // damaged part fails the case just as a lost good one does.
        EXPECT_EQ(tesmora::DriveMultipart::parseBatchAnswer(c.answer, names, true), c.entries);
    }
}
