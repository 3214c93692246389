/*
 * Tests TKDProperties: default sources taken from the user folders under HOME, the photo and music
 * extension sets and how the "more formats" switches widen them, saving and loading through a
 * FakeIni, turning dropped files, folders and links into file-list entries, and counting
 * remembered projects from a store provider or a TProjectData. Each test gets a fresh fixture with
 * its own temporary folder, whose canonical path with a trailing slash is the root that expected
 * full names are built from. Files are written just before the drops that name them, and links are
 * made with symlink so the code under test meets real links.
 */
#include "project/KDProperties.h"

#include "FakeIni.h"
#include "TestSupport.h"
#include "files/FileList.h"
#include "files/StringHash.h"
#include "project/CommonFolders.h"
#include "project/PropertyAccess.h"
#include "shell/ProjectData.h"
#include "store/ProjectList.h"
#include "store/XmlIni.h"
#include "util/FsName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalido;
using kalido::test::FakeIni;
using kalido::test::writeFile;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvScope
{
public:
    // had_ is read before qputenv runs, so the destructor can tell a variable that was unset from
    // one that was set to an empty value.
    EnvScope(const char *name, const QByteArray &value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    // A variable that did not exist before is removed rather than set to an empty string, so later
    // tests see the same environment as before this one.
    ~EnvScope()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

// The link's folder is made first because symlink fails when it is missing. An ASSERT here returns
// only from this helper, so the calling test carries on with a failure recorded.
void makeLink(const QString &target, const QString &link)
{
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_EQ(::symlink(FsEncode(target).constData(), FsEncode(link).constData()), 0) << link.toStdString();
}

// QFileInfo gives an empty string when the path does not exist, so this is only used on folders
// that have already been made.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Strings gives each entry as stored in the list, relative to its base path, unlike FullName used
// by fullNames below.
QStringList entries(const TFileList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(list.Strings(i));
    return out;
}

QSet<QString> fullNames(const TFileList &list)
{
    QSet<QString> out;
    for (int i = 0; i < list.Count(); ++i)
        out.insert(list.FullName(i));
    return out;
}

// stat is given the FsEncode bytes of the path and follows links, so a dangling link counts as
// missing.
bool exists(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(FsEncode(path).constData(), &st) == 0;
}

class KDProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Expected paths use the canonical form because the list reports link targets, and the
        // temporary folder's own path may pass through a link.
        root = canonical(tmp.path()) + u'/';
    }
    void TearDown() override { DoneCustomProperties(); }

    // Returns the full path, so it can be used inside a drop list. The file is written before
    // AddDroppedItems runs, because arguments are evaluated before the call.
    QString file(const QString &rel)
    {
        writeFile(root + rel, "x");
        return root + rel;
    }

    QTemporaryDir tmp;
    QString root;
    TKDProperties props;
};

} // namespace

TEST_F(KDProperties, NewObjectHoldsDefaultsFromTheUserFolders)
{
    // HOME points at a folder that is never created, so the defaults derived from it are built
    // from the path alone.
    EnvScope home("HOME", FsEncode(root + QStringLiteral("ann")));

    TKDProperties p;
    EXPECT_EQ(p.PhotoSource(), GetCommonFolder(2));
    EXPECT_EQ(p.MusicSource(), GetCommonFolder(4));
    EXPECT_EQ(p.PhotoSource(), root + QStringLiteral("ann/Pictures"));
    EXPECT_EQ(p.MusicSource(), root + QStringLiteral("ann/Music"));
    EXPECT_TRUE(p.PhotoSubFolders());
    EXPECT_FALSE(p.MusicSubFolders());
    EXPECT_EQ(p.MusicSourceMode(), TKDProperties::msmFolder);
    EXPECT_EQ(p.Timeout(), 3);
    EXPECT_EQ(p.PhotoFiles().Count(), 0);
    EXPECT_EQ(p.MusicFiles().Count(), 0);
    // Empty file lists still allow a start.
    EXPECT_TRUE(p.CanStart());

    // Unknown numbers still give a folder.
    EXPECT_EQ(GetCommonFolder(99), root + QStringLiteral("ann"));

    // After registration, the class registry creates a TKDProperties.
    RegisterKDProperties();
    EXPECT_NE(qobject_cast<TKDProperties *>(PropertiesClass().Create().get()), nullptr);
}

