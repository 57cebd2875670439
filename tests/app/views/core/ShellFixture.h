#pragma once
// The application shell as the program builds it, without the entry: a fresh storage
// folder, the program's stores of its own (a local configuration among them), the kit application with the program's
// metadata and its window (1300 by 900), and the traces written meanwhile.

#include "AppStores.h"
#include "ApplicationMain.h"
#include "scripts/managers/AppManager.h"
#include "support/TestSupport.h"
#include "themes/AppTheme.h"

#include "kit/core/Application.h"
#include "kit/core/ExitEvent.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "platform/Trace.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace tesmora::test {

inline QStringList& tracedLines()
{
    static QStringList lines;
    return lines;
}

inline void collectTrace(const QString& line)
{
    tracedLines().append(line);
}

// The maker's feeds at a closed local port: a test never reaches the real site.
inline void keepServicesLocal()
{
    qputenv("TESMORA_UPDATE_FEED_URL", "https://127.0.0.1:9/updater.xml");
    qputenv("TESMORA_REMOTE_SWITCH_URL", "https://127.0.0.1:9/checkk.json");
}

struct ShellFixture : ::testing::Test {
    ShellFixture()
    {
        storage = testing_support::makeTempDir(QStringLiteral("storage"));
        qputenv("TESMORA_STORAGE_DIR", storage.toUtf8());
        keepServicesLocal();
        tracedLines().clear();
        platform::setTraceSink(&collectTrace);
        // Made before the application and ended after it, as the entry does: every view
        // of the test uses these stores (and their fresh "Config" store).
        stores = std::make_unique<AppStores>();
        appManager = &stores->appManager();
        application = std::make_unique<kit::Application>();
        ApplicationMain::storeMetadata(application->meta());
        AppTheme::initializeTheme();
        kit::WindowAttributes attributes;
        attributes.width = 1300;
        attributes.height = 900;
        attributes.background = 0xEDEDF5;
        window = application->createWindow(attributes);
        stage = window->stage();
    }
    ~ShellFixture() override
    {
        application.reset();
        appManager = nullptr;
        stores.reset();
        platform::setTraceSink(nullptr);
        qunsetenv("TESMORA_STORAGE_DIR");
    }

    bool traced(const QString& text) const
    {
        for (const QString& line : tracedLines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    QString storage; // ends without "/"
    std::unique_ptr<AppStores> stores;
    AppManager* appManager = nullptr;
    std::unique_ptr<kit::Application> application;
    kit::Window* window = nullptr;
    kit::Stage* stage = nullptr;
};

} // namespace tesmora::test
