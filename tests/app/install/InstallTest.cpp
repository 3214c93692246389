// The program as users get it: run from the build, installed into a prefix, and packaged.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalido::test;

namespace {

// Result of one command. status stays -1 when the command timed out or did not exit normally, so
// checks for 0 or 2 fail in those cases too; out and err are then empty on timeout.
struct Result
{
    int status = -1;
    QString out;
    QString err;
};

// Runs a shell command with extra environment entries ("NAME=value"; "NAME=" removes NAME).
Result run(const QString &command, const QStringList &environment = {})
{
    QProcess process;
    // Starts from the test's own environment so PATH and the rest still reach the child; only the
    // listed entries change it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : environment) {
        const qsizetype eq = entry.indexOf(u'=');
        // For "DISPLAY=" eq is 7 and the size is 8, so DISPLAY is removed. For "LANGUAGE=de" the
        // size 11 is not eq + 1, so LANGUAGE is set to "de".
        if (entry.size() == eq + 1)
            env.remove(entry.left(eq));
        else
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(env);
    // Going through sh -c lets callers quote paths that hold spaces with single quotes and pass
    // several arguments in one string.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    Result r;
    // Waits up to 240 seconds, long enough for installing and packaging. On timeout nothing is
    // read and status stays -1.
    if (!process.waitForFinished(240000))
        return r;
    // A crash gives -1 rather than whatever exitCode reports for it.
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

// Program path, build folder and version come from compile definitions, so the expected --version
// text follows the build being tested.
const QString Program = QStringLiteral(KALIDO_PROGRAM);
const QString BuildDir = QStringLiteral(KALIDO_BINARY_DIR);
const QString Version = QStringLiteral(KALIDO_VERSION);
// The empty DISPLAY and WAYLAND_DISPLAY entries remove those variables, so together with the
// offscreen platform no real display can be reached.
const QStringList Offscreen = {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("DISPLAY="),
                               QStringLiteral("WAYLAND_DISPLAY=")};

// The start of a project file, with CRLF line ends and the header comment. The MIME check relies
// on this content to recognise a file that has no extension.
const QByteArray ProjectBytes = "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n"
                                "<project Timeout=\"3\" />\r\n";

} // namespace

TEST(ProgramTest, HelpVersionAndBadOptionsNeedNoWindow)
{
    // No display at all: help and version are text.
    const Result version =
        run(QStringLiteral("'%1' --version").arg(Program), {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("Kalido %1\n").arg(Version));

    // The help must come out in German from LANGUAGE alone while LANG is C.UTF-8.
    const Result help =
        run(QStringLiteral("'%1' --help").arg(Program), {"DISPLAY=", "LANGUAGE=de", "LANG=C.UTF-8"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("Aufruf: ")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("--start <Datei>"));

    // Each bad command line must exit with status 2, print nothing on stdout and end stderr with
    // the given message. endsWith leaves room for any text before the message.
    const struct
    {
        QString args;
        QString error;
    } rows[] = {
        {"--bogus", "kalido: Unknown option 'bogus'.\n"},
        {"a.kdp a.kdp", "kalido: Only one project can be opened at a time.\n"},
        {"--start", "kalido: Missing value after '--start'.\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args.toStdString());
        // LANGUAGE=en pins the error messages to English.
        const Result r =
            run(QStringLiteral("'%1' %2").arg(Program, row.args), Offscreen + QStringList{"LANGUAGE=en"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.endsWith(row.error)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(InstallTest, TheDesktopKnowsProjectFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString prefix = tmp.filePath("prefix");
    // Installs the build into a fresh prefix, then rebuilds that prefix's MIME cache, which
    // xdg-mime reads below through XDG_DATA_DIRS.
    const Result install = run(QStringLiteral("cmake --install '%1' --prefix '%2'").arg(BuildDir, prefix));
    ASSERT_EQ(install.status, 0) << install.err.toStdString();
    ASSERT_EQ(run(QStringLiteral("update-mime-database '%1/share/mime'").arg(prefix)).status, 0);

    writeFile(tmp.filePath("x.kdp"), ProjectBytes);
    writeFile(tmp.filePath("saved show"), ProjectBytes); // no extension: the header tells
    // Same header but a projects root element, which must not be taken for a project file.
    writeFile(tmp.filePath("desktop"), "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n"
                                       "<projects>\r\n</projects>\r\n");
    // Puts the prefix's share folder before the system one and clears the desktop and display
    // variables, so the lookup does not depend on the session the tests run in.
    const QStringList desktopEnv = {"XDG_DATA_DIRS=" + prefix + "/share:/usr/share",
                                    "XDG_DATA_HOME=" + tmp.filePath("home"),
                                    "XDG_CURRENT_DESKTOP=", "DESKTOP_SESSION=", "DISPLAY="};
    // Both the .kdp name and the name without extension must be reported as the project type.
    for (const QString name : {"x.kdp", "saved show"}) {
        const Result r =
            run(QStringLiteral("xdg-mime query filetype '%1'").arg(tmp.filePath(name)), desktopEnv);
        EXPECT_EQ(r.out.trimmed(), "application/x-kalido-project")
            << name.toStdString() << r.err.toStdString();
    }
    EXPECT_NE(run(QStringLiteral("xdg-mime query filetype '%1'").arg(tmp.filePath("desktop")), desktopEnv)
                  .out.trimmed(),
              "application/x-kalido-project");

    const QString desktopFile = prefix + "/share/applications/org.orvane.Kalido.desktop";
    // Checking for empty output as well as status 0 makes any message from the validator fail the
    // test.
    const Result desktop = run(QStringLiteral("desktop-file-validate '%1'").arg(desktopFile));
    EXPECT_EQ(desktop.status, 0) << desktop.out.toStdString();
    EXPECT_TRUE(desktop.out.isEmpty()) << desktop.out.toStdString();
    const QByteArray entry = readFile(desktopFile);
    // The Exec line must pass %f, and MimeType must list the project type.
    EXPECT_TRUE(entry.contains("\nExec=kalido %f\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-kalido-project;\n"));
    const Result metainfo = run(
        QStringLiteral("appstreamcli validate --no-net '%1/share/metainfo/org.orvane.Kalido.metainfo.xml'")
            .arg(prefix));
    EXPECT_EQ(metainfo.status, 0) << metainfo.out.toStdString();

    // The installed command finds its catalogues beside it.
    const Result help =
        run(QStringLiteral("'%1/bin/kalido' --help").arg(prefix), {"DISPLAY=", "LANGUAGE=fr"});
    // The French text shows that the catalogues were found from the installed binary in the
    // prefix.
    EXPECT_TRUE(help.out.contains("Lance le projet aussitôt")) << help.out.toStdString();
}

TEST(PackageTest, DebianPackageHoldsTheProgramAndRuns)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // cpack writes the package into the temporary folder. Its file name carries the version and
    // the amd64 architecture.
    const Result pack =
        run(QStringLiteral("cpack -G DEB --config '%1/CPackConfig.cmake' -B '%2'").arg(BuildDir, tmp.path()));
    ASSERT_EQ(pack.status, 0) << pack.out.toStdString() << pack.err.toStdString();
    const QString deb = tmp.filePath(QStringLiteral("kalido_%1_amd64.deb").arg(Version));
    ASSERT_TRUE(QFile::exists(deb)) << QDir(tmp.path()).entryList().join(' ').toStdString();

    const Result contents = run(QStringLiteral("dpkg-deb -c '%1'").arg(deb));
    // Each entry is matched as a substring of the whole listing, which also covers the usr/bin
    // symlink into usr/lib/kalido.
    for (const char *file :
         {"./usr/lib/kalido/Kalido", "./usr/bin/kalido -> ../lib/kalido/Kalido",
          "./usr/lib/kalido/XML/Kalido.xml", "./usr/lib/kalido/locale/de/LC_MESSAGES/default.mo",
          "./usr/lib/kalido/locale/fr/LC_MESSAGES/languages.mo",
          "./usr/share/applications/org.orvane.Kalido.desktop",
          "./usr/share/icons/hicolor/scalable/apps/kalido.svg",
          "./usr/share/icons/hicolor/64x64/apps/kalido.png", "./usr/share/mime/packages/kalido.xml",
          "./usr/share/metainfo/org.orvane.Kalido.metainfo.xml"})
        EXPECT_TRUE(contents.out.contains(QLatin1String(file))) << file;

    // Depends names the shared libraries' packages.
    const QString depends = run(QStringLiteral("dpkg-deb -f '%1' Depends").arg(deb)).out;
    // Substring checks, so versioned or suffixed package names such as libcdio's also match.
    for (const char *package : {"libqt6widgets6", "libvips42", "libgstreamer1.0-0", "libcdio", "libc6"})
        EXPECT_TRUE(depends.contains(QLatin1String(package))) << package << " in " << depends.toStdString();

    // Unpacks the package into root and runs the unpacked command without a display, showing that
    // the packaged program starts from its own folder tree.
    ASSERT_EQ(run(QStringLiteral("dpkg-deb -x '%1' '%2/root'").arg(deb, tmp.path())).status, 0);
    const Result version =
        run(QStringLiteral("'%1/root/usr/bin/kalido' --version").arg(tmp.path()), {"DISPLAY="});
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("Kalido %1\n").arg(Version));
}
