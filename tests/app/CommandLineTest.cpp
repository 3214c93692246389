/*
 * Tests how the program's arguments are parsed and what follows from them. It checks
 * ParseCommandLine's result for each form of argument and its messages in the language in use. It
 * also checks that argument bytes which are not UTF-8 survive decoding, and CheckProjectFile's
 * message for each kind of unusable file. The last tests check what the window does in
 * OpenProjectFile and StartProjectFile. The fixture helper project() writes a minimal project
 * file, and the tests then read the fixture's counters and records: shows, terminated, messages
 * and errors.
 */
#include "AppFixture.h"

#include "app/CommandLine.h"

using namespace kalido;
using namespace kalido::test;

namespace {

class CommandLineTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The expected texts are English, so the language is fixed whatever an earlier test left
        // in place.
        UseLanguage("en");
    }

    // Writes a single project element after the same declaration and marker comment the writer
    // produces. The attributes go in as raw bytes, so a caller can put in values that cannot be
    // used, such as Timeout="soon".
    QString project(const QString &name, const QByteArray &attributes)
    {
        writeFile(path(name),
                  "<?xml version=\"1.0\"?>\r\n<!-- created by Tessel XML package -->\r\n<project " +
                      attributes + " />\r\n");
        return path(name);
    }
};

using A = TCommandLine::TAction;

} // namespace

