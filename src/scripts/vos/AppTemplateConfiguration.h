#pragma once

#include <QString>

namespace tesmora {

// The application template's settings; the process uses the one instance from
// getInstance(). A second construction is allowed and yields a separate record.
class AppTemplateConfiguration {
public:
    static AppTemplateConfiguration* getInstance();

    AppTemplateConfiguration() = default;

    // The update feed's address; null until the root class sets it.
    QString updateCheckURL;
    // Read by nothing; kept for a crash reporter.
    QString crashReportSubmissionURL;
    // Whether the update check runs after start-up.
    bool checkForUpdates = true;
    bool showWhatsNew = false;
};

} // namespace tesmora