TEST_F(KDProperties, ExtensionSetsAreMadeOnFirstUse)
{
    TWideStringHash &photos = props.PhotoExtensions();
    // The same reference on every call: the set is built once and kept.
    EXPECT_EQ(&photos, &props.PhotoExtensions());
    // Matching ignores case (".JPEG", ".tif") but needs the leading dot, as the check on "mp3"
    // below shows.
    EXPECT_EQ(photos.Count(), 4);
    for (const char *ext : {".jpg", ".JPEG", ".tif", ".tiff"})
        EXPECT_TRUE(photos.Contains(QString::fromLatin1(ext))) << ext;
    EXPECT_FALSE(photos.Contains(u".png"));

    EXPECT_EQ(props.MusicExtensions().Count(), 4);
    for (const char *ext : {".wma", ".MP3", ".ogg", ".cda"})
        EXPECT_TRUE(props.MusicExtensions().Contains(QString::fromLatin1(ext))) << ext;
    EXPECT_FALSE(props.MusicExtensions().Contains(u"mp3"));
}

TEST_F(KDProperties, MoreFormatsWidenTheExtensionSets)
{
    EXPECT_FALSE(props.PhotoMoreFormats());
    EXPECT_FALSE(props.MusicMoreFormats());
    const QStringList morePhotos = {".png", ".WEBP", ".heic", ".heif", ".avif", ".jxl"};
    const QStringList moreMusic = {".flac", ".opus", ".M4A", ".wav"};

    props.SetPhotoMoreFormats(true);
    props.SetMusicMoreFormats(true);
    // 10 is the 4 basic photo types plus the 6 extra ones; 8 is the 4 basic music types plus the 4
    // extra ones.
    EXPECT_EQ(props.PhotoExtensions().Count(), 10);
    EXPECT_EQ(props.MusicExtensions().Count(), 8);
    for (const QString &ext : morePhotos + QStringList{".jpg", ".tiff"})
        EXPECT_TRUE(props.PhotoExtensions().Contains(ext)) << ext.toStdString();
    for (const QString &ext : moreMusic + QStringList{".mp3", ".cda"})
        EXPECT_TRUE(props.MusicExtensions().Contains(ext)) << ext.toStdString();

    // Unticked again: exactly the four of each.
    props.SetPhotoMoreFormats(false);
    props.SetMusicMoreFormats(false);
    // Turning the switches off rebuilds the sets instead of only adding to them.
    EXPECT_EQ(props.PhotoExtensions().Count(), 4);
    EXPECT_EQ(props.MusicExtensions().Count(), 4);
    for (const QString &ext : morePhotos)
        EXPECT_FALSE(props.PhotoExtensions().Contains(ext)) << ext.toStdString();
    for (const QString &ext : moreMusic)
        EXPECT_FALSE(props.MusicExtensions().Contains(ext)) << ext.toStdString();
}

