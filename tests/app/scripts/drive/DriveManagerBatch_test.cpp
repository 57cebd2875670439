// Drive batch requests: the batch body, pairing answer parts with names by their
// Content-ID whatever their order or content, and the folder-chain operations.
#include "DriveFixture.h"

#include <QRegularExpression>

using namespace drive_test;
using Text = DriveManager::Text;
using Entries = std::vector<DriveManager::BatchEntry>;

namespace {

const QByteArray BATCH_CRLF = "\r\n";

class DriveBatch : public DriveTest {
protected:
    DriveManager drive{kToken};
};

// One answer part as the service writes it.
QString part(const QString& contentIdLine, const QString& body, int status = 200)
{
    // contentIdLine brings its own line end, so an empty text leaves the header out while the
    // blank line before the inner status line still stands. Only the number follows status: an
    // error part reads "404 OK".
    return QStringLiteral("--batch_abc\r\nContent-Type: application/http\r\n") + contentIdLine +
           QStringLiteral("\r\nHTTP/1.1 %1 OK\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n").arg(status) + body +
           QStringLiteral("\r\n");
}
QString item(int n) { return QStringLiteral("Content-ID: <response-item%1>\r\n").arg(n); }
QString created(const QString& id) { return QStringLiteral("{\"id\": \"%1\", \"name\": \"x\"}").arg(id); }
// The second hit, "other", shows that the first file of an answer is the one taken.
QString found(const QString& id) { return QStringLiteral("{\"files\": [{\"id\": \"%1\"}, {\"id\": \"other\"}]}").arg(id); }

} // namespace

