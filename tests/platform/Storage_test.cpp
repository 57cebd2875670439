#include "platform/Storage.h"
#include "platform/Trace.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace platform;

TEST(Storage, StorageFolderComesFromTheEnvironmentAndIsCreated)
{
    const QString dir = testing_support::makeTempDir() + QStringLiteral("/not/yet");
    qputenv("TESMORA_STORAGE_DIR", dir.toUtf8());
    const QString got = storageDirectory();
    EXPECT_EQ(got, dir + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST(Storage, XdgDataHomeIsTheFallback)
{
    const QByteArray saved = qgetenv("TESMORA_STORAGE_DIR");
    qunsetenv("TESMORA_STORAGE_DIR");
    const QString data = testing_support::makeTempDir();
    qputenv("XDG_DATA_HOME", data.toUtf8());
    EXPECT_EQ(storageDirectory(), data + QStringLiteral("/Tesmora/Tesmora/"));
    qputenv("TESMORA_STORAGE_DIR", saved);
}

TEST(Settings, EnvironmentOverridesTheFile)
{
    Settings::setValue(QStringLiteral("discogs_url"), QStringLiteral("https://file.example"));
    EXPECT_EQ(Settings::value(QStringLiteral("discogs_url")), QStringLiteral("https://file.example"));
    qputenv("TESMORA_DISCOGS_URL", "http://127.0.0.1:9");
    EXPECT_EQ(Settings::value(QStringLiteral("discogs_url")), QStringLiteral("http://127.0.0.1:9"));
    qunsetenv("TESMORA_DISCOGS_URL");
    EXPECT_EQ(Settings::value(QStringLiteral("missing"), QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST(Settings, EnvironmentNames)
{
    EXPECT_EQ(Settings::environmentName(QStringLiteral("ca_bundle")), QStringLiteral("TESMORA_CA_BUNDLE"));
    EXPECT_EQ(Settings::environmentName(QStringLiteral("google.client-id")), QStringLiteral("TESMORA_GOOGLE_CLIENT_ID"));
}

namespace {
QStringList traced;
void capture(const QString& line)
{
    traced.append(line);
}
} // namespace

TEST(Trace, CarriesThePositionAndNeverASecret)
{
    qputenv("TESMORA_TEST_TOKEN", "s3cr3t-token-value");
    const QString token = Settings::secret(QStringLiteral("test_token"));
    setTraceSink(capture);
    trace(QStringLiteral("sending ") + token);
    setTraceSink(nullptr);
    ASSERT_EQ(traced.size(), 1);
    EXPECT_TRUE(traced[0].startsWith(QStringLiteral("Storage_test.cpp:"))) << traced[0].toStdString();
    EXPECT_FALSE(traced[0].contains(QStringLiteral("s3cr3t"))) << traced[0].toStdString();
    EXPECT_TRUE(traced[0].endsWith(QStringLiteral("sending ***")));
}