TEST_F(KDProperties, SaveToWritesEveryValueAndLoadFromSkipsProjectCount)
{
    FakeIni ini;
    props.SetPhotoSource(QStringLiteral("/p"));
    props.SetMusicSource(QStringLiteral("/m"));
    // The expected list is compared in order, so SaveTo must write the keys in exactly this
    // sequence. ProjectCount is written as 0 because no store is set.
    props.SaveTo(ini);
    const QList<QPair<QString, QString>> expected = {
        {"KeepFolderStructure", "True"},
        {"CheckFileMode", "cfmAsk"},
        {"DeleteOriginals", "False"},
        {"JournalFileName", ""},
        {"ProjectCount", "0"},
        {"PhotoSource", "/p"},
        {"PhotoSubFolders", "True"},
        {"MusicSource", "/m"},
        {"MusicSubFolders", "False"},
        {"MusicSourceMode", "msmFolder"},
        {"Timeout", "3"},
        {"PhotoMoreFormats", "False"},
        {"MusicMoreFormats", "False"},
    };
    EXPECT_EQ(ini.values, expected);

    FakeIni project;
    // ProjectCount in a loaded file is ignored. Enum names and booleans are read without regard to
    // case ("MSMWMP", "TRUE").
    project.WriteString("ProjectCount", "7");
    project.WriteString("PhotoSource", "/photos");
    project.WriteString("MusicSourceMode", "MSMWMP");
    project.WriteString("Timeout", "10");
    project.WriteString("MusicSubFolders", "TRUE");
    TKDProperties loaded;
    loaded.LoadFrom(project);
    EXPECT_EQ(loaded.ProjectCount(), 0);
    EXPECT_EQ(loaded.PhotoSource(), QStringLiteral("/photos"));
    EXPECT_EQ(loaded.MusicSourceMode(), TKDProperties::msmWMP);
    EXPECT_EQ(loaded.Timeout(), 10);
    EXPECT_TRUE(loaded.MusicSubFolders());
    // Keys missing from the file load as False.
    EXPECT_FALSE(loaded.PhotoMoreFormats()) << "a project of an older version";
    EXPECT_FALSE(loaded.MusicMoreFormats());

    FakeIni formats;
    formats.WriteString("PhotoMoreFormats", "True");
    formats.WriteString("MusicMoreFormats", "true");
    loaded.LoadFrom(formats);
    EXPECT_TRUE(loaded.PhotoMoreFormats());
    EXPECT_TRUE(loaded.MusicMoreFormats());
    // Loading a file without the format keys resets them instead of keeping the values from the
    // previous load.
    loaded.LoadFrom(project);
    EXPECT_FALSE(loaded.PhotoMoreFormats()) << "not kept from the project loaded before";
    EXPECT_FALSE(loaded.MusicMoreFormats());

    FakeIni bad;
    // A non-integer Timeout throws EPropertyError, and the earlier value of 10 survives the failed
    // load.
    bad.WriteString("Timeout", "3.7");
    EXPECT_THROW(loaded.LoadFrom(bad), EPropertyError);
    EXPECT_EQ(loaded.Timeout(), 10);
}

TEST_F(KDProperties, DroppedFilesOfOneFolderShareItAsBasePath)
{
    const QString pics = root + QStringLiteral("Pics/");
    // An empty callback is passed. c.png is not in the basic photo set, so it is skipped. The base
    // path becomes the shared folder with a trailing slash.
    props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(), {},
                          {file("Pics/a.jpg"), file("Pics/b.TIF"), file("Pics/c.png")});
    EXPECT_EQ(props.PhotoFiles().BasePath(), pics);
    EXPECT_EQ(entries(props.PhotoFiles()), (QStringList{"a.jpg", "b.TIF"}));
}

TEST_F(KDProperties, DroppedFoldersAreScannedInNameOrderDroppedItemsKeepTheirs)
{
    for (const char *f : {"drop/IMG_10.jpg", "drop/Album 10/x.jpg", "drop/b.jpg", "drop/Album 2/10.jpg",
                          "drop/Album 2/2.jpg", "drop/IMG_2.jpg", "drop/a.JPG", "z.jpg"})
        file(QString::fromUtf8(f));
    // Dropped items keep the order they were dropped in. Inside the folder, files and subfolders
    // are mixed in one order that ignores case and compares digit runs as numbers: a.JPG, Album 2
    // (2 before 10), Album 10, b.jpg, IMG_2, IMG_10.
    props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(), {}, {root + "z.jpg", root + "drop"});
    EXPECT_EQ(props.PhotoFiles().BasePath(), root);
    EXPECT_EQ(entries(props.PhotoFiles()),
              (QStringList{"z.jpg", "drop/a.JPG", "drop/Album 2/2.jpg", "drop/Album 2/10.jpg",
                           "drop/Album 10/x.jpg", "drop/b.jpg", "drop/IMG_2.jpg", "drop/IMG_10.jpg"}));
}