// The number in the Content-ID picks the name: response-item2 goes with names[2], which is "c",
// even when that part comes first. Entries come out in the order of names, and a part that can't
// be used leaves a gap instead of moving later answers to the wrong name.
TEST(DriveBatchParse, PairsPartsWithNamesByContentId)
{
    const QStringList names = {"a", "b", "c"};
    // Holds JSON with an id ahead of the first boundary. No case expects "zz", so text outside the
    // parts has to be ignored.
    const QString preamble = QStringLiteral("preamble {\"id\":\"zz\"}\r\n");
    const QString close = QStringLiteral("--batch_abc--\r\n");
    const QString error = QStringLiteral("{\"error\": {\"code\": 404}}");
    const struct {
        const char* what;
        QStringList parts;
        Entries create;
    } cases[] = {
        {"in order", {part(item(0), created("A")), part(item(1), created("B")), part(item(2), created("C"))},
         {{"A", "a"}, {"B", "b"}, {"C", "c"}}},
        {"reordered", {part(item(2), created("C")), part(item(0), created("A")), part(item(1), created("B"))},
         {{"A", "a"}, {"B", "b"}, {"C", "c"}}},
        {"an inner error", {part(item(0), created("A")), part(item(1), error, 404), part(item(2), created("C"))},
         {{"A", "a"}, {"C", "c"}}},
        {"a part that is not JSON shifts nothing", {part(item(0), "{not json}"), part(item(1), created("B")), part(item(2), created("C"))},
         {{"B", "b"}, {"C", "c"}}},
        {"a brace-less part shifts nothing", {part(item(0), "gone"), part(item(1), created("B")), part(item(2), created("C"))},
         {{"B", "b"}, {"C", "c"}}},
        {"no Content-ID", {part("", created("A")), part(item(1), created("B"))}, {{"B", "b"}}},
        {"an unreadable Content-ID", {part("Content-ID: <item0>\r\n", created("A")), part("Content-ID: <response-itemx>\r\n", created("X")),
                                      part(item(2), created("C"))}, {{"C", "c"}}},
        {"out of range", {part(item(3), created("D")), part(item(99999999), created("E")), part(item(1), created("B"))}, {{"B", "b"}}},
        {"repeated: the first answer holds", {part(item(1), created("B")), part(item(1), created("B2"))}, {{"B", "b"}}},
        {"lower-case header, no angle brackets", {part("content-id: response-item2\r\n", created("C"))}, {{"C", "c"}}},
        {"an id that is not text", {part(item(0), "{\"id\": 5}"), part(item(1), "{\"id\": null}")}, {}},
        {"nothing but noise", {QStringLiteral("--batch\r\n}{ \r\n--batch--")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DriveManager::parseBatchCreateResponse(preamble + c.parts.join(QString()) + close, names), c.create);
        // The same table read as search answers: swap every creation answer for a search answer.
        QString searches = c.parts.join(QString());
        // The pattern fits only what created() writes, so errors, broken JSON and ids that are not
        // text stay as they are. The answer for A becomes a files list with A first. Both parsers
        // must skip the same parts, which is why c.create serves as the expected value twice.
        searches.replace(QRegularExpression(QStringLiteral("\\{\"id\": \"(\\w+)\", \"name\": \"x\"\\}")),
                         QStringLiteral("{\"files\": [{\"id\": \"\\1\"}, {\"id\": \"other\"}]}"));
        EXPECT_EQ(DriveManager::parseBatchSearchResponse(preamble + searches + close, names), c.create);
    }
    // Three searches that were answered normally: no files, a hit, and a file without an id. Only
    // the hit makes an entry, so a name that was not found is simply absent. There is no closing
    // boundary here, and the last part must still do no harm.
    const QString empty = part(item(0), QStringLiteral("{\"files\": []}")) + part(item(1), found("B")) +
                          part(item(2), QStringLiteral("{\"files\": [{\"name\": \"no id\"}]}"));
    EXPECT_EQ(DriveManager::parseBatchSearchResponse(empty, names), (Entries{{"B", "b"}}));
    // With no names, even index 0 is out of range.
    EXPECT_TRUE(DriveManager::parseBatchSearchResponse(part(item(0), found("A")), {}).empty());
}

TEST_F(DriveBatch, CreationBatchBodyAndAnswer)
{
    // A fixed seed makes the random draws repeatable, so the comparison of two boundaries at the
    // end gives the same outcome on every run.
    drive.seedRandom(11);
    Entries got;
    drive.createFoldersBatch({"One", "Tw'o"}, std::nullopt, [&](const Entries& e) { got = e; });
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& r = requests.front();
    EXPECT_EQ(r.path, "/batch/drive/v3");
    const QByteArray type = r.headerValues("Content-Type").value(0);
    ASSERT_TRUE(type.startsWith("multipart/mixed; boundary=\"----tavo-batch-")) << type.toStdString();
    // Splitting at the quotes leaves the bare boundary as element 1.
    const QByteArray boundary = type.split('"').value(1);
    // The body is compared byte for byte. Content-IDs count from item0, the JSON has no spaces,
    // and the apostrophe in Tw'o stays unescaped. After the last part's line end comes one more
    // CRLF before the closing boundary, and nothing follows its two final hyphens.
    QByteArray expected;
    int i = 0;
    for (const QByteArray& name : {QByteArray("One"), QByteArray("Tw'o")}) {
        expected += "--" + boundary + BATCH_CRLF + "Content-Type: application/http" + BATCH_CRLF + "Content-ID: <item" +
                    QByteArray::number(i++) + ">" + BATCH_CRLF + BATCH_CRLF + "POST /drive/v3/files" + BATCH_CRLF +
                    "Content-Type: application/json" + BATCH_CRLF + BATCH_CRLF + "{\"name\":\"" + name +
                    "\",\"mimeType\":\"application/vnd.google-apps.folder\"}" + BATCH_CRLF;
    }
    expected += BATCH_CRLF + "--" + boundary + "--";
    EXPECT_EQ(r.body, expected);
    // Comparing with a list of one element also rules out a second Content-Length header.
    EXPECT_EQ(r.headerValues("Content-Length"), QList<QByteArray>{QByteArray::number(expected.size())});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "One");
    EXPECT_EQ(got[1].name, "Tw'o");
    EXPECT_EQ(childrenOf("root"), (QStringList{"One", "Tw'o"}));

    // The next batch draws its own boundary.
    drive.createFoldersBatch({"Three"}, QString(got[0].id), [](const Entries&) {});
    // The earlier sent() moved the mark, so front() is the request of this second batch.
    EXPECT_NE(sent().front().headerValues("Content-Type").value(0), type);
}

