/*
 * Tests how TConverterCommandKeys turns a command line into a list of source files, a destination
 * and a conversion type on a TTestProperties object. Keys registers OptionFile and Destination as
 * keys and lets each test choose the extension filter. Converter builds a small folder tree in a
 * temporary folder and makes it the current folder, so relative paths in the command lines resolve
 * there and expected destinations are built on root_. Each case parses one line and reads the
 * result back through Files() and Destination(), or checks the exception's message and type.
 */
#include "cmdline/ConverterCommandKeys.h"

#include "TestProperties.h"
#include "TestSupport.h"
#include "cmdline/CmdParser.h"
#include "files/FileList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace kalido;
using kalido::test::TTestProperties;

namespace {

class Keys : public TConverterCommandKeys
{
public:
    // filter_ is what FilterExtensions returns. Most tests leave it empty, while "png;gif" or
    // "tif" narrows what a folder scan keeps.
    explicit Keys(TCustomProperties *props, QString filter = {})
        : TConverterCommandKeys(props), filter_(std::move(filter))
    {
        // Both keys have empty defaults. The OptionFile case needs OptionFile to be a known key.
        AddKey(QStringLiteral("OptionFile"), QStringLiteral("OptionFile"), QString());
        AddKey(QStringLiteral("Destination"), QStringLiteral("Destination"), QString());
    }
    QString FilterExtensions() const override { return filter_; }

private:
    QString filter_;
};

// A folder tree in a temporary folder that is also the current folder while the test runs.
class Converter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = QDir::currentPath();
        // The current folder is changed before root_ is read, so root_ is the resolved current
        // path ending in '/'.
        ASSERT_TRUE(QDir::setCurrent(tmp_.path()));
        root_ = QDir::currentPath() + u'/';
        // Lower- and upper-case extensions, a subfolder, a png and a second b.jpg in the root make
        // masks, case and recursion give different file sets. out and empty are folders with no
        // files.
        for (const char *f : {"photo.jpg", "in/a.jpg", "in/sub/b.JPG", "in/c.png", "one/only.jpg", "b.jpg"})
            test::writeFile(root_ + QString::fromLatin1(f), "x");
        QDir(root_).mkpath(QStringLiteral("out"));
        QDir(root_).mkpath(QStringLiteral("empty"));
    }
    // Runs before tmp_'s destructor deletes the tree, so the process is not left inside a removed
    // folder.
    void TearDown() override { QDir::setCurrent(saved_); }

    // Full names of the files found, in list order.
    static QStringList fullNames(const TFileList &files)
    {
        QStringList r;
        for (int i = 0; i < files.Count(); ++i)
            r << files.FullName(i);
        return r;
    }

    QTemporaryDir tmp_;
    QString saved_;
    QString root_;
};

TEST_F(Converter, SourceAndDestinationFromPositionals)
{
    TTestProperties props;
    Keys keys(&props);
    keys.Parse(QStringLiteral("prog photo.jpg out.png"));
    // With two positionals, the first is the source and keeps its relative name. The second
    // becomes the destination, made absolute against the current folder, and its .png extension
    // selects ctPng.
    EXPECT_EQ(fullNames(props.Files()), QStringList{"photo.jpg"});
    EXPECT_EQ(props.Destination(), root_ + QStringLiteral("out.png"));
    EXPECT_EQ(props.ConvertType, TTestProperties::ctPng);
    EXPECT_FALSE(props.NoGUI());
    EXPECT_FALSE(props.DeleteOriginals());

    TTestProperties switches;
    Keys sw(&switches);
    // -nogui and -do are bare switches, while -KeepFolderStructure takes the next word, false, as
    // its value.
    sw.Parse(QStringLiteral("prog photo.jpg out.png -nogui -do -KeepFolderStructure false"));
    EXPECT_TRUE(switches.NoGUI());
    EXPECT_TRUE(switches.DeleteOriginals());
    EXPECT_FALSE(switches.KeepFolderStructure());

    TTestProperties single;
    Keys one(&single);
    // A single positional is a source, and the destination stays empty.
    one.Parse(QStringLiteral("prog b.jpg"));
    EXPECT_EQ(single.Files().Count(), 1);
    EXPECT_TRUE(single.Destination().isEmpty());

    // A bare destination name goes beside the first source; a folder receives the file's name.
    TTestProperties beside;
    Keys k2(&beside);
    // Paths that hold a hyphen (the temporary folder) are quoted.
    k2.Parse(QStringLiteral("prog \"%1in/a.jpg\" out.jpg").arg(root_));
    EXPECT_EQ(beside.Destination(), root_ + QStringLiteral("in/out.jpg"));
    EXPECT_EQ(beside.ConvertType, TTestProperties::ctJpg);

    TTestProperties folder;
    Keys k3(&folder);
    // out/../out resolves to the existing out folder, so the destination is that folder plus the
    // source's name.
    k3.Parse(QStringLiteral("prog photo.jpg out/../out"));
    EXPECT_EQ(folder.Destination(), root_ + QStringLiteral("out/photo.jpg"));
}

