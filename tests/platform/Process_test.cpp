// Starting another program: directly, detached, never through a shell.
#include "platform/Process.h"

#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using platform::startDetachedProcess;

TEST(Process, StartsAProgramDirectlyAndDetached)
{
    const QString folder = testing_support::makeTempDir(QStringLiteral("program folder"));
    // The script writes to marker.tmp and renames it as its last step, so once marker exists its
    // content is complete.
    const QString marker = folder + QStringLiteral("/marker");
    // The space in the name would split the path in two if it were ever put through a command
    // line.
    const QString program = folder + QStringLiteral("/run me.sh");
    // Writes its arguments one a line, its current folder and its parent's process id.
    platform::writeFileAtomic(program, "#!/bin/sh\n"
                                       "for a in \"$@\"; do echo \"$a\"; done > marker.tmp\n"
                                       "pwd >> marker.tmp\n"
                                       "echo $PPID >> marker.tmp\n"
                                       "mv marker.tmp marker\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QString error;
    ASSERT_TRUE(startDetachedProcess(program, {QStringLiteral("a b"), QStringLiteral("$(touch pwned)")}, folder,
                                     &error))
        << error.toStdString();
    // A detached process gives the test nothing to wait on, so the file is the sign that it ran.
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(marker); }));
    // Each echo ends with a line feed, which would leave an empty last piece. Two arguments, the
    // folder and the parent's id make four lines.
    const QStringList lines = QString::fromUtf8(platform::readFile(marker)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("a b")) << "arguments go as they are";
    EXPECT_EQ(lines[1], QStringLiteral("$(touch pwned)")) << "no shell reads them";
    // The script uses relative names, so the marker also lands here only because the working
    // folder was applied.
    EXPECT_EQ(lines[2], folder);
    EXPECT_NE(lines[3].toLongLong(), qint64(::getpid())) << "not our child: it outlives us";
    // A shell expanding the second argument would have run touch and left this file in the working
    // folder.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
}

TEST(Process, ReportsWhyAProgramDidNotStart)
{
    const QString folder = testing_support::makeTempDir(QStringLiteral("bad"));
    const QString plain = folder + QStringLiteral("/plain.txt");
    platform::writeFileAtomic(plain, "no program");
    // The file exists and can be read, but has no execute permission.
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
    const QString broken = folder + QStringLiteral("/broken");
    // This one exists and is executable, so it looks startable; the failure appears when the
    // system tries to run its missing interpreter.
    platform::writeFileAtomic(broken, "#!/no/such/interpreter\n");
    QFile::setPermissions(broken, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Each row has one reason to fail, apart from the last, which pairs the broken script with a
    // missing working folder.
    const struct {
        QString program;
        QString workingDirectory;
        const char* why;
    } cases[] = {
        {folder + QStringLiteral("/missing"), folder, "no such file"},
        {plain, folder, "not executable"},
        {folder, folder, "a folder"},
        {QStringLiteral("sh"), folder, "a bare name is not looked up in PATH"},
        {broken, folder, "exec fails"},
        {broken, folder + QStringLiteral("/missing"), "no working folder"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(startDetachedProcess(c.program, {}, c.workingDirectory, &error)) << c.why;
        // The shared beginning shows that every cause reaches the caller as a message and not just
        // as false.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot start "))) << c.why << ": " << error.toStdString();
    }
}