TEST_F(KDProperties, DroppedItemsThatAreNoWantedFilesArePassedOver)
{
    const QString fifo = root + QStringLiteral("pipe.jpg");
    // A fifo whose name ends in .jpg, to show that the name alone is not enough to be taken.
    ASSERT_EQ(::mkfifo(FsEncode(fifo).constData(), 0600), 0);
    makeLink(root + QStringLiteral("gone.jpg"), root + QStringLiteral("dangling.jpg"));
    // The only wanted item in the drop. Its name holds a byte that is not valid UTF-8, and it is
    // created through FsOpen so that exact name exists on disk.
    const QString odd = root + FsDecode("caf\xe9.jpg"); // not valid UTF-8
    const int fd = FsOpen(odd, O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // Dropped here are an empty string, a missing file, the fifo, a dangling link, a file with the
    // wrong extension and one with no extension; none of these is added.
    props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(), {},
                          {QString(), root + QStringLiteral("missing.jpg"), fifo,
                           root + QStringLiteral("dangling.jpg"), file("notes.txt"), file("photo"), odd});
    ASSERT_EQ(props.PhotoFiles().Count(), 1);
    // The stored name must lead stat back to the same file, so the name is kept byte for byte
    // through decode and encode.
    EXPECT_EQ(props.PhotoFiles().FullName(0), odd);
    EXPECT_TRUE(exists(props.PhotoFiles().FullName(0)));
    ::unlink(FsEncode(odd).constData()); // QTemporaryDir cannot remove it
}

TEST_F(KDProperties, FolderWithALinkBackToItselfIsScannedOnce)
{
    file("Album/x.jpg");
    file("Album/sub/y.jpeg");
    file("Album/sub/deeper/z.tiff");
    file("Album/sub/skip.mp3");
    // The back link inside sub leads to Album, so following it would start the scan again.
    makeLink(root + QStringLiteral("Album"), root + QStringLiteral("Album/sub/back"));

    QStringList scanned;
    props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(),
                          [&scanned](const QString &folder, bool &) { scanned.append(folder); },
                          {root + QStringLiteral("Album")});
    // Album, sub and deeper each report once. The link back to Album is not scanned again, and
    // neither is skip.mp3, which is not a photo.
    EXPECT_EQ(scanned.size(), 3) << scanned.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(scanned.begin(), scanned.end()).size(), 3);
    EXPECT_EQ(props.PhotoFiles().BasePath(), root + QStringLiteral("Album/"));
    EXPECT_EQ(fullNames(props.PhotoFiles()), (QSet<QString>{root + "Album/x.jpg", root + "Album/sub/y.jpeg",
                                                            root + "Album/sub/deeper/z.tiff"}));
}

TEST_F(KDProperties, AbortStopsTheRestOfThatFolderOnly)
{
    file("A/a.jpg");
    file("A/skip/b.jpg");
    // The callback receives each folder with a trailing slash and may set abort. Setting it for
    // skip/ drops b.jpg, while a.jpg in A, reported earlier, stays.
    props.AddDroppedItems(
        props.PhotoFiles(), props.PhotoExtensions(),
        [](const QString &folder, bool &abort) { abort = folder.endsWith(QStringLiteral("/skip/")); },
        {root + QStringLiteral("A")});
    EXPECT_EQ(fullNames(props.PhotoFiles()), (QSet<QString>{root + "A/a.jpg"}));
}

TEST_F(KDProperties, SameFolderTwiceInOneDropAddsItsFilesOnce)
{
    file("Trip/one.jpg");
    file("Trip/two.jpg");
    // TripLink and "Trip/" resolve to the same folder, so its two files are added only once.
    makeLink(root + QStringLiteral("Trip"), root + QStringLiteral("TripLink"));
    props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(), {},
                          {root + QStringLiteral("TripLink"), root + QStringLiteral("Trip/")});
    EXPECT_EQ(props.PhotoFiles().Count(), 2);
    EXPECT_EQ(fullNames(props.PhotoFiles()), (QSet<QString>{root + "Trip/one.jpg", root + "Trip/two.jpg"}));
}

