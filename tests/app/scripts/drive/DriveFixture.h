#pragma once
// What the Drive client's tests share: the Drive stand-in (with the Google one, whose
// issued tokens it accepts), its control route, its record of requests and the traces.

#include "platform/HttpRequest.h"
#include "platform/Json.h"
#include "platform/Trace.h"
#include "scripts/drive/DriveManager.h"
#include "support/FakeServer.h"

#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>
#include <mutex>

namespace drive_test {

using tesmora::DriveManager;
using platform::JsonValue;
using testing_support::RecordedRequest;

inline const QString kToken = QStringLiteral("drive-test-token-1");
inline const QString kFolderMime = QStringLiteral("application/vnd.google-apps.folder");

// Guards tracedLines. SetUp, collect, traced and allTraces each lock it, so a line may arrive from
// another thread while a test reads.
inline std::mutex traceMutex;
inline QStringList tracedLines;
inline void collect(const QString& line)
{
    std::lock_guard lock(traceMutex);
    tracedLines << line;
}

class DriveTest : public ::testing::Test {
protected:
    // Belongs to the suite, not to one test: SetUpTestSuite creates it, TearDownTestSuite deletes
    // it and sets it back to null.
    static inline testing_support::FakeServer* server = nullptr;

    static void SetUpTestSuite()
    {
        server = new testing_support::FakeServer({QStringLiteral("https")}, {QStringLiteral("google"), QStringLiteral("drive")});
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
        server->trustTestCa();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        qputenv("TESMORA_GOOGLE_API_HOST", server->url(QString(), QStringLiteral("https")).toUtf8());
        control(JsonValue{{"reset", true}, {"tokens", {kToken.toStdString()}}});
        {
            std::lock_guard lock(traceMutex);
            tracedLines.clear();
        }
        platform::setTraceSink(collect);
        // Taken after the reset call, so sent() begins with the requests of the test itself.
        mark = server->requests().size();
    }
    void TearDown() override { platform::setTraceSink(nullptr); }

    // A failed answer is recorded as a test failure but does not stop the test, so the returned
    // body may then be an error text.
    static QByteArray call(const QString& path, const std::optional<JsonValue>& body = std::nullopt)
    {
        platform::HttpRequest request(server->url(path, QStringLiteral("https")));
        if (body)
            request.setBody(platform::writeJson(*body));
        const auto& response = request.send();
        EXPECT_TRUE(response.ok()) << path.toStdString() << ": " << response.errorMessage.toStdString();
        return response.body;
    }
    static void control(const JsonValue& settings) { call(QStringLiteral("/__drive/control"), settings); }
    // Fails the next count requests to path (and method) with status and body.
    static void failNext(const std::string& path, const std::string& method, int status, const std::string& body,
                         int count = 1)
    {
        // The extra pair of braces makes "fail" an array that holds a single rule object.
        control(JsonValue{{"fail", {{{"path", path}, {"method", method}, {"status", status}, {"body", body}, {"count", count}}}}});
    }
    static JsonValue tree() { return platform::parseJson(call(QStringLiteral("/__drive/tree"))); }
    // Seeds items ({"id", "name", "mimeType", "parents", "content" as plain text}).
    static void seed(std::vector<JsonValue> items)
    {
        // items is taken by value, so the encoding to base64 changes only this copy. Entries
        // without content, such as folders, pass unchanged.
        for (JsonValue& item : items)
            if (item.contains("content"))
                item["content"] = QByteArray::fromStdString(item["content"].get<std::string>()).toBase64().toStdString();
        control(JsonValue{{"seed", items}});
    }
    static JsonValue folder(const std::string& id, const std::string& name, const std::string& parent = "root")
    {
        return {{"id", id}, {"name", name}, {"mimeType", kFolderMime.toStdString()}, {"parents", {parent}}};
    }
    static JsonValue file(const std::string& id, const std::string& name, const std::string& parent,
                          const std::string& content)
    {
        return {{"id", id}, {"name", name}, {"mimeType", "text/plain"}, {"parents", {parent}}, {"content", content}};
    }

    // The requests the client made since SetUp (or the last call), control traffic left out.
    std::vector<RecordedRequest> sent()
    {
        // Reading moves mark to the end of the record, so a second call straight after the first
        // returns nothing. With mark at 4 and 7 recorded requests, indices 4 to 6 are looked at
        // and mark becomes 7. Tests also call this just to discard the requests of earlier steps.
        std::vector<RecordedRequest> all = server->requests();
        std::vector<RecordedRequest> result;
        for (size_t i = mark; i < all.size(); ++i)
            if (!all[i].path.startsWith(QStringLiteral("/__")))
                result.push_back(all[i]);
        mark = all.size();
        return result;
    }
    // "GET /drive/v3/files name='x'…" per request: method, path and the decoded query.
    std::vector<std::string> sentLines()
    {
        // Works through sent() and therefore uses up the requests too. trimmed removes the space
        // left behind by an empty query, which gives "POST /drive/v3/files".
        std::vector<std::string> lines;
        for (const RecordedRequest& r : sent())
            lines.push_back((r.method + QLatin1Char(' ') + r.path + QLatin1Char(' ') +
                             QUrl::fromPercentEncoding(r.query.toUtf8()))
                                .trimmed()
                                .toStdString());
        return lines;
    }
    // Names of the items below parent, in creation order.
    static QStringList childrenOf(const std::string& parent)
    {
        // parent is an id, not a name. Duplicate names are kept, so a test can count the copies of
        // a file.
        QStringList names;
        for (const JsonValue& item : tree())
            for (const JsonValue& p : item["parents"])
                if (p == parent)
                    names << QString::fromStdString(item["name"].get<std::string>());
        return names;
    }
    static bool traced(const QString& text)
    {
        std::lock_guard lock(traceMutex);
        for (const QString& line : tracedLines)
            if (line.contains(text))
                return true;
        return false;
    }
    static QStringList allTraces()
    {
        // Returns a copy, which can be joined and printed after the lock is released.
        std::lock_guard lock(traceMutex);
        return tracedLines;
    }

    // Index into the server's request record at which sent() starts reading.
    size_t mark = 0;
};

} // namespace drive_test
