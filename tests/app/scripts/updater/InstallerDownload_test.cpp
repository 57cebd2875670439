// The download worker on its own, without an updater or frames: what it posts for each
// way its work can end.
#include "scripts/updater/InstallerDownload.h"

#include "platform/FileIO.h"
#include "platform/Zip.h"
#include "scripts/updater/ApplicationUpdateEvent.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace tesmora;

namespace {

using Failure = InstallerOutcome::Failure;

// Everything a queue holds, in order.
std::vector<UpdaterMessage> drain(UpdaterQueue& queue)
{
    std::vector<UpdaterMessage> messages;
    while (std::optional<UpdaterMessage> message = queue.take())
        messages.push_back(std::move(*message));
    return messages;
}

TEST(InstallerDownloadWorker, EveryWayOutPostsExactlyOneOutcome)
{
    struct Row {
        const char* why;
        InstallerDownload::Core core;
        bool progress;       // a progress message comes first
        const char* outcome; // the type of the last message
        const char* text;    // part of its text
        const char* hidden;  // never in it (an exception's own words)
    };
    const auto throwing = [](auto error) {
        return InstallerDownload::Core([error](const InstallerDownload::Progress&) -> InstallerOutcome { throw error; });
    };
    const auto reportingThen = [](InstallerDownload::Core then) {
        return InstallerDownload::Core([then](const InstallerDownload::Progress& progress) {
            progress(100.0, 42);
            return then(progress);
        });
    };
    const Row rows[] = {
        {"ready", [](const auto&) { return InstallerOutcome::ready(QStringLiteral("/tmp/x"), 42); }, false,
         "event-installer-ready", "/tmp/x", nullptr},
        {"a failure it returns", [](const auto&) { return InstallerOutcome::failed(Failure::Transport, QStringLiteral("Http Error #404")); },
         false, "download-file-error", "Http Error #404", nullptr},
        {"cancelled", [](const auto&) { return InstallerOutcome::failed(Failure::Cancelled, QStringLiteral("The download was cancelled")); },
         false, "download-file-error", "cancelled", nullptr},
        {"a damaged archive", throwing(platform::ZipError(QStringLiteral("Not a zip archive"))), false,
         "download-file-error", "Not a zip archive", nullptr},
        {"a file error", throwing(platform::IoError(QStringLiteral("Cannot write x: No space left on device"))), false,
         "download-file-error", "No space left", nullptr},
        {"any other error", throwing(std::runtime_error("vector::_M_range_check")), false, "download-file-error",
         "could not be", "_M_range_check"},
        {"out of memory", throwing(std::bad_alloc()), false, "download-file-error", "memory", "bad_alloc"},
        {"not even an exception class", throwing(7), false, "download-file-error", "could not be", nullptr},
        {"progress, then ready", reportingThen([](const auto&) { return InstallerOutcome::ready(QStringLiteral("/tmp/y"), 42); }),
         true, "event-installer-ready", "/tmp/y", nullptr},
        {"progress, then an error", reportingThen(throwing(std::logic_error("invariant"))), true, "download-file-error",
         "could not be", "invariant"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        UpdaterQueue queue;
        EXPECT_NO_THROW(InstallerDownload::report(queue, row.core));
        const std::vector<UpdaterMessage> messages = drain(queue);
        ASSERT_EQ(messages.size(), row.progress ? 2u : 1u);
        if (row.progress) {
            EXPECT_EQ(messages.front().type, ApplicationUpdateEvent::DOWNLOAD_PROGRESS);
            EXPECT_DOUBLE_EQ(messages.front().number, 100.0);
        }
        const UpdaterMessage& last = messages.back();
        EXPECT_EQ(last.type, QLatin1String(row.outcome));
        EXPECT_TRUE(last.text.contains(QLatin1String(row.text))) << last.text.toStdString();
        if (row.hidden) {
            EXPECT_FALSE(last.text.contains(QLatin1String(row.hidden))) << last.text.toStdString();
        }
    }
}

} // namespace
