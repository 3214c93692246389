/*
 * Tests TFileList, a list of path strings with optional attached objects. MakeRelative moves the
 * longest shared folder into BasePath while FullName still gives back each original path. Clear
 * resets the base and passes each attached object to OnDeleteObject. RemoveFolders drops entries
 * that end in a delimiter, and a bad index throws Exception. Each test fills a list through Add or
 * AddObject and reads it back through Strings, FullName and Objects.
 */
#include "files/FileList.h"

#include "TestSupport.h"
#include "util/Errors.h"

#include <gtest/gtest.h>

using namespace kalido;

namespace {

// Collects the stored text of each entry, which after MakeRelative is only the part below
// BasePath.
QStringList entries(const TFileList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.Strings(i);
    return out;
}

// Collects each entry as FullName rebuilds it from the base and the stored text; the tests expect
// this to equal what was added.
QStringList fullNames(const TFileList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.FullName(i);
    return out;
}

TEST(FileList, MakeRelativeFindsTheSharedFolder)
{
    struct Row
    {
        const char *name;
        QStringList in;
        QString base;
        QStringList out;
    } rows[] = {
        {"one entry", {"/a/b.jpg"}, "/a/", {"b.jpg"}},
        {"shared partial name cut to the delimiter",
         {"/Photos/Holiday/a.jpg", "/Photos/Hol/b.jpg", "/Photos/Holy.jpg"},
         "/Photos/",
         {"Holiday/a.jpg", "Hol/b.jpg", "Holy.jpg"}},
        {"different roots", {"C:\\a\\x.jpg", "D:\\a\\y.jpg"}, "", {"C:\\a\\x.jpg", "D:\\a\\y.jpg"}},
        {"Windows delimiters",
         {"C:\\Photos\\2008\\a.jpg", "C:\\Photos\\2009\\b.jpg"},
         "C:\\Photos\\",
         {"2008\\a.jpg", "2009\\b.jpg"}},
        // Linux names differ by case: Photos and photos are two folders.
        {"case matters", {"/m/Photos/a.jpg", "/m/photos/b.jpg"}, "/m/", {"Photos/a.jpg", "photos/b.jpg"}},
        {"only the root shared", {"/a/x.jpg", "/b/y.jpg"}, "/", {"a/x.jpg", "b/y.jpg"}},
        {"no folder in the first entry", {"x.jpg", "/a/y.jpg"}, "", {"x.jpg", "/a/y.jpg"}},
        {"a folder entry equal to the base", {"/p/", "/p/x.jpg"}, "/p/", {"", "x.jpg"}},
        // A later entry that ends inside the first one's folder cuts the base back to it.
        {"a later entry shorter than the base", {"/p/q/a.jpg", "/p/"}, "/p/", {"q/a.jpg", ""}},
        {"a later entry ending mid-name", {"/p/q/a.jpg", "/p/q"}, "/p/", {"q/a.jpg", "q"}},
        {"a later entry that is the root", {"/p/q/a.jpg", "/"}, "/", {"p/q/a.jpg", ""}},
    };
    // Every row must survive a round trip: BasePath plus each stored entry gives the input back.
    // For example, "/Photos/Holiday/a.jpg" and "/Photos/Hol/b.jpg" share the text "/Photos/Hol",
    // but the base is cut back to the last delimiter, "/Photos/". A second MakeRelative must then
    // leave the entries alone.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TFileList list;
        for (const QString &e : r.in)
            list.Add(e);
        list.MakeRelative();
        EXPECT_EQ(list.BasePath(), r.base);
        EXPECT_EQ(entries(list), r.out);
        EXPECT_EQ(fullNames(list), r.in);
        list.MakeRelative(); // a second call changes nothing
        EXPECT_EQ(entries(list), r.out);
    }
}

TEST(FileList, EntriesAddedAfterMakeRelativeAreRelativeUntilClear)
{
    TFileList list;
    list.Add(QStringLiteral("/a/b.jpg"));
    list.MakeRelative();
    list.Add(QStringLiteral("c/d.jpg"));
    // Once a base is set, Add treats new text as relative to it, so "c/d.jpg" reads back as
    // "/a/c/d.jpg".
    EXPECT_EQ(list.FullName(1), QStringLiteral("/a/c/d.jpg"));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear empties BasePath as well, so the next "/x/y.jpg" is stored and read back as a full
    // path.
    EXPECT_EQ(list.BasePath(), QString());
    list.Add(QStringLiteral("/x/y.jpg"));
    EXPECT_EQ(list.FullName(0), QStringLiteral("/x/y.jpg"));
}

TEST(FileList, ClearHandsEveryObjectToOnDeleteObjectInOrder)
{
    StoredObject one, two;
    QList<StoredObject *> seen;
    {
        TFileList list;
        list.AddObject(QStringLiteral("/a"), &one);
        list.Add(QStringLiteral("/b"));
        list.AddObject(QStringLiteral("/c"), &two);
        EXPECT_EQ(list.Objects(2), &two);
        // The handler is set only after the objects are in place. It must be called for every
        // entry in list order, with nullptr for the entry added through plain Add.
        list.OnDeleteObject = [&](TFileList &sender, StoredObject *object) {
            EXPECT_EQ(&sender, &list);
            seen << object;
        };
        list.Clear();
        EXPECT_EQ(seen, (QList<StoredObject *>{&one, nullptr, &two}));
        // This object is still in the list when the list goes out of scope, so the destructor
        // makes the fourth call.
        list.AddObject(QStringLiteral("/d"), &one);
    }
    EXPECT_EQ(seen.size(), 4) << "the destructor clears too";
}

TEST(FileList, RemoveFoldersKeepsFilesAndOrder)
{
    TFileList list;
    for (const char *e : {"/a/", "/a/x.jpg", "/b\\", "/c/", "/a/y.jpg", "/d/"})
        list.Add(QString::fromUtf8(e));
    // Only entries ending in '/' count as folders here; the test expects "/b\\" to stay as a file
    // entry.
    list.RemoveFolders();
    EXPECT_EQ(entries(list), (QStringList{"/a/x.jpg", "/b\\", "/a/y.jpg"}));
}

TEST(FileList, IndexOutsideTheListThrows)
{
    TFileList list;
    list.Add(QStringLiteral("/a"));
    // Both one below zero and one past the end (Count is 1) must throw, and FullName's message
    // must name the bad index.
    for (int i : {-1, 1}) {
        try {
            list.FullName(i);
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (%1)").arg(i));
        }
        EXPECT_THROW(list.Strings(i), Exception);
        EXPECT_THROW(list.Objects(i), Exception);
    }
}

} // namespace
