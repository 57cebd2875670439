#pragma once
// What the backup and restore tests share: one stand-in serving Google and Drive, a real
// GoogleAuth signed in against it through the browser flow, a storage folder named
// "Tesmora" with the real store and reminder store over it, a hidden window whose frames
// drive the engine's poll, the notification area, and a progress view that records what
// the engine hands it.

#include "../services/GoogleAuthFixture.h"

#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "kit/layout/LayoutGroup.h"
#include "platform/FileIO.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DataManager.h"
#include "scripts/drive/DriveManager.h"
#include "scripts/drive/SyncEngine.h"
#include "scripts/utils/AlertManager.h"
#include "scripts/utils/NotificationManager.h"
#include "support/TestSupport.h"
#include "support/ServiceViews.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

namespace sync_engine_test {

using platform::JsonValue;
using tesmora::SyncEngine;
using tesmora::SyncProgressMessage;
using tesmora::SyncProgressType;
using testing_support::waitUntil;

// A progress view that keeps every message it is handed.
struct Recorded {
    std::vector<SyncProgressMessage> messages;
    std::vector<bool> created; // isDownloadProgress of each view made
    int reloads = 0;
    std::function<void()> onReload; // called as the reload is offered
    QPointer<kit::DisplayObject> lastView;
};

class SyncEngineTest : public google_auth_test::GoogleAuthTest {
protected:
    static void SetUpTestSuite()
    {
        server = new testing_support::FakeServer({QStringLiteral("https")}, {QStringLiteral("google"), QStringLiteral("drive")});
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
        server->trustTestCa();
    }

    void SetUp() override
    {
        GoogleAuthTest::SetUp();
        driveControl(JsonValue{{"reset", true}});
        // The storage folder keeps the program's own name, as restores map paths by it.
        storage += QStringLiteral("/Tesmora");
        QDir().mkpath(storage);
        tesmora::Constants::IS_END_CHECKD = true; // no remote switch fetch from here
        window = std::make_unique<kit::Window>(windowAttributes());
        frames = new kit::Sprite;
        window->stage()->addChild(frames);
        area = new kit::LayoutGroup;
        window->stage()->addChild(area);
        tesmora::NotificationManager::getInstance()->set_rootContainer(area);
        testing_support::giveToastsTheirView();
        store = std::make_unique<tesmora::DataManager>(storage);
        alerts = std::make_unique<tesmora::AlertManager>(store.get(), storage);
    }

    void TearDown() override
    {
        engine.reset();
        alerts.reset();
        store.reset();
        auth.reset();
        window.reset();
        GoogleAuthTest::TearDown();
    }

    static kit::WindowAttributes windowAttributes()
    {
        kit::WindowAttributes a;
        a.width = 400;
        a.height = 300;
        a.frameRate = 100;
        a.hidden = true;
        return a;
    }

    static void driveControl(const JsonValue& settings)
    {
        post(QStringLiteral("/__drive/control"), platform::writeJson(settings));
    }
    static JsonValue driveTree()
    {
        platform::HttpRequest request(server->url(QStringLiteral("/__drive/tree"), QStringLiteral("https")));
        return platform::parseJson(request.send().body);
    }
    // The content of each file on Drive by its path from the root ("Tesmora/#data/x").
    static std::map<QString, QByteArray> driveFiles()
    {
        const JsonValue items = driveTree();
        std::map<std::string, std::pair<std::string, std::string>> byId; // id -> name, parent
        for (const JsonValue& item : items)
            byId[item["id"]] = {item["name"], item["parents"].empty() ? "root" : item["parents"][0].get<std::string>()};
        std::map<QString, QByteArray> files;
        for (const JsonValue& item : items) {
            if (item["mimeType"] == "application/vnd.google-apps.folder" || item.value("trashed", false))
                continue;
            QString path = QString::fromStdString(item["name"]);
            for (std::string parent = byId[item["id"]].second; parent != "root" && byId.count(parent);
                 parent = byId[parent].second)
                path = QString::fromStdString(byId[parent].first) + QLatin1Char('/') + path;
            EXPECT_EQ(files.count(path), 0u) << "twice on Drive: " << path.toStdString();
            files[path] = QByteArray::fromBase64(QByteArray::fromStdString(item["content"].get<std::string>()));
        }
        return files;
    }
    // Seeds files at Drive paths, creating the folders once.
    static void seedDrive(const std::vector<std::pair<QString, QByteArray>>& files)
    {
        std::map<QString, std::string> folders{{QString(), "root"}};
        std::vector<JsonValue> items;
        int next = 1;
        const auto folderOf = [&](const QString& path) {
            QStringList parts = path.split(QLatin1Char('/'));
            parts.removeLast();
            QString at;
            for (const QString& part : parts) {
                const QString here = at.isEmpty() ? part : at + QLatin1Char('/') + part;
                if (!folders.count(here)) {
                    folders[here] = "seed" + std::to_string(next++);
                    items.push_back({{"id", folders[here]}, {"name", part.toStdString()},
                                     {"mimeType", "application/vnd.google-apps.folder"}, {"parents", {folders[at]}}});
                }
                at = here;
            }
            return folders[at];
        };
        for (const auto& [path, content] : files) {
            const std::string parent = folderOf(path);
            items.push_back({{"id", "seed" + std::to_string(next++)}, {"name", path.section(QLatin1Char('/'), -1).toStdString()},
                             {"mimeType", "application/octet-stream"}, {"parents", {parent}},
                             {"content", content.toBase64().toStdString()}});
        }
        driveControl(JsonValue{{"seed", items}});
    }

