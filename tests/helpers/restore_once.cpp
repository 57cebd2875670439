// Runs one restore from Drive into a storage folder and prints each progress phase on a
// line of its own, so that a test can kill the process at a chosen moment.
//
//     restore_once <storage folder> <access token>
//
// The Drive address and the trusted certificates come from the environment, as for the
// program (TESMORA_GOOGLE_API_HOST, TESMORA_CA_BUNDLE).
#include "scripts/drive/DriveManager.h"
#include "scripts/drive/SyncEngine.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: restore_once <storage folder> <access token>\n");
        return 2;
    }
    tesmora::DriveManager drive(QString::fromLocal8Bit(argv[2]));
    tesmora::SyncEngine::Run run;
    run.drive = &drive;
    run.storageFolder = QString::fromLocal8Bit(argv[1]);
    run.pauses = false;
    run.post = [](const tesmora::SyncProgressMessage& message) {
        std::printf("%s\n", message.phase.toUtf8().constData());
        std::fflush(stdout);
    };
    run.cancelled = [] { return false; };
    tesmora::SyncEngine::restoreSync(run);
    return 0;
}
