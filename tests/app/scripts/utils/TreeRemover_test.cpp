/*
 * Checks that TreeRemover::removeTree deletes a folder with all it holds and never reaches through
 * a symbolic link. Each test builds its own tree in a temporary folder, calls removeTree once and
 * then looks at what is left on disk. The link tests keep a second folder beside the tree, whose
 * files must outlive the call.
 */
#include "scripts/utils/TreeRemover.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>


using tesmora::TreeRemover;
using testing_support::makeTempDir;

namespace {

void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    // Creates missing parent folders first, because opening a file for writing does not make them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(TreeRemover, RemovesNestedFoldersAndFiles)
{
    const QString root = makeTempDir() + QStringLiteral("/tree");
    writeFile(root + QStringLiteral("/a.jpg"));
    writeFile(root + QStringLiteral("/sub/b.jpg"));
    writeFile(root + QStringLiteral("/sub/deeper/c.jpg"));
    // A folder without entries gets no file to create it, so it is made directly.
    QDir().mkpath(root + QStringLiteral("/empty"));
    QString error;
    EXPECT_TRUE(TreeRemover::removeTree(root, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(TreeRemover, NothingThereIsSuccess)
{
    // The error text is optional: this call leaves the pointer out.
    EXPECT_TRUE(TreeRemover::removeTree(makeTempDir() + QStringLiteral("/never-made")));
}

TEST(TreeRemover, NeverFollowsSymbolicLinks)
{
    const QString base = makeTempDir();
    const QString outside = base + QStringLiteral("/precious");
    writeFile(outside + QStringLiteral("/keep.txt"), "mine");
    writeFile(outside + QStringLiteral("/inner/keep2.txt"), "mine too");

    const QString root = base + QStringLiteral("/cache");
    writeFile(root + QStringLiteral("/thumb.jpg"));
    QDir().mkpath(root + QStringLiteral("/sub"));
    // Following this link would delete keep.txt and the inner folder; removing only the link
    // leaves them.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link-to-folder")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), root + QStringLiteral("/sub/link-to-file")));
    // The target does not exist, and QFileInfo::exists reports false for such a link. Skipping it
    // on that ground would leave the folder non-empty and impossible to remove.
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling")));

    EXPECT_TRUE(TreeRemover::removeTree(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/inner/keep2.txt")));
}

TEST(TreeRemover, ALinkInPlaceOfTheFolderIsRemovedNotFollowed)
{
    const QString base = makeTempDir();
    const QString outside = base + QStringLiteral("/precious");
    writeFile(outside + QStringLiteral("/keep.txt"));
    const QString root = base + QStringLiteral("/cache");
    ASSERT_TRUE(QFile::link(outside, root));

    EXPECT_TRUE(TreeRemover::removeTree(root));
    // Asks about the link itself, since exists would look at its target.
    EXPECT_FALSE(QFileInfo(root).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
}
