/*
 * Tests TFileList::Scan. Scan walks each folder entry (one ending in '/') and appends the files
 * whose extension is in a TWideStringHash, in the order TNameOrder gives. Starting file entries
 * are kept, and folder entries are dropped unless fsoIncludeFolders is set; fsoRecurse,
 * fsoFirstOnly and a per-path TFileScanEvent callback change the walk. The Scan fixture builds
 * trees in a QTemporaryDir through FsEncode and FsOpen so names that are not UTF-8 survive.
 * ScanTree adds a fixed tree and an expected() builder that reads the disk on its own. Later tests
 * cover links, loops, unreadable folders, FIFOs, sockets, a descriptor limit and a virtual folder
 * lister.
 */
#include "files/FileList.h"
#include "files/FolderListing.h"
#include "files/NameOrder.h"

#include "TestSupport.h"
#include "util/FsName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kalido;
using kalido::test::readFile;

namespace {

// The photo extensions the tests look for; "jpe" is not among them, so c.jpe is never taken.
TWideStringHash photoSet()
{
    TWideStringHash set;
    set.AddExtensions(QStringLiteral("jpg;jpeg;tif;tiff"));
    return set;
}

QStringList fullNames(const TFileList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.FullName(i);
    return out;
}

// Names of a folder in the order a scan takes them (the order itself is tested on its own).
QStringList shownOrder(const QString &folder)
{
    // Reads the folder with readdir, skipping "." and "..", and orders it with a default
    // TNameOrder. Expected lists thus follow the order the scan uses under any locale; a folder
    // that cannot be opened gives an empty list.
    std::vector<std::string> names;
    DIR *dir = ::opendir(FsEncode(folder).constData());
    if (!dir)
        return {};
    while (const dirent *e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(dir);
    const std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<std::uint32_t> order;
    TNameOrder().Arrange(views, order);
    QStringList out;
    for (const std::uint32_t i : order)
        out << FsDecode(QByteArray::fromStdString(names[i]));
    return out;
}

class Scan : public ::testing::Test
{
protected:
    // A canonical path ending in '/' can serve as a folder entry as it stands and be joined with
    // relative names.
    QString root() const { return QFileInfo(tmp.path()).canonicalFilePath() + u'/'; }
    // Files and folders are made through FsEncode, as Qt's own file classes would not keep
    // names that are not valid UTF-8.
    QString file(const QString &rel, const QByteArray &bytes = "x")
    {
        // A slash past the first character means the file sits in a subfolder, which dir() creates
        // level by level first.
        const qsizetype slash = rel.lastIndexOf(u'/');
        if (slash > 0)
            dir(rel.left(slash));
        const int fd = FsOpen(root() + rel, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0) << rel.toStdString();
        EXPECT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
        ::close(fd);
        return root() + rel;
    }
    QString dir(const QString &rel)
    {
        // mkdir runs for every prefix and its failure is ignored, so folders that already exist
        // cause no trouble.
        QString path = root();
        for (const QString &part : rel.split(u'/')) {
            path += part + u'/';
            ::mkdir(FsEncode(path).constData(), 0755);
        }
        return path;
    }
    void link(const QString &target, const QString &rel)
    {
        // The target is stored as given, so a relative target resolves from the link's own folder.
        ASSERT_EQ(::symlink(FsEncode(target).constData(), FsEncode(root() + rel).constData()), 0);
    }
    TFileList scanned(const QStringList &start, TFileScanOptions options, const TFileScanEvent &onFile = {})
    {
        // The extension set is local, and Scan gets a pointer to it that is only used until Scan
        // returns.
        const TWideStringHash photos = photoSet();
        TFileList list;
        for (const QString &s : start)
            list.Add(s);
        list.Scan(&photos, options, onFile);
        return list;
    }

    // Qt's own removal would skip names that are not valid UTF-8 and folders without permissions.
    void TearDown() override
    {
        // chmod comes first so folders a test locked can be entered and removed.
        kalido::test::runShell("chmod -R u+rwx '" + tmp.path() + "' && rm -rf '" + tmp.path() + "'");
    }

    QTemporaryDir tmp;
};

// root: a.jpg B.JPG c.jpe photo d.tif e.txt sub/{f.jpg deeper/{g.tiff}} sub2/{h.jpeg}
class ScanTree : public Scan
{
protected:
    void SetUp() override
    {
        // Of these, only a.jpg, B.JPG, d.tif, f.jpg, g.tiff and h.jpeg match the set; B.JPG checks
        // that the extension match ignores case.
        for (const char *f : {"a.jpg", "B.JPG", "c.jpe", "photo", "d.tif", "e.txt", "sub/f.jpg",
                              "sub/deeper/g.tiff", "sub2/h.jpeg"})
            file(QString::fromUtf8(f));
    }
    // What a scan must give: every folder in name order, a subfolder's entries where its name
    // falls among the files.
    QStringList expected(const QString &folder, bool withFolders, bool recurse) const
    {
        static const QStringList photos = {"a.jpg", "B.JPG", "d.tif", "f.jpg", "g.tiff", "h.jpeg"};
        QStringList out;
        for (const QString &name : shownOrder(folder)) {
            if (photos.contains(name))
                out << folder + name;
            else if (QFileInfo(folder + name).isDir()) {
                if (withFolders)
                    out << folder + name + u'/';
                if (recurse)
                    out << expected(folder + name + u'/', withFolders, recurse);
            }
        }
        return out;
    }
};

TEST_F(ScanTree, TakesMatchingFilesInNameOrder)
{
    const QString r = root();
    struct Row
    {
        const char *name;
        TFileScanOptions options;
        QStringList expected;
    } rows[] = {
        {"no options", {}, expected(r, false, false)},
        {"recurse", fsoRecurse, expected(r, false, true)},
        {"include folders", fsoIncludeFolders, QStringList{r} + expected(r, true, false)},
        {"recurse with folders", fsoRecurse | fsoIncludeFolders, QStringList{r} + expected(r, true, true)},
    };
    // With fsoIncludeFolders the starting folder is kept at the front, and each subfolder comes
    // just before its contents.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fullNames(scanned({r}, row.options)), row.expected);
    }
    // Checks the expected() builder itself: a recursive walk finds all six photos.
    EXPECT_EQ(expected(r, false, true).size(), 6);
}

TEST_F(ScanTree, KeepsFileEntriesAndOnlyAppends)
{
    const QString r = root();
    const QStringList found = expected(r, false, false);
    const TFileList list = scanned({"/keep/1.jpg", r, "/keep/2.txt"}, {});
    // Starting file entries stay in place whether or not they exist or match, and the folder entry
    // goes. The found files come after every starting entry, not where the folder was.
    EXPECT_EQ(fullNames(list), QStringList({"/keep/1.jpg", "/keep/2.txt"}) + found);
}

TEST_F(ScanTree, WithoutAnExtensionSetNoFileIsTaken)
{
    TFileList list;
    list.Add(root());
    // A null extension set matches no file, but folders are still walked and, with
    // fsoIncludeFolders, kept.
    list.Scan(nullptr, fsoRecurse | fsoIncludeFolders);
    EXPECT_EQ(fullNames(list),
              QStringList{root()} + expected(root(), true, true).filter(QRegularExpression("/$")));
}

TEST_F(ScanTree, CallbackSeesFullPathsAndCanSkip)
{
    QStringList seen;
    const TFileList list =
        scanned({root()}, fsoRecurse, [&](TFileList &, const QString &path, bool &accept, bool &) {
            seen << path;
            // Refusing sub/ drops it and keeps the scan out of it; refusing a.jpg drops only that
            // file.
            accept = !path.endsWith(u"/sub/") && !path.endsWith(u"/a.jpg");
        });
    QStringList all = expected(root(), true, true);
    all.prepend(root());
    QStringList offered = all;
    // Nothing below sub/ is ever offered, though sub/ itself is.
    offered.removeIf([](const QString &p) { return p.contains(u"/sub/") && !p.endsWith(u"/sub/"); });
    EXPECT_EQ(seen, offered) << "a refused folder is not descended into";

    // Without fsoIncludeFolders only entries not ending in '/' stay in the list.
    QStringList kept = offered.filter(QRegularExpression("[^/]$"));
    kept.removeAll(root() + "a.jpg");
    EXPECT_EQ(fullNames(list), kept);
}

TEST_F(Scan, AbortStopsEverythingAtOnce)
{
    const QString one = dir("one"), two = dir("two");
    file("one/a1.jpg");
    file("two/b1.jpg");
    QStringList seen;
    const TFileList list =
        scanned({one, two}, fsoRecurse, [&](TFileList &, const QString &path, bool &, bool &abort) {
            seen << path;
            // Setting abort on a1.jpg must end the whole scan, including the pass over the
            // remaining starting entries.
            abort = path.endsWith(u"a1.jpg");
        });
    EXPECT_EQ(seen, QStringList({one, one + "a1.jpg"}))
        << "no call after the abort, not even for the next folder";
    EXPECT_EQ(fullNames(list), QStringList({one, two})) << "the aborting entry is not taken; folders stay";
}

TEST_F(Scan, FirstOnly)
{
    const QString one = dir("one"), two = dir("two");
    for (const char *f : {"one/a.jpg", "one/b.jpg", "one/c.txt", "two/s1/x.jpg", "two/s1/y.jpg",
                          "two/s2/z.jpg", "two/s2/w.jpg"})
        file(QString::fromUtf8(f));
    // The first photo is taken from disk through shownOrder, since which name comes first depends
    // on the locale.
    const QString firstOfOne = one + shownOrder(one).filter(QRegularExpression("jpg$")).first();

    // The scan of a folder ends at its first file.
    EXPECT_EQ(fullNames(scanned({one}, fsoFirstOnly)), QStringList{firstOfOne});
    // The pass over the starting entries ends at the first file entry.
    EXPECT_EQ(fullNames(scanned({one, "/k.jpg", two}, fsoFirstOnly)), QStringList({"/k.jpg", firstOfOne}));
    // A file entry met first ends the pass at once, so the folder after it is never scanned.
    EXPECT_EQ(fullNames(scanned({"/k.jpg", one}, fsoFirstOnly)), QStringList{"/k.jpg"});
    // Folders that are descended into do not end their parent's scan; each ends at its own first file.
    const QStringList found = fullNames(scanned({two}, fsoFirstOnly | fsoRecurse));
    // Each of s1 and s2 must give exactly one file, so two in all.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.filter(u"/s1/").size(), 1);
    EXPECT_EQ(found.filter(u"/s2/").size(), 1);
}

TEST_F(Scan, EmptyEntryEndsNormallyAndAddsNothing)
{
    file("p/a.jpg");
    for (TFileScanOptions options : {TFileScanOptions{}, TFileScanOptions{fsoRecurse | fsoFirstOnly}})
        EXPECT_EQ(fullNames(scanned({""}, options)), QStringList{""});
    // An empty entry does not stop the pass, so the folder after it is still scanned.
    EXPECT_EQ(fullNames(scanned({"", root() + "p/"}, {})), QStringList({"", root() + "p/a.jpg"}));
}

TEST_F(Scan, FoundPathsFollowARelativeList)
{
    file("pics/p.jpg");
    file("view/v.jpg");
    link(QStringLiteral("../pics"), QStringLiteral("view/out"));
    const TWideStringHash photos = photoSet();

    TFileList list;
    list.Add(root() + "view/");
    list.MakeRelative();
    // The only entry is the base itself, so its stored text is empty.
    ASSERT_EQ(list.BasePath(), root() + "view/");
    list.Scan(&photos, {});
    EXPECT_EQ(list.BasePath(), root() + "view/");
    // The found file is stored relative to the unchanged base, and the folder entry is gone,
    // leaving one entry. The out link is not entered because fsoRecurse is off.
    EXPECT_EQ(list.Strings(0), QStringLiteral("v.jpg"));
    EXPECT_EQ(list.Count(), 1);

    // A link out of the shared folder turns the list back to full paths.
    list.Add(QString());
    list.Scan(&photos, fsoRecurse);
    EXPECT_EQ(list.BasePath(), QString());
    QStringList found = fullNames(list);
    found.sort();
    EXPECT_EQ(found, QStringList({root() + "pics/p.jpg", root() + "view/v.jpg", root() + "view/v.jpg"}));
}

TEST_F(Scan, LinksLeadToWhatTheyPointAt)
{
    const QByteArray photo = "photo bytes";
    file("pics/p.jpg", photo);
    file("albums/summer/s.jpg");
    file("show/one.jpg");
    link(QStringLiteral("../pics/p.jpg"), QStringLiteral("show/fav.jpg"));
    link(QStringLiteral("../pics/p.jpg"), QStringLiteral("show/fav.txt"));
    link(QStringLiteral("../pics/p.jpg"), QStringLiteral("show/alias"));
    link(QStringLiteral("../albums/summer"), QStringLiteral("show/Album1"));
    link(root() + "albums/summer", QStringLiteral("show/Album2"));
    link(QStringLiteral("nowhere.jpg"), QStringLiteral("show/dangling.jpg"));

    // fav.jpg is taken under the link's own name, while fav.txt and alias are not, because the
    // link's name decides the extension. Album1 and Album2 both lead to albums/summer, which is
    // read once under its own path, and the dangling link is dropped.
    QStringList found = fullNames(scanned({root() + "show/"}, fsoRecurse));
    found.sort();
    EXPECT_EQ(found,
              QStringList({root() + "albums/summer/s.jpg", root() + "show/fav.jpg", root() + "show/one.jpg"}))
        << "a linked folder is read once, under its own path; a linked photo under the link's name";
    // Reading through the link's name gives the target's bytes.
    EXPECT_EQ(readFile(root() + "show/fav.jpg"), photo);
}

// Lowers this thread's effective capabilities so that root meets file permissions like any
// user; restored when it goes.
class WithoutPermissionOverride
{
public:
    WithoutPermissionOverride()
    {
        // Version 3 uses two data words, which capget fills into saved_.
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        if (!ok_)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Both capability numbers are below 32, so they sit in the first word. Only the effective
        // set is lowered and the permitted set keeps them, which lets the destructor raise them
        // again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ok_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutPermissionOverride()
    {
        // Restores only if lowering succeeded, since otherwise nothing was changed.
        if (ok_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    bool ok() const { return ok_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

TEST_F(Scan, HostileTreesEndWithEveryFileOnce)
{
    QStringList photos;
    for (const char *f :
         {"real/r1.jpg", "real/r2.JPG", "real/nested/n1.jpg", "a/a.jpg", "b/b.jpg", "open/o.jpg"})
        photos << file(QString::fromUtf8(f));
    file("real/nested/n2.txt");
    // A self-link, two folders linking to each other, a link to the grandparent and one to the
    // root all form loops the scan must get out of.
    link(QStringLiteral("self"), QStringLiteral("self"));
    link(QStringLiteral("../b"), QStringLiteral("a/tob"));
    link(QStringLiteral("../a"), QStringLiteral("b/toa"));
    link(QStringLiteral("../.."), QStringLiteral("real/nested/up"));
    link(root(), QStringLiteral("real/root"));
    // A chain of 40 links, from l1 through l40, ending at the real folder.
    for (int i = 1; i < 40; ++i)
        link(QStringLiteral("l%1").arg(i + 1), QStringLiteral("l%1").arg(i));
    link(QStringLiteral("real"), QStringLiteral("l40"));
    link(QStringLiteral("missing.jpg"), QStringLiteral("dangling.jpg"));
    link(QStringLiteral("missing/"), QStringLiteral("danglingdir"));
    QString deep = QStringLiteral("deep");
    // 64 nested levels, against a limit below that leaves only 8 spare descriptors.
    for (int i = 1; i < 64; ++i)
        deep += QStringLiteral("/d");
    photos << file(deep + "/bottom.jpg");
    file("locked/hidden.jpg");
    // Mode 0 hides locked/hidden.jpg, which is not in photos, once capabilities are lowered below.
    ASSERT_EQ(::chmod(FsEncode(root() + "locked").constData(), 0), 0);
    // A FIFO, a link to it and a socket all carry .jpg names but are not regular files; they are
    // left out of photos, so the scan must skip them. Opening the FIFO to read would block.
    ASSERT_EQ(::mkfifo(FsEncode(root() + "fifo.jpg").constData(), 0644), 0);
    link(QStringLiteral("fifo.jpg"), QStringLiteral("fifolink.jpg"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = FsEncode(root() + "sock.jpg");
    ASSERT_LT(size_t(sockPath.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, sockPath.constData(), sockPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);

    WithoutPermissionOverride asUser;
    ASSERT_TRUE(asUser.ok()) << "cannot lower capabilities, so the unreadable folder would be read";
    photos.sort();
    // Few descriptors to spare: the 64-deep folders must not need one each.
    const int openNow = int(QDir(QStringLiteral("/proc/self/fd")).count());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // The limit is the number of descriptors open now plus 8, and it is put back after the loop.
    tight.rlim_cur = rlim_t(openNow + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // A FIFO given as a folder entry is not opened either.
    for (TFileScanOptions options :
         {TFileScanOptions{fsoRecurse}, TFileScanOptions{fsoRecurse | fsoIncludeFolders}}) {
        // Only file paths are compared. Each photo must appear once although links reach several
        // of them more than once, and the FIFO entry given as a folder must add nothing.
        QStringList found =
            fullNames(scanned({root() + "fifo.jpg/", root()}, options)).filter(QRegularExpression("[^/]$"));
        found.sort();
        EXPECT_EQ(found, photos);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ::close(sock);
    ::chmod(FsEncode(root() + "locked").constData(), 0700);
}

TEST_F(Scan, NamesThatAreNotUtf8AreFoundAndOpen)
{
    // FsDecode maps raw bytes to a QString that FsEncode turns back into the same bytes; none of
    // these three names is valid UTF-8.
    const QString folder = FsDecode("caf\xe9");
    const QString inner = FsDecode("\xff\xfe.jpg");
    const QString outer = FsDecode("r\xe9sum\xe9.JPG");
    file(folder + u'/' + inner, "inner");
    file(outer, "outer");
    // The last byte of the extension is not ASCII, so the name is outside the set and must not be
    // found.
    file(FsDecode("x.jp\xe9"));

    QStringList found = fullNames(scanned({root()}, fsoRecurse));
    found.sort();
    QStringList wanted{root() + folder + u'/' + inner, root() + outer};
    wanted.sort();
    ASSERT_EQ(found, wanted);
    // Each found path must open through FsOpen and give its own file's bytes, which shows the name
    // round-trips to the disk.
    for (const QString &path : found) {
        const int fd = FsOpen(path, O_RDONLY);
        ASSERT_GE(fd, 0);
        char buf[8] = {};
        const ssize_t n = ::read(fd, buf, sizeof buf);
        EXPECT_EQ(QByteArray(buf, n > 0 ? n : 0), path.contains(folder) ? "inner" : "outer");
        ::close(fd);
    }
}

TEST_F(Scan, FoldersAreTakenInTheOrderAFileManagerShows)
{
    const QString latin1 = FsDecode("r\xe9.jpg"); // not UTF-8
    for (const QString &name :
         {QStringLiteral("IMG_10.jpg"), QStringLiteral("é.jpg"), QStringLiteral("Album 10/x.jpg"),
          QStringLiteral("img_3.JPG"), latin1, QStringLiteral("B.jpg"), QStringLiteral("notes.txt"),
          QStringLiteral("Album 2/10.jpg"), QStringLiteral("e.jpg"), QStringLiteral("a.jpg"),
          QStringLiteral("Album 2/2.jpg"), QStringLiteral("IMG_2.jpg")})
        file(name);
    const QString r = root();
    // Each Album folder's files come where the folder's name falls: Album 2 before Album 10, and
    // 2.jpg before 10.jpg inside it. notes.txt is dropped, and the name that is not UTF-8 comes
    // last.
    EXPECT_EQ(fullNames(scanned({r}, fsoRecurse)),
              QStringList({r + "a.jpg", r + "Album 2/2.jpg", r + "Album 2/10.jpg", r + "Album 10/x.jpg",
                           r + "B.jpg", r + "e.jpg", r + "é.jpg", r + "IMG_2.jpg", r + "img_3.JPG",
                           r + "IMG_10.jpg", r + latin1}));
    // Without fsoRecurse the Album folders add nothing.
    EXPECT_EQ(fullNames(scanned({r}, {})),
              QStringList({r + "a.jpg", r + "B.jpg", r + "e.jpg", r + "é.jpg", r + "IMG_2.jpg",
                           r + "img_3.JPG", r + "IMG_10.jpg", r + latin1}));

    QStringList show;
    // The files are made out of order so the result cannot depend on creation order; the
    // zero-padded names must come out 01 to 12.
    for (int i : {7, 12, 1, 10, 3, 5, 11, 2, 9, 4, 8, 6})
        file(QStringLiteral("show/%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 1; i <= 12; ++i)
        show << r + QStringLiteral("show/%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(fullNames(scanned({r + "show/"}, {})), show);
}

// Puts a lister in place for one test.
struct ListerGuard
{
    // The lister is set for the whole program; the destructor puts back an empty one so later
    // tests scan only the disk.
    explicit ListerGuard(VirtualFolderLister lister) { SetVirtualFolderLister(std::move(lister)); }
    ~ListerGuard() { SetVirtualFolderLister({}); }
};

TEST_F(Scan, VirtualFoldersListWhatTheListerSays)
{
    file("disk/track.mp3");
    file("disk/cover.jpg");
    QStringList asked;
    // Returning nullopt leaves the folder to the disk scan. The lister is asked once per folder
    // entry, in list order, duplicate included.
    ListerGuard guard([&](const QString &folder) -> std::optional<QStringList> {
        asked << folder;
        if (folder == u"/dev/fakecd/")
            return QStringList{"Track01.cda", "Track02.cda", "notes.txt", "", "../x.cda"};
        return std::nullopt;
    });
    TWideStringHash music;
    music.AddExtensions(QStringLiteral("wma;mp3;ogg;cda"));
    TFileList list;
    list.Add(QStringLiteral("/dev/fakecd/"));
    list.Add(root() + "disk/");
    list.Add(QStringLiteral("/dev/fakecd/"));
    list.Scan(&music, fsoRecurse);
    // Only matching names from the lister are taken: notes.txt, the empty name and "../x.cda" are
    // dropped, as is cover.jpg, which is not in the music set. The second /dev/fakecd/ entry is
    // asked again but adds nothing the first one did not.
    EXPECT_EQ(fullNames(list),
              QStringList({"/dev/fakecd/Track01.cda", "/dev/fakecd/Track02.cda", root() + "disk/track.mp3"}));
    EXPECT_EQ(asked, QStringList({"/dev/fakecd/", root() + "disk/", "/dev/fakecd/"}));
}

} // namespace