TEST_F(KDProperties, LinksAreTakenByTheirTargets)
{
    const QString photo = file("Real/photo.jpg");
    file("Real/song.mp3");
    // The link has no extension, but its target does, and the stored name is the target's path.
    makeLink(photo, root + QStringLiteral("Desk/photo link"));
    makeLink(root + QStringLiteral("Real/song.mp3"), root + QStringLiteral("Desk/song.lnk"));
    // The link is called inside.jpg but points at an mp3, so its target's name decides and it
    // counts as music.
    makeLink(root + QStringLiteral("Real/song.mp3"), root + QStringLiteral("Drop/inside.jpg"));
    makeLink(root + QStringLiteral("nowhere"), root + QStringLiteral("Drop/dangling"));

    props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(), {},
                          {root + QStringLiteral("Desk/photo link")});
    ASSERT_EQ(props.PhotoFiles().Count(), 1);
    EXPECT_EQ(props.PhotoFiles().FullName(0), photo);

    // Inside a dropped folder a link counts by its target's name, and a link to music is music.
    props.AddDroppedItems(props.MusicFiles(), props.MusicExtensions(), {},
                          {root + QStringLiteral("Desk"), root + QStringLiteral("Drop")});
    // Desk/song.lnk and Drop/inside.jpg are different links to one song, and both are kept. The
    // photo link in Desk and the dangling link in Drop add nothing.
    ASSERT_EQ(props.MusicFiles().Count(), 2);
    EXPECT_EQ(props.MusicFiles().FullName(0), root + QStringLiteral("Real/song.mp3"));
    EXPECT_EQ(props.MusicFiles().FullName(1), root + QStringLiteral("Real/song.mp3"));
}

TEST_F(KDProperties, SecondDropKeepsEveryEntryReadable)
{
    props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(), {},
                          {file("2008/summer/a.jpg"), file("2008/summer/b.jpg")});
    // The base path after the first drop is the folder both files share.
    ASSERT_EQ(props.PhotoFiles().BasePath(), root + QStringLiteral("2008/summer/"));

    file("2009/c.jpg");
    file("2009/d.tif");
    props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(), {}, {root + QStringLiteral("2009")});
    EXPECT_EQ(props.PhotoFiles().Count(), 4);
    // The second drop widens the base path to the common parent, and the earlier entries are
    // rewritten relative to it (checked below), so each one still resolves.
    EXPECT_EQ(props.PhotoFiles().BasePath(), root);
    EXPECT_EQ(fullNames(props.PhotoFiles()),
              (QSet<QString>{root + "2008/summer/a.jpg", root + "2008/summer/b.jpg", root + "2009/c.jpg",
                             root + "2009/d.tif"}));
    EXPECT_EQ(entries(props.PhotoFiles()).mid(0, 2), (QStringList{"2008/summer/a.jpg", "2008/summer/b.jpg"}));

    // A drop that adds nothing leaves the list as it was.
    props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(), {}, {file("notes.txt")});
    EXPECT_EQ(props.PhotoFiles().Count(), 4);
    EXPECT_EQ(props.PhotoFiles().BasePath(), root);
    for (int i = 0; i < props.PhotoFiles().Count(); ++i)
        EXPECT_TRUE(exists(props.PhotoFiles().FullName(i))) << props.PhotoFiles().FullName(i).toStdString();
}

