#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts the executable file at program directly, never through a shell or the desktop's
// handler, with exactly these arguments and workingDirectory as its current folder,
// detached: it is not this process's child and runs on after it ends. Its standard input
// and output go nowhere. program must be an absolute path to an executable regular file and
// workingDirectory a folder. Returns whether it started; on failure error (when given) says
// why. The one place of the program and the kit that starts an executable file; the other
// way another program starts is the desktop's handler of an address, reached only through
// kit::System::openURL (tests/layering/no_system_calls.py refuses both elsewhere).
bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                          QString* error = nullptr);

} // namespace platform
