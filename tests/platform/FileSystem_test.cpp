// Removing a tree without following links.
#include "platform/FileSystem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using platform::removeTreeNoFollow;
using testing_support::makeTempDir;

namespace {

// The parent folders come first, since QFile::open with WriteOnly creates a file but no folder for
// it. ASSERT_TRUE returns only from this helper, so after a failed open the calling test is marked
// failed but still runs on.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(RemoveTreeNoFollow, RemovesNestedFoldersAndFiles)
{
    const QString root = makeTempDir() + QStringLiteral("/tree");
    writeFile(root + QStringLiteral("/a.jpg"));
    writeFile(root + QStringLiteral("/sub/b.jpg"));
    writeFile(root + QStringLiteral("/sub/deeper/c.jpg"));
    // writeFile makes a folder only along with a file in it, so the empty one is made by hand.
    QDir().mkpath(root + QStringLiteral("/empty"));
    QString error;
    EXPECT_TRUE(removeTreeNoFollow(root, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(RemoveTreeNoFollow, NothingThereIsSuccess)
{
    EXPECT_TRUE(removeTreeNoFollow(makeTempDir() + QStringLiteral("/never-made")));
}

TEST(RemoveTreeNoFollow, NeverFollowsSymbolicLinks)
{
    const QString base = makeTempDir();
    // The link target lies beside the tree, not in it, so a file missing from it afterwards can
    // only mean that a link was followed.
    const QString outside = base + QStringLiteral("/precious");
    writeFile(outside + QStringLiteral("/keep.txt"), "mine");
    writeFile(outside + QStringLiteral("/inner/keep2.txt"), "mine too");

    const QString root = base + QStringLiteral("/cache");
    writeFile(root + QStringLiteral("/thumb.jpg"));
    QDir().mkpath(root + QStringLiteral("/sub"));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link-to-folder")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), root + QStringLiteral("/sub/link-to-file")));
    // QFileInfo::exists follows links and is false for this one. A removal that asked it first
    // would pass the link over, and the folder holding it could then not be removed.
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling")));

    EXPECT_TRUE(removeTreeNoFollow(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/inner/keep2.txt")));
}

TEST(RemoveTreeNoFollow, ALinkInPlaceOfTheFolderIsRemovedNotFollowed)
{
    const QString base = makeTempDir();
    const QString outside = base + QStringLiteral("/precious");
    writeFile(outside + QStringLiteral("/keep.txt"));
    const QString root = base + QStringLiteral("/cache");
    ASSERT_TRUE(QFile::link(outside, root));

    EXPECT_TRUE(removeTreeNoFollow(root));
    // isSymLink looks at the link itself, whatever became of its target. exists would also be
    // false for a link left behind with its target gone.
    EXPECT_FALSE(QFileInfo(root).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
}

TEST(RemoveTreeNoFollow, AFailureIsReportedWithThePath)
{
    const QString file = makeTempDir() + QStringLiteral("/plain.txt");
    writeFile(file);
    QString error;
    // A path below a plain file fails with "not a directory" instead of "no such file", so it does
    // not count as the nothing-there case that succeeds.
    EXPECT_FALSE(removeTreeNoFollow(file + QStringLiteral("/below"), &error)) << "a file cannot hold a folder";
    EXPECT_TRUE(error.startsWith(file + QStringLiteral("/below: "))) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));
}