TEST_F(KDProperties, ProjectCountReadsTheStoreOnceUntilReloaded)
{
    const QString desktop = root + QStringLiteral("desktop.xml");
    // Two children sit under projects, and one of them is not a project element; the count of 2
    // below shows that every child is counted.
    writeFile(desktop, "<?xml version=\"1.0\"?>\r\n<projects>\r\n  <project path=\"/a.kdp\"/>\r\n"
                       "  <other/>\r\n</projects>\r\n<window left=\"1\"/>\r\n");
    const std::shared_ptr<IXMLIni> ini = NewXMLIni(desktop);
    // A key is opened before counting, to check that counting leaves it open.
    ASSERT_TRUE(ini->OpenKey(QStringLiteral("window"), false));

    int asked = 0;
    props.SetStoreProvider([&]() {
        ++asked;
        return ini;
    });
    EXPECT_EQ(GetPropText(props, "ProjectCount"), QStringLiteral("2")); // every child counts
    // The store's open key is left where its user put it.
    EXPECT_EQ(ini->ReadString(QStringLiteral("left")), QStringLiteral("1"));

    // A third project is added. The cached count stays 2 and the provider is not asked again until
    // ReloadProjectCount.
    ASSERT_TRUE(RememberProject(*ini, QStringLiteral("/b.kdp")));
    EXPECT_EQ(props.ProjectCount(), 2);
    EXPECT_EQ(asked, 1);
    props.ReloadProjectCount();
    EXPECT_EQ(props.ProjectCount(), 3);
    EXPECT_EQ(asked, 2);

    // No list, no store: no projects.
    const std::shared_ptr<IXMLIni> empty = NewXMLIni(root + QStringLiteral("none.xml"));
    props.SetStoreProvider([&] { return empty; });
    props.ReloadProjectCount();
    EXPECT_EQ(props.ProjectCount(), 0);
    props.SetStoreProvider({});
    props.ReloadProjectCount();
    EXPECT_EQ(props.ProjectCount(), 0);
}

TEST_F(KDProperties, ProjectCountComesFromTheEnvironmentByDefault)
{
    // Without a provider, the count comes from a TProjectData, and none exists yet.
    EXPECT_EQ(props.ProjectCount(), 0); // no environment object
    writeFile(root + QStringLiteral("user/desktop.xml"),
              "<?xml version=\"1.0\"?>\r\n<projects>\r\n  <project path=\"/a.kdp\"/>\r\n</projects>\r\n");
    TProjectDataSources sources;
    sources.definitionFile = root + QStringLiteral("none.xml");
    sources.resourceFolder = root;
    sources.userDir = root + QStringLiteral("user/");
    // Constructing env is enough for ReloadProjectCount to find its desktop.xml in userDir, which
    // holds one project.
    TProjectData env(sources);
    props.ReloadProjectCount();
    EXPECT_EQ(props.ProjectCount(), 1);
}

TEST_F(KDProperties, LongChainOfLinkedFoldersIsScannedOnASmallStack)
{
    // Every folder holds a link to the next one, so the paths stay short however long the chain
    // grows. The drop runs on a thread with a small stack: a scan that recursed per folder
    // would overflow it. Kept in memory where possible, as thousands of folders are slow on disk.
    QTemporaryDir shm(QStringLiteral("/dev/shm/kalido-XXXXXX"));
    // Falls back to the test's own folder when /dev/shm cannot be used.
    const QString base = shm.isValid() ? canonical(shm.path()) + u'/' : root;
    const int n = 3000;
    // Folder i holds a link "next" to folder i+1. Only the last folder, c/2999, holds a picture.
    for (int i = 0; i < n; ++i) {
        const QString dir = base + QStringLiteral("c/%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(dir));
        if (i + 1 < n)
            makeLink(base + QStringLiteral("c/%1").arg(i + 1), dir + QStringLiteral("/next"));
    }
    const QString last = base + QStringLiteral("c/%1/end.jpg").arg(n - 1);
    writeFile(last, "x");

    std::unique_ptr<QThread> worker(QThread::create([&] {
        props.AddDroppedItems(props.PhotoFiles(), props.PhotoExtensions(), {},
                              {base + QStringLiteral("c/0")});
    }));
    // The stack size must be set before start. 256 KiB leaves no room for one call frame per
    // folder across 3000 folders.
    worker->setStackSize(256 * 1024);
    worker->start();
    ASSERT_TRUE(worker->wait());
    ASSERT_EQ(props.PhotoFiles().Count(), 1);
    // The stored name is the canonical path of c/2999/end.jpg, not the path reached through 2999
    // links.
    EXPECT_EQ(props.PhotoFiles().FullName(0), last);
}
