// The main of every test executable: an offscreen QApplication and a private set of
// per-user folders, so that no test reads or writes the real user's data.
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const QString base = testing_support::processTempDir();
    auto setDir = [&](const char* name, const QString& sub) {
        const QString path = base + QLatin1Char('/') + sub;
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    };
    setDir("TESMORA_STORAGE_DIR", QStringLiteral("storage"));
    setDir("XDG_CONFIG_HOME", QStringLiteral("config"));
    setDir("XDG_CACHE_HOME", QStringLiteral("cache"));
    setDir("XDG_DATA_HOME", QStringLiteral("data"));
    qunsetenv("TEMP");
    qunsetenv("TMP");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
