#pragma once

// The Discogs stand-in shared by the search, thumbnail and downloader tests: the https
// listener with the test CA trusted, the settings pointed at it, and the traces collected.
#include "platform/Trace.h"
#include "support/FakeServer.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <QtGlobal>
#include <memory>

namespace discogs_testing {

inline const QString TOKEN = QStringLiteral("TestTokenOfTheDiscogsStandInAbcdefghijKL");

inline QStringList& traces()
{
    static QStringList lines;
    return lines;
}

inline void collectTrace(const QString& line)
{
    traces() << line;
}

inline std::unique_ptr<testing_support::FakeServer> startStandIn()
{
    auto server = std::make_unique<testing_support::FakeServer>(
        QStringList{"http", "https", "https-unknown-ca"}, QStringList{"discogs", "remote_switch"});
    if (server->isRunning()) {
        server->trustTestCa();
        qputenv("TESMORA_DISCOGS_SEARCH_URL", server->url("/database/search", "https").toUtf8());
        qputenv("TESMORA_DISCOGS_TOKEN", TOKEN.toUtf8());
        // The remote switch a search may start is the stand-in's too, never the maker's.
        qputenv("TESMORA_REMOTE_SWITCH_URL", server->url("/switch/not-found/checkk.json", "https").toUtf8());
    }
    return server;
}

// The stand-in a whole test suite shares, for its SetUpTestSuite; the suite fails at once
// when it does not start. testing_support::stopForSuite stops it.
inline void startForSuite(testing_support::FakeServer*& server)
{
    server = startStandIn().release();
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
}

inline int requestsTo(const testing_support::FakeServer& server, const QString& path)
{
    int n = 0;
    for (const auto& r : server.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

} // namespace discogs_testing
