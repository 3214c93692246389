/*
 * Tests path-string helpers on both drive-letter paths with backslashes and POSIX paths with
 * slashes. It also covers the program, temporary and known folders, symlink resolution and the
 * writability probe. Each table pairs an input with its expected result and prints the input on
 * failure.
 */
#include "util/Paths.h"
#include "util/FsName.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace kalido;

TEST(Paths, IncludeAndExcludeSlash)
{
    // A lone letter becomes a drive root, backslash paths take a backslash and the rest take a
    // slash. Roots and the empty string stay as they are, and a doubled separator loses only one
    // character when excluded.
    struct Case
    {
        const char *path, *included, *excluded;
    } cases[] = {
        {"C", "C:\\", "C"},
        {"a/b", "a/b/", "a/b"},
        {"", "", ""},
        {"C:\\", "C:\\", "C:\\"},
        {"\\", "\\", "\\"},
        {"/", "/", "/"},
        {"\\\\", "\\\\", "\\"},
        {"//", "//", "/"},
        {"C:\\a\\", "C:\\a\\", "C:\\a"},
        {"C:\\a", "C:\\a\\", "C:\\a"},
        {"/home/a/", "/home/a/", "/home/a"},
        {"photos", "photos/", "photos"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IncludeSlash(c.path), QString(c.included)) << c.path;
        EXPECT_EQ(ExcludeSlash(c.path), QString(c.excluded)) << c.path;
    }
}

TEST(Paths, ExpandRelative)
{
    // ".." removes the segment before it, and a leading ".." with nothing above is dropped. A
    // trailing separator survives, a bare drive gains its root, outer spaces are trimmed, and "."
    // segments are left in place.
    struct Case
    {
        const char *path, *result;
    } cases[] = {
        {"C:\\a\\b\\..", "C:\\a"},
        {"C:\\a\\b\\..\\c\\", "C:\\a\\c\\"},
        {"C:", "C:\\"},
        {"/home/a/../b", "/home/b"},
        {"/home/a/b/../../c/", "/home/c/"},
        {"/home/a/..", "/home"},
        {"../x", "x"},
        {"  /a/./b  ", "/a/./b"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandRelative(c.path), QString(c.result)) << c.path;
}

TEST(Paths, ExtensionsAndFolders)
{
    struct Case
    {
        // Only the last name part counts, so dots in folder names are ignored. A name with a
        // leading dot is all extension, and "Ä" is not lowered.
        const char *name, *ext;
    } exts[] = {
        {"C:\\x.y\\Photo.JPG", "jpg"},
        {"C:\\x.y\\Photo", ""},
        {"/x.y/Photo", ""},
        {"/p/Photo.TiFF", "tiff"},
        {"archive.tar.GZ", "gz"},
        {"C:name.txt", "txt"},
        {"noext", ""},
        {"/p/.hidden", "hidden"},
        {"/p/a.Ä", "Ä"},
    };
    for (const auto &c : exts)
        EXPECT_EQ(ExtLower(QString::fromUtf8(c.name)), QString::fromUtf8(c.ext)) << c.name;

    // ForceExt adds the dot when it is missing and leaves alone a name that already has an
    // extension.
    EXPECT_EQ(ForceExt("show", ".kdp"), "show.kdp");
    EXPECT_EQ(ForceExt("show", "kdp"), "show.kdp");
    EXPECT_EQ(ForceExt("notes.txt", ".kdp"), "notes.txt");
    EXPECT_EQ(ForceExt("/a.b/show", "kdp"), "/a.b/show.kdp");

    EXPECT_EQ(ExtractFolder("/a/b/c.jpg"), "/a/b/");
    EXPECT_EQ(ExtractFolder("C:\\a\\c.jpg"), "C:\\a\\");
    EXPECT_EQ(ExtractFolder("c.jpg"), "");
}

TEST(Paths, ProgramAndKnownFolders)
{
    // The program and temporary folders end in a slash, while GetSpecialFolder gives no trailing
    // slash. For an unknown id it returns false and empties its out parameter.
    EXPECT_TRUE(ExeDir().endsWith(u'/'));
    EXPECT_TRUE(QDir(ExeDir()).exists());
    EXPECT_TRUE(TempDir().endsWith(u'/'));

    QString pictures;
    EXPECT_TRUE(GetSpecialFolder(CSIDL_MYPICTURES, pictures));
    EXPECT_FALSE(pictures.isEmpty());
    EXPECT_FALSE(pictures.endsWith(u'/'));
    QString unknown = "stale";
    EXPECT_FALSE(GetSpecialFolder(9999, unknown));
    EXPECT_TRUE(unknown.isEmpty());
    EXPECT_FALSE(AppDataDir().isEmpty());
}

TEST(Paths, ResolveShortcutFollowsLinksToTheCanonicalTarget)
{
    QTemporaryDir tmp;
    // The canonical form of the temporary folder keeps the expected strings equal to the canonical
    // targets ResolveShortcut returns.
    const QString root = QDir(tmp.path()).canonicalPath();
    test::writeFile(root + "/photos/a.jpg", "x");
    ASSERT_EQ(::symlink("photos/a.jpg", QFile::encodeName(root + "/one").constData()), 0);
    ASSERT_EQ(::symlink("one", QFile::encodeName(root + "/two").constData()), 0);
    ASSERT_EQ(::symlink("missing", QFile::encodeName(root + "/dangling").constData()), 0);
    ASSERT_EQ(::symlink("photos", QFile::encodeName(root + "/folder").constData()), 0);

    // two links to one, which links to the file, so the whole chain is followed. Anything that is
    // not a working link gives an empty string.
    EXPECT_EQ(ResolveShortcut(root + "/two"), root + "/photos/a.jpg");
    EXPECT_EQ(ResolveShortcut(root + "/folder"), root + "/photos");
    EXPECT_EQ(ResolveShortcut(root + "/dangling"), "");
    EXPECT_EQ(ResolveShortcut(root + "/photos/a.jpg"), ""); // not a link
    EXPECT_EQ(ResolveShortcut(root + "/nothing"), "");
    EXPECT_EQ(ResolveShortcut(""), "");
}

TEST(Paths, IsReadOnlyFolderProbesAndCleansUp)
{
    QTemporaryDir tmp;
    // The probe on a writable folder must leave no entry behind, and a missing folder counts as
    // read-only.
    EXPECT_FALSE(IsReadOnlyFolder(tmp.path()));
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(IsReadOnlyFolder(tmp.path() + "/missing"));

    const QString mountPoint = tmp.path() + "/ro";
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    if (geteuid() != 0) {
        // Without root, permissions alone make the folder unwritable.
        ASSERT_TRUE(QFile::setPermissions(mountPoint, QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_TRUE(IsReadOnlyFolder(mountPoint));
        return;
    }
    // Root writes through permissions, so a read-only mount stands in for an unwritable folder.
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "mounting a read-only tmpfs is not permitted here";
    EXPECT_TRUE(IsReadOnlyFolder(mountPoint));
    EXPECT_TRUE(QDir(mountPoint).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ::umount(QFile::encodeName(mountPoint).constData());
}