TEST_F(Converter, MasksAndFoldersExpandIntoFiles)
{
    struct Row
    {
        QString cmdLine;
        QString filter;
        std::set<QString> files; // relative to the root
        QString destination;
    } rows[] = {
        {"prog in/*.JPG out/ -r", {}, {"in/a.jpg", "in/sub/b.JPG"}, "out/"},
        {"prog in/*.jpg out/", {}, {"in/a.jpg"}, "out/a.jpg"},
        {"prog one/*.jpg out -r", {}, {"one/only.jpg"}, "out/only.jpg"},
        // A destination without folder goes beside the first source.
        {"prog in out", {}, {"in/a.jpg", "in/c.png"}, "in/out"},
        {"prog in out -r", {}, {"in/a.jpg", "in/c.png", "in/sub/b.JPG"}, "in/out"},
        {"prog in/ out", "png;gif", {"in/c.png"}, "out/c.png"},
        {"prog \"in/a.jpg; in/*.png\" out", {}, {"in/a.jpg", "in/c.png"}, "in/out"},
        {"prog in/A.JPG out", {}, {"in/a.jpg"}, "out/a.jpg"},
        {"prog photo.jpg out.png -r b.jpg", {}, {"photo.jpg", "b.jpg"}, "out.png"},
    };
    for (const Row &r : rows) {
        TTestProperties props;
        Keys keys(&props, r.filter);
        try {
            keys.Parse(r.cmdLine);
        } catch (const Exception &e) {
            EXPECT_TRUE(r.files.empty()) << r.cmdLine.toStdString() << ": " << e.what();
            continue;
        }
        std::set<QString> found;
        for (const QString &f : fullNames(props.Files()))
            found.insert(QDir(root_).relativeFilePath(QDir(root_).absoluteFilePath(f)));
        EXPECT_EQ(found, r.files) << r.cmdLine.toStdString();
        EXPECT_EQ(props.Destination(), root_ + r.destination) << r.cmdLine.toStdString();
    }
}

TEST_F(Converter, FolderScansTakeNamesInTheOrderAFileManagerShows)
{
    for (const char *f : {"show/IMG_10.jpg", "show/b/x.jpg", "show/IMG_2.jpg", "show/A.jpg", "show/c.jpg"})
        test::writeFile(root_ + QString::fromLatin1(f), "x");
    TTestProperties props;
    Keys keys(&props);
    // Expected order ignores case, counts digits as numbers (IMG_2 before IMG_10), and puts the
    // subfolder b's file at b's place among the names.
    keys.Parse(QStringLiteral("prog show/*.jpg out/ -r"));
    QStringList relative;
    for (const QString &f : fullNames(props.Files()))
        relative << QDir(root_).relativeFilePath(QDir(root_).absoluteFilePath(f));
    EXPECT_EQ(relative,
              QStringList({"show/A.jpg", "show/b/x.jpg", "show/c.jpg", "show/IMG_2.jpg", "show/IMG_10.jpg"}));
}