TEST_F(CommandLineTest, FormsOfTheCommandLine)
{
    // One command line and what ParseCommandLine must make of it; text is compared exactly for
    // errors and as a substring for version and help output.
    struct Row
    {
        QStringList args;
        A action;
        QString file;
        bool start;
        QString text; // the error, or a part of the help
    };
    // "--" ends the options, so "--start" after it is a file name; a second file, or a file
    // followed by --start with another file, is an error.
    const Row rows[] = {
        {{}, A::Wizard, {}, false, {}},
        {{"show.kdp"}, A::Wizard, "show.kdp", false, {}},
        {{"--start", "show.kdp"}, A::Wizard, "show.kdp", true, {}},
        {{"--start=show.kdp"}, A::Wizard, "show.kdp", true, {}},
        {{"--", "--start"}, A::Wizard, "--start", false, {}},
        {{"--version"}, A::Version, {}, false, "Kalido"},
        {{"--help"}, A::Help, {}, false, "--start <file>"},
        {{"-h"}, A::Help, {}, false, "A project (.kdp) to open in the wizard."},
        {{"a.kdp", "a.kdp"}, A::Error, {}, false, "Only one project can be opened at a time."},
        {{"a.kdp", "--start", "b.kdp"}, A::Error, {}, false, "Only one project can be opened at a time."},
        {{"--start"}, A::Error, {}, false, "Missing value after '--start'."},
        {{"--bogus", "a.kdp"}, A::Error, {}, false, "Unknown option 'bogus'."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        // The program name is put in front, as in argv, so each row lists only the real arguments.
        const TCommandLine c = ParseCommandLine(QStringList{"kalido"} + row.args);
        EXPECT_EQ(c.Action, row.action);
        EXPECT_EQ(c.ProjectFile, row.file);
        EXPECT_EQ(c.Start, row.start);
        if (row.action == A::Error)
            EXPECT_EQ(c.Text, row.text);
        else
            EXPECT_TRUE(c.Text.contains(row.text)) << c.Text.toStdString();
    }
    // WantsTextOnly finds a text-only option after a file name, but not after "--", and --start is
    // not one of them.
    EXPECT_TRUE(WantsTextOnly({"kalido", "x.kdp", "-v"}));
    EXPECT_FALSE(WantsTextOnly({"kalido", "--", "--help"}));
    EXPECT_FALSE(WantsTextOnly({"kalido", "--start", "x.kdp"}));
}

TEST_F(CommandLineTest, MessagesComeInTheLanguageInUse)
{
    UseLanguage("de");
    EXPECT_EQ(ParseCommandLine({"kalido", "a.kdp", "b.kdp"}).Text,
              "Es kann nur ein Projekt auf einmal geöffnet werden.");
    EXPECT_TRUE(ParseCommandLine({"kalido", "--help"}).Text.contains("Spielt das Projekt sofort ab"));
    // The option parser's own texts, the unknown-option message and the usage line, are checked
    // only while TParserTranslator is installed; it is removed again before English is restored.
    TParserTranslator parserTexts;
    QCoreApplication::installTranslator(&parserTexts);
    EXPECT_EQ(ParseCommandLine({"kalido", "--bogus"}).Text, "Unbekannte Option „bogus“.");
    const QString help = ParseCommandLine({"kalido", "--help"}).Text;
    EXPECT_TRUE(help.startsWith("Aufruf: ")) << help.toStdString();
    EXPECT_TRUE(help.contains(" [Optionen] [Datei]\n"));
    QCoreApplication::removeTranslator(&parserTexts);
    UseLanguage("en");
}

TEST_F(CommandLineTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    // The name's bytes are not valid UTF-8; DecodeArguments must keep them so that FsEncode gives
    // back exactly the bytes passed in argv.
    QByteArray name = QFile::encodeName(path("Sh")) + "\xe9" + "ow.kdp";
    char program[] = "kalido";
    char *argv[] = {program, name.data()};
    const QStringList args = DecodeArguments(2, argv);
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(FsEncode(args[1]), name);
    const TCommandLine c = ParseCommandLine(args);
    EXPECT_EQ(FsEncode(c.ProjectFile), name);
    // Such a file opens like any other.
    open();
    const QString goodOne = project("good.kdp", "Timeout=\"4\"");
    // The file is copied through the shell so that printf's escape puts the raw byte into the name
    // on disk, rather than passing the name through a QString.
    ASSERT_EQ(runShell(QStringLiteral("cp '%1' \"$(printf '%2')\"")
                           .arg(goodOne, QString::fromLatin1(QFile::encodeName(path("Sh")) + "\\351ow.kdp"))),
              0);
    // The decoded name has to reach that same file: the check finds nothing wrong, and the
    // project's Timeout of 4 is loaded.
    EXPECT_EQ(CheckProjectFile(c.ProjectFile), QString());
    EXPECT_TRUE(window->OpenProjectFile(c.ProjectFile));
    EXPECT_EQ(settings().Timeout(), 4);
    // The temporary folder cannot remove what it cannot name.
    runShell(QStringLiteral("rm -f \"$(printf '%1')\"")
                 .arg(QString::fromLatin1(QFile::encodeName(path("Sh")) + "\\351ow.kdp")));
}

TEST_F(CommandLineTest, FilesThatAreNoProjectAreNamed)
{
    QDir().mkpath(path("Folder.kdp"));
    // Bytes that are not XML and contain a NUL; the length of 16 is given so that QByteArray keeps
    // everything after the NUL.
    writeFile(path("binary.kdp"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // Well-formed XML whose root is not a project is still refused.
    writeFile(path("settings.xml"),
              "<?xml version=\"1.0\"?>\r\n<projects><project path=\"/x.kdp\"/></projects>\r\n");
    // Timeout is not a number, so the file holds a value that cannot be used; PhotoSource is there
    // to show later that none of the file's values is applied.
    const QString bad = project("bad.kdp", "Timeout=\"soon\" PhotoSource=\"/somewhere\"");
    // An empty message means the file passes; otherwise %1 is replaced by the file's path before
    // comparing.
    const struct
    {
        QString file;
        QString message;
    } rows[] = {
        {project("good.kdp", "Timeout=\"9\""), QString()},
        {path("missing.kdp"), "The project %1 does not exist."},
        {path("Folder.kdp"), "%1 is a folder, not a project file."},
        {path("binary.kdp"), "%1 is not a Kalido project."},
        {path("settings.xml"), "%1 is not a Kalido project."},
        {"/dev/zero", "%1 is not a Kalido project."},
        {bad, "The project %1 holds a value that cannot be used."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        EXPECT_EQ(CheckProjectFile(row.file), row.message.isEmpty() ? QString() : row.message.arg(row.file));
    }

    // In the window: a message naming the file, and the wizard stays as it was.
    open();
    const int timeout = settings().Timeout();
    // Each failure puts up a message naming the file and leaves the page, Timeout and PhotoSource
    // as they were.
    for (const QString &file : {path("missing.kdp"), bad}) {
        EXPECT_FALSE(window->OpenProjectFile(file));
        EXPECT_TRUE(messages.last().contains(file)) << messages.last().toStdString();
        EXPECT_EQ(page(), "SelectProject");
        EXPECT_EQ(settings().Timeout(), timeout);
        EXPECT_NE(settings().PhotoSource(), "/somewhere");
    }
    // These failures are reported through messages only; nothing reaches errors.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(CommandLineTest, OpeningAProjectMovesOnAsAPickDoes)
{
    makePhotos(path("Photos"), 1);
    const QString file = project("show.kdp", "PhotoSource=\"" + path("Photos").toUtf8() + "\" Timeout=\"5\"");
    open();
    // Opening a file acts like picking a project on the first page: the wizard moves to the photo
    // page with the file's folder filled in and Timeout 5 applied, and no show starts.
    ASSERT_TRUE(window->OpenProjectFile(file));
    EXPECT_EQ(page(), "SelectPhoto");
    EXPECT_EQ(frame<TKDSelectPhotoWizardFrame>()->edFolder()->text(), path("Photos"));
    EXPECT_EQ(settings().Timeout(), 5);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(shows, 0);
}

TEST_F(CommandLineTest, StartPlaysAtOnceAndEnds)
{
    makePhotos(path("Photos"), 2);
    const QString file = project("show.kdp", "PhotoSource=\"" + path("Photos").toUtf8() + "\"");
    QString showTitle;
    bool wizardVisibleDuringShow = true;
    open();
    // The hook sees the player form as it is made: watchShow hands it to the fixture's counters,
    // and the title and the wizard's visibility are read at that moment.
    TMainWizardForm::SetPlayerHook([&](TPreviewForm &form) {
        watchShow(form);
        showTitle = form.windowTitle();
        wizardVisibleDuringShow = window->isVisible();
    });
    // With two photos in the folder, the show plays both with the wizard hidden, and the program
    // ends once.
    window->StartProjectFile(file);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(photosShown, 2);
    EXPECT_FALSE(wizardVisibleDuringShow);
    EXPECT_EQ(showTitle, "Kalido");
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(CommandLineTest, StartWithoutPhotosShowsTheWizardAtThePhotoPage)
{
    QDir().mkpath(path("Empty"));
    const QString file = project("show.kdp", "PhotoSource=\"" + path("Empty").toUtf8() + "\"");
    open();
    // With an empty folder, shows still reaches 1 but the program does not end; the wizard comes
    // back at the photo page and shows its note.
    window->StartProjectFile(file);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(terminated, 0);
    ASSERT_TRUE(window->isVisible());
    ASSERT_EQ(page(), "SelectPhoto");
    EXPECT_TRUE(frame<TKDSelectPhotoWizardFrame>()->lblNote()->isVisible());

    // A file that cannot be played is named, and the wizard comes up as usual.
    delete window.data();
    open();
    // For a missing file no further show is made (shows stays 1), the message matches
    // CheckProjectFile's text, and the wizard opens on its first page.
    window->StartProjectFile(path("nothing.kdp"));
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(page(), "SelectProject");
    EXPECT_EQ(messages.value(0), QString("The project %1 does not exist.").arg(path("nothing.kdp")));
}
