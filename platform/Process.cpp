/*
 * Checks the program path and the working folder first, then hands both with the arguments to a
 * QProcess started detached. Each refusal goes through one lambda that stores a reason and yields
 * false, so error stays untouched on success.
 */
#include "platform/Process.h"

#include <QFileInfo>
#include <QProcess>

namespace platform {

bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                          QString* error)
{
    // Returns false itself, so a check can report and leave in one statement; a null error just
    // drops the text.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo file(program);
    // Tested first, since QFileInfo would resolve a relative path against the current folder.
    if (!file.isAbsolute())
        return fail(QStringLiteral("Cannot start %1: not an absolute path").arg(program));
    if (!file.isFile())
        return fail(QStringLiteral("Cannot start %1: no such file").arg(program));
    if (!file.isExecutable())
        return fail(QStringLiteral("Cannot start %1: not an executable file").arg(program));
    if (!QFileInfo(workingDirectory).isDir())
        return fail(QStringLiteral("Cannot start %1: no folder %2").arg(program, workingDirectory));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // Its output goes nowhere: the program that started it may be gone before it writes.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // errorString() is read while process still exists.
    if (!process.startDetached())
        return fail(QStringLiteral("Cannot start %1: %2").arg(program, process.errorString()));
    return true;
}

} // namespace platform