    // Signs the real GoogleAuth in through the stand-in; opened is the browser's record.
    void signIn(const QList<QUrl>& opened)
    {
        auth = makeAuth();
        bool done = false;
        const qsizetype before = opened.size();
        auth->startAuth([&](const QString&) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return opened.size() > before; }));
        followToListener(opened.last());
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(auth->isAuthenticated());
    }

    SyncEngine::Options options()
    {
        SyncEngine::Options o;
        o.storageFolder = storage;
        o.auth = auth.get();
        o.dataManager = store.get();
        o.alertManager = alerts.get();
        o.frameSource = frames;
        o.pauses = false;
        SyncEngine::ProgressViewHooks hooks;
        hooks.create = [this](bool download) -> kit::DisplayObject* {
            recorded.created.push_back(download);
            auto* view = new kit::Sprite;
            recorded.lastView = view;
            return view;
        };
        hooks.setSyncProgress = [this](kit::DisplayObject*, const SyncProgressMessage& m) { recorded.messages.push_back(m); };
        hooks.showReload = [this](kit::DisplayObject*) {
            ++recorded.reloads;
            if (recorded.onReload)
                recorded.onReload();
        };
        o.views = hooks;
        return o;
    }
    SyncEngine& makeEngine()
    {
        engine = std::make_unique<SyncEngine>(options());
        return *engine;
    }
    // Lets frames run until the engine is idle again; the final message it read.
    SyncProgressMessage finish(int timeoutMs = 30000)
    {
        EXPECT_TRUE(waitUntil([&] { return !engine->isRunning(); }, timeoutMs)) << "the run did not end";
        return recorded.messages.empty() ? SyncProgressMessage{} : recorded.messages.back();
    }
    SyncProgressMessage backup()
    {
        engine->backupToDrive();
        EXPECT_TRUE(engine->isRunning());
        return finish();
    }

    // One backup or restore through the engine's synchronous core, on this thread, with
    // a client like the engine's own; every message posted, in order.
    std::vector<SyncProgressMessage> runCore(bool restore, std::function<bool()> cancelled = {},
                                             std::function<void(const SyncProgressMessage&)> onPost = {},
                                             QString folder = {})
    {
        tesmora::DriveManager drive(auth->accessToken());
        drive.setTokenRenewer([this] { return auth->renewAccessToken(); });
        SyncEngine::Run run;
        run.drive = &drive;
        run.storageFolder = folder.isEmpty() ? storage : folder;
        run.pauses = false;
        run.manifestBounds = manifestBounds;
        std::vector<SyncProgressMessage> posted;
        run.post = [&](const SyncProgressMessage& m) {
            posted.push_back(m);
            if (onPost)
                onPost(m);
        };
        run.cancelled = cancelled ? cancelled : [] { return false; };
        if (restore)
            SyncEngine::restoreSync(run);
        else
            SyncEngine::backupSync(run);
        EXPECT_FALSE(posted.empty());
        for (size_t i = 0; i + 1 < posted.size(); ++i)
            EXPECT_FALSE(posted[i].isFinal()) << "a final message is never followed by another";
        return posted;
    }
    static QString finalText(const std::vector<SyncProgressMessage>& posted)
    {
        return posted.empty() ? QString() : tesmora::syncProgressTypeName(posted.back().phaseType) +
                                                QLatin1Char(' ') + posted.back().phase;
    }

    // What runCore's runs may list and read of a manifest.
    tesmora::ManifestBounds manifestBounds = tesmora::ManifestBounds::program();

    QString local(const QString& relative) const { return storage + QLatin1Char('/') + relative; }
    void write(const QString& relative, const QByteArray& content) const
    {
        platform::writeFileAtomic(local(relative), content);
    }
    QByteArray read(const QString& relative) const { return platform::readFile(local(relative)); }

    // The upload requests sent since mark, by file name (multipart metadata or update id).
    int uploadsSince(size_t mark) const
    {
        const auto all = server->requests();
        int n = 0;
        for (size_t i = mark; i < all.size(); ++i)
            n += all[i].path.startsWith(QStringLiteral("/upload/")) ? 1 : 0;
        return n;
    }

    std::unique_ptr<tesmora::GoogleAuth> auth;
    std::unique_ptr<kit::Window> window;
    kit::Sprite* frames = nullptr;
    kit::LayoutGroup* area = nullptr;
    std::unique_ptr<tesmora::DataManager> store;
    std::unique_ptr<tesmora::AlertManager> alerts;
    std::unique_ptr<SyncEngine> engine;
    Recorded recorded;
};

} // namespace sync_engine_test
