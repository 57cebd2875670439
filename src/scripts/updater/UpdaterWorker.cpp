#include "scripts/updater/UpdaterWorker.h"

#include <QThreadPool>

namespace tesmora {

UpdaterWorker UpdaterWorker::start(Work work)
{
    UpdaterWorker worker;
    // Qt's global pool is joined when the application object ends, so no worker outlives main.
    QThreadPool::globalInstance()->start([cancelled = worker._cancelled, work = std::move(work)] {
        work([&cancelled] { return cancelled->load(); });
    });
    return worker;
}

} // namespace tesmora