TEST_F(DriveBatch, SearchBatchesAgainstTheService)
{
    // "b" exists only below A, so a search under the root for a, b and c must give A and C but not
    // X.
    seed({folder("A", "a"), folder("C", "c"), folder("X", "b", "A")});
    // A placeholder entry: the result is empty afterwards only if the callback ran and overwrote
    // it.
    Entries got = {{"-", "-"}};
    drive.findFoldersBatch({}, std::nullopt, [&](const Entries& e) { got = e; });
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(sent().empty()) << "an empty array sends nothing";

    drive.findFoldersBatch({"a", "b", "c"}, std::nullopt, [&](const Entries& e) { got = e; });
    EXPECT_EQ(got, (Entries{{"A", "a"}, {"C", "c"}}));

    // The answers come in reverse, part 0 is an error and part 1 is not JSON. Only c is left, and
    // it must still be paired with its own name.
    control(JsonValue{{"batch", {{"reverse", true}, {"error", {0}}, {"nonjson", {1}}}}});
    drive.findFoldersBatch({"a", "b", "c"}, std::nullopt, [&](const Entries& e) { got = e; });
    EXPECT_EQ(got, (Entries{{"C", "c"}}));

    // Part 0 loses its braces, b has no match under the root, and part 2 has its Content-ID
    // overridden with null, so nothing can be paired.
    control(JsonValue{{"batch", {{"braceless", {0}}, {"content_id", {{"2", nullptr}}}}}});
    drive.findFoldersBatch({"a", "b", "c"}, std::nullopt, [&](const Entries& e) { got = e; });
    EXPECT_TRUE(got.empty());

    // The body holds a readable id on purpose. With status 500 it must not become an entry; the
    // callback still runs, with an empty list, and the failure stays readable through lastFailure.
    failNext("/batch/drive/v3", "POST", 500, "{\"id\":\"nope\"}");
    got = {{"-", "-"}};
    drive.createFoldersBatch({"a"}, std::nullopt, [&](const Entries& e) { got = e; });
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(traced("Batch create failed: Http Error #500"));
    EXPECT_TRUE(drive.lastFailure());
}

TEST_F(DriveBatch, ChainOperationsSendTheirRequestsAndLeaveTheirLists)
{
    seed({folder("A", "A")});
    sent();
    const std::string search = "GET /drive/v3/files q=mimeType='application/vnd.google-apps.folder' and name=";
    const QStringList path = {"A", "B", "C"};
    Text last = QString("-");
    drive.ensureFolderPathBatch(path, std::nullopt, [&](const Text& t) { last = t; });
    ASSERT_TRUE(last);
    EXPECT_EQ(path, (QStringList{"A", "B", "C"}));
    const auto lines = sentLines();
    // A is found and B is missed. Nothing can exist below a folder that was itself missing, so C
    // is created without a search: 2 searches and 2 creations.
    ASSERT_EQ(lines.size(), 4u);
    // The 4 extra characters are the quoted one-letter name and the space after it; the rest of
    // the query is left out of the comparison.
    EXPECT_EQ(lines[0].substr(0, search.size() + 4), search + "'A' ");
    EXPECT_EQ(lines[1].substr(0, search.size() + 4), search + "'B' ");
    EXPECT_EQ(lines[2], "POST /drive/v3/files");
    EXPECT_EQ(lines[3], "POST /drive/v3/files");
    EXPECT_EQ(childrenOf(last->toStdString()), QStringList{});
    // The navigation removes names from the list it is given, so it gets one of its own and not
    // the const path.
    QStringList walk = {"A", "B", "C"};
    EXPECT_EQ(drive.navigateToFolderSync(walk, std::nullopt), last);

    const QStringList two = {"H1", "H2"};
    drive.createFolderHierarchyBatch(two, QString("A"), [&](const Text& t) { last = t; });
    EXPECT_EQ(two.size(), 2);
    // This covers the navigation above as well, which sent nothing because its folders were
    // already cached. The hierarchy form makes no searches: two names, two creations.
    EXPECT_EQ(sentLines(), (std::vector<std::string>{"POST /drive/v3/files", "POST /drive/v3/files"}));
    const Text h2 = last;
    drive.createFolderHierarchyBatch({"Solo"}, std::nullopt, [&](const Text& t) { last = t; });
    EXPECT_TRUE(last);
    drive.createFolderHierarchyBatch({}, QString("A"), [&](const Text& t) { last = t; });
    // With no names to create, the parent itself is the result.
    EXPECT_EQ(last, QString("A"));

    QStringList linear = {"L1", "L2"};
    drive.createLinearFoldersBatch(linear, h2, [&](const Text& t) { last = t; });
    // Unlike the two batch forms above, this one empties the caller's list.
    EXPECT_TRUE(linear.isEmpty());
    ASSERT_TRUE(last);
    QStringList down = {"A", "H1", "H2", "L1", "L2"};
    EXPECT_EQ(drive.navigateToFolderSync(down, std::nullopt), last);

    // The rule hits the creation of F1. F1 is gone from the list although it failed, and the chain
    // stops with F2 still in it.
    failNext("/drive/v3/files", "POST", 500, "{}");
    QStringList failing = {"F1", "F2"};
    drive.createLinearFoldersBatch(failing, std::nullopt, [&](const Text& t) { last = t; });
    EXPECT_FALSE(last);
    EXPECT_EQ(failing, QStringList{"F2"});
}