TEST_F(Converter, FailuresNameTheItem)
{
    struct Row
    {
        QString cmdLine;
        QString filter;
        QString message;
    } rows[] = {
        {"prog in/*.gif out", {}, "No files found in the folder\rin/*.gif\rmatching mask\r*.gif"},
        {"prog empty out", {}, "No files found in the folder\rempty"},
        {"prog in out", "tif", "No files found in the folder\rin"},
        {"prog nothing.jpg out", {}, "No files found matching mask\rnothing.jpg"},
        {"prog photo.jpg out.png -r missing.jpg", {}, "Unknown param \"missing.jpg\""},
        {"prog photo.jpg out.bmp", {}, "Invalid convert method: bmp"},
        {"prog photo.jpg out.png -wizard x", {}, "Invalid command key name wizard"},
    };
    for (const Row &r : rows) {
        TTestProperties props;
        Keys keys(&props, r.filter);
        QString message;
        try {
            keys.Parse(r.cmdLine);
        } catch (const Exception &e) {
            message = e.message();
        }
        EXPECT_EQ(message, r.message) << r.cmdLine.toStdString();
    }
    TTestProperties props;
    Keys keys(&props);
    // Besides the message, the type tells failures apart: a missing file throws EFileNotFound, and
    // an unknown trailing word throws EInvalidParam.
    EXPECT_THROW(keys.Parse(QStringLiteral("prog in/*.gif out")), EFileNotFound);
    EXPECT_THROW(keys.Parse(QStringLiteral("prog photo.jpg out.png -r missing.jpg")), EInvalidParam);
}

TEST_F(Converter, ListFileUrlsOptionFileAndNoDestination)
{
    // UTF-16 list file with a byte-order mark; its lines are taken as they are.
    const QString list = root_ + QStringLiteral("files.txt");
    QByteArray bytes("\xFF\xFE");
    const QString lines = QStringLiteral("/data/a.jpg\r\n/data/sub/b.jpg\r\n");
    // Appends the string's UTF-16 code units as raw bytes, two per character, after the mark.
    bytes.append(reinterpret_cast<const char *>(lines.utf16()), lines.size() * 2);
    test::writeFile(list, bytes);
    TTestProperties props;
    Keys keys(&props);
    keys.Parse(QStringLiteral("prog -list files.txt out"));
    // The entries' common folder /data/ becomes the base path. The names are kept as given, even
    // though they do not exist.
    EXPECT_EQ(props.Files().BasePath(), QStringLiteral("/data/"));
    EXPECT_EQ(fullNames(props.Files()), (QStringList{"/data/a.jpg", "/data/sub/b.jpg"}));
    EXPECT_EQ(props.Destination(), root_ + QStringLiteral("out"));
    // A list file that does not exist throws.
    EXPECT_THROW(keys.Parse(QStringLiteral("prog -list nofile.txt")), Exception);

    TTestProperties web;
    Keys k2(&web);
    // A URL is kept as one entry, asterisk included, with no file-system search.
    k2.Parse(QStringLiteral("prog https://example.org/a*.jpg out"));
    EXPECT_EQ(fullNames(web.Files()), QStringList{"https://example.org/a*.jpg"});

    test::writeFile(root_ + QStringLiteral("opts.txt"), "Destination=/elsewhere/x.png\n");
    TTestProperties odd;
    Keys k3(&odd);
    try {
        // The option file gives Destination a value other than the positional out.png, and the
        // clash is reported as an odd destination.
        k3.Parse(QStringLiteral("prog photo.jpg out.png -OptionFile opts.txt"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Odd destination out.png"));
    }

    TTestProperties sourcesOnly;
    Keys k4(&sourcesOnly);
    k4.NoDestination = true;
    k4.Parse(QStringLiteral("prog photo.jpg in/*.png"));
    EXPECT_EQ(fullNames(sourcesOnly.Files()), (QStringList{"photo.jpg", "in/c.png"}));
    EXPECT_TRUE(sourcesOnly.Destination().isEmpty());
    EXPECT_EQ(sourcesOnly.ConvertType, TTestProperties::ctNone);
}

TEST_F(Converter, LinkLoopsAreScannedOnce)
{
    // in/sub/back points back at in, forming a loop, and in/dangling.jpg points at nothing. The
    // recursive scan must end and list each real jpg once.
    ASSERT_TRUE(QFile::link(root_ + QStringLiteral("in"), root_ + QStringLiteral("in/sub/back")));
    ASSERT_TRUE(QFile::link(root_ + QStringLiteral("gone"), root_ + QStringLiteral("in/dangling.jpg")));
    TTestProperties props;
    Keys keys(&props);
    keys.Parse(QStringLiteral("prog in/*.jpg out -r"));
    QStringList names = fullNames(props.Files());
    // Sorted because only which files were found matters here, not the scan order.
    names.sort();
    EXPECT_EQ(names, (QStringList{"in/a.jpg", "in/sub/b.JPG"}));
}

} // namespace
