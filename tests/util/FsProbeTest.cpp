/*
 * Tests that ForceFolders creates every missing level of a path and succeeds again when the path
 * exists or is empty. It also checks that it fails, and leaves the file untouched, where a regular
 * file occupies the path or one of its parents.
 */
#include "util/FsProbe.h"
#include "util/FsName.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalido;

TEST(FsProbe, ForceFoldersCreatesEveryMissingFolder)
{
    QTemporaryDir tmp;
    const QString deep = tmp.path() + FsDecode("/a/\xe9t\xe9/c");
    EXPECT_TRUE(ForceFolders(deep));
    EXPECT_TRUE(IsExistingFolder(deep));
    EXPECT_TRUE(ForceFolders(deep)); // already there
    EXPECT_TRUE(ForceFolders(QString()));

    test::writeFile(tmp.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(ForceFolders(tmp.filePath(QStringLiteral("file")))); // a file is in the way
    EXPECT_FALSE(ForceFolders(tmp.filePath(QStringLiteral("file/below"))));
    EXPECT_TRUE(IsRegularFile(tmp.filePath(QStringLiteral("file"))));
}
