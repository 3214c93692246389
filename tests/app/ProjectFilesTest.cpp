/*
 * Tests saving and opening project files through the wizard's options and projects pages, together
 * with the desktop.xml list of saved projects. The helpers put the wizard on the options page of a
 * new project, answer the save dialog, read the saved list and write a list by hand. The tests
 * compare file bytes, settings values, the captions on the projects page and the messages or
 * errors reported. env.reset() followed by startEnv() or open() stands for a new run of the
 * program reading the files already on disk.
 */
#include "AppFixture.h"

#include "app/AppSettings.h"

#include <QStandardPaths>

using namespace kalido;
using namespace kalido::test;

namespace {

class ProjectFilesTest : public AppFixture
{
protected:
    // The wizard on the options page of a new project.
    void toOptions()
    {
        // A new project, then two Next presses that pass the photo and music pages with their
        // values left as they are.
        open();
        click(frame<TKDProjectsWizardFrame>()->rbNew());
        next();
        next();
        ASSERT_EQ(page(), "Options");
    }
    TKDOptionsWizardFrame *options() const { return frame<TKDOptionsWizardFrame>(); }
    void saveAs(const QString &name)
    {
        // An empty name makes the fixture cancel the save dialog.
        saveAnswer = name;
        click(options()->bnSaveProject());
    }
    QStringList listed() const { return SavedProjects(*env->Ini()); }

    // A "desktop.xml" listing these children of "projects" (name, path).
    void writeList(const QList<std::pair<QString, QString>> &children)
    {
        // Paths are written without escaping, so callers pass only text that needs no XML escapes.
        QByteArray xml = "<projects>";
        for (const auto &[name, p] : children)
            xml += "<" + name.toUtf8() + " path=\"" + p.toUtf8() + "\"/>";
        writeFile(desktopXml(), xml + "</projects>");
    }
    // The captions on the projects page, one per listed project.
    QStringList captions() const { return frame<TKDProjectsWizardFrame>()->rgProjects()->Items(); }
};

} // namespace

TEST_F(ProjectFilesTest, SavedNamesAndTheListOfSavedProjects)
{
    toOptions();
    // A name without an extension gets .kdp; a name with another extension is saved as typed.
    saveAs(path("Shows/holiday"));
    saveAs(path("Shows/notes.txt"));
    // The same project in other letter case is one entry, kept as first saved.
    saveAs(path("SHOWS/Holiday.kdp"));
    saveAs(path("Shows/third"));
    EXPECT_TRUE(QFile::exists(path("Shows/holiday.kdp")));
    EXPECT_TRUE(QFile::exists(path("Shows/notes.txt")));
    EXPECT_EQ(listed(),
              QStringList({path("Shows/holiday.kdp"), path("Shows/notes.txt"), path("Shows/third.kdp")}));
    // ProjectCount follows the list: three entries from four saves.
    EXPECT_EQ(settings().ProjectCount(), 3);
    // ProjectCount in a file is the number listed before that project was added.
    EXPECT_TRUE(readFile(path("Shows/third.kdp")).contains("ProjectCount=\"2\""));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();

    // The projects page lists them in the same order.
    window->StepBox()->SetItemIndex(0);
    window->StepBoxChange();
    EXPECT_EQ(captions(), QStringList({"holiday", "notes", "third"}));
}

TEST_F(ProjectFilesTest, DisplayTimeTypedBeforeSaving)
{
    toOptions();
    const struct
    {
        const char *typed;
        int timeout;
    } rows[] = {{"7", 7}, {" 12 ", 12}, {"abc", 12}, {"0", 0}, {"-4", -4}, {"", -4}, {"3.5", -4}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        typeInto(options()->edTimeout(), row.typed);
        saveAs(path("t.kdp"));
        EXPECT_EQ(settings().Timeout(), row.timeout);
        EXPECT_TRUE(
            readFile(path("t.kdp")).contains(QStringLiteral("Timeout=\"%1\"").arg(row.timeout).toUtf8()));
    }
    // Cancelling the dialog changes nothing, not even the settings.
    typeInto(options()->edTimeout(), "9");
    // After the cancel, Timeout stays -4 although 9 is typed, so the typed value is not taken over
    // when no name is given.
    saveAs(QString());
    EXPECT_EQ(settings().Timeout(), -4);
}

TEST_F(ProjectFilesTest, PathWithAmpersandReadsBack)
{
    toOptions();
    // The source is set directly in the settings and the page is reloaded, so the field holds it
    // before saving.
    settings().SetPhotoSource(path("Tom & Jerry"));
    options()->LoadPage();
    saveAs(path("Tom & Jerry/show"));
    const QByteArray bytes = readFile(path("Tom & Jerry/show.kdp"));
    // The & is escaped both in the project's attribute and in the list's path, and both read back
    // unescaped.
    EXPECT_TRUE(bytes.contains("PhotoSource=\"" + path("Tom &amp; Jerry").toUtf8() + "\""));
    EXPECT_TRUE(readFile(desktopXml()).contains("Tom &amp; Jerry/show.kdp"));

    // Read back in a new run.
    delete window.data();
    env.reset();
    startEnv();
    EXPECT_EQ(listed(), QStringList{path("Tom & Jerry/show.kdp")});
    open();
    auto *projects = frame<TKDProjectsWizardFrame>();
    ASSERT_EQ(captions(), QStringList{"show"});
    settings().SetPhotoSource("elsewhere");
    // The last radio button on the page is the listed project's; picking it loads the file's
    // PhotoSource over the value just set.
    click(projects->findChildren<QRadioButton *>().last());
    EXPECT_EQ(page(), "SelectPhoto");
    EXPECT_EQ(settings().PhotoSource(), path("Tom & Jerry"));
}

TEST_F(ProjectFilesTest, ProjectThatCannotBeWrittenIsNotListed)
{
    writeFile(path("plainfile"), "x");
    toOptions();
    // plainfile is a file, not a folder, so nothing can be written under it and the save fails.
    saveAs(path("plainfile/holiday"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "The project could not be saved to " + path("plainfile/holiday.kdp"));
    EXPECT_TRUE(listed().isEmpty());
    // A failed save neither lists the project nor creates desktop.xml, and the count stays 0.
    EXPECT_FALSE(QFile::exists(desktopXml()));
    EXPECT_EQ(settings().ProjectCount(), 0);
}

TEST_F(ProjectFilesTest, SettingsFolderThatCannotBeWritten)
{
    writeFile(path("plainfile"), "x");
    // The user folder lies under a plain file, so the project can be saved but desktop.xml cannot
    // be written.
    startEnv(QString(), path("plainfile/user/"));
    toOptions();
    saveAs(path("holiday"));
    EXPECT_TRUE(QFile::exists(path("holiday.kdp")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages[0].startsWith("The project was saved, but the list of saved projects could not be written"));
    // The list of this run still offers it.
    window->StepBox()->SetItemIndex(0);
    window->StepBoxChange();
    EXPECT_EQ(captions(), QStringList{"holiday"});
}

TEST_F(ProjectFilesTest, ProjectsPageListsTheFirstSixChildren)
{
    QList<std::pair<QString, QString>> eight;
    // Eight children are listed; the page reads only the first six.
    for (int i = 1; i <= 8; ++i)
        eight.append({"project", QStringLiteral("/shows/p%1.kdp").arg(i)});
    writeList(eight);
    open();
    EXPECT_EQ(captions(), QStringList({"p1", "p2", "p3", "p4", "p5", "p6"}));
    delete window.data();

    // A child of another name counts towards the six.
    eight[2].first = "note";
    writeList(eight);
    env.reset();
    open();
    EXPECT_EQ(captions(), QStringList({"p1", "p2", "p4", "p5", "p6"}));
    delete window.data();

    // Same name in two folders; no list at all.
    writeList({{"project", "/A/show.kdp"}, {"project", "/B/show.kdp"}});
    env.reset();
    open();
    // Captions are base names without the extension, so two projects with the same name look
    // alike.
    EXPECT_EQ(captions(), QStringList({"show", "show"}));
    delete window.data();
    QFile::remove(desktopXml());
    env.reset();
    open();
    EXPECT_TRUE(captions().isEmpty());
}

TEST_F(ProjectFilesTest, PickingAndOpeningProjects)
{
    // a.kdp spells its root and attribute in different letter case and is still read (Timeout 5
    // below); b.kdp has a root of another name and is refused.
    writeFile(path("a.kdp"), R"(<Project timeout="5"/>)");
    writeFile(path("b.kdp"), R"(<other Timeout="8"/>)");
    writeList({{"project", path("a.kdp")}, {"project", path("gone.kdp")}, {"project", path("b.kdp")}});
    const QByteArray listBefore = readFile(desktopXml());
    open();
    auto *projects = frame<TKDProjectsWizardFrame>();
    const QString photoSource = settings().PhotoSource();

    // A listed file that is gone, or holds no project: nothing happens.
    for (int item : {1, 2}) {
        // Items 1 and 2 are the missing file and the file with the other root.
        projects->rgProjects()->findChildren<QRadioButton *>().at(item)->click();
        EXPECT_EQ(page(), "SelectProject");
    }
    // Open... cancelled: both choices off, nothing changed.
    click(projects->rbNew());
    back();
    openAnswer = QString();
    // An empty answer cancels the Open dialog.
    click(projects->rbOpen());
    EXPECT_FALSE(projects->rbNew()->isChecked());
    EXPECT_FALSE(projects->rbOpen()->isChecked());
    EXPECT_EQ(projects->rgProjects()->ItemIndex(), -1);
    // Timeout is still 3, the value it had before any project was read.
    EXPECT_EQ(settings().Timeout(), 3);
    EXPECT_EQ(dialogTitles.last(), "Open SlideShow");

    // A hand-edited project with only Timeout: that value, the rest unchanged, and on to the next page.
    projects->rgProjects()->findChildren<QRadioButton *>().at(0)->click();
    EXPECT_EQ(page(), "SelectPhoto");
    EXPECT_EQ(settings().Timeout(), 5);
    EXPECT_EQ(settings().PhotoSource(), photoSource);
    EXPECT_FALSE(projects->rbNew()->isChecked());

    // Open... with a file; opening never adds to the list.
    back();
    writeFile(path("c.kdp"), R"(<project Timeout="11" PhotoSubFolders="false"/>)");
    openAnswer = path("c.kdp");
    click(projects->rbOpen());
    EXPECT_EQ(page(), "SelectPhoto");
    EXPECT_EQ(settings().Timeout(), 11);
    // PhotoSubFolders accepts a lower-case "false".
    EXPECT_FALSE(settings().PhotoSubFolders());
    // The list file's bytes are unchanged, because opening a project never adds it to the list.
    EXPECT_EQ(readFile(desktopXml()), listBefore);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(ProjectFilesTest, ProjectWithABadValue)
{
    // MusicSourceMode holds a name that is not a mode. The attributes are applied in order, so
    // PhotoSource before it is taken over while Timeout after it is not.
    writeFile(path("bad.kdp"),
              R"(<project PhotoSource="/from/file" MusicSourceMode="msmTape" Timeout="9"/>)");
    open();
    openAnswer = path("bad.kdp");
    click(frame<TKDProjectsWizardFrame>()->rbOpen());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("msmTape")) << errors[0].toStdString();
    // The values before the bad one stay; the wizard does not move on.
    EXPECT_EQ(settings().PhotoSource(), "/from/file");
    EXPECT_EQ(settings().Timeout(), 3);
    EXPECT_EQ(page(), "SelectProject");
}

TEST_F(ProjectFilesTest, SettingsFileThatIsNotXml)
{
    // Bytes that cannot be parsed: the list reads as empty, and the next save replaces it without
    // an error.
    writeFile(desktopXml(), "\x00garbage <projects <<< &&& \xff");
    open();
    EXPECT_TRUE(captions().isEmpty());
    click(frame<TKDProjectsWizardFrame>()->rbNew());
    next();
    next();
    saveAs(path("fresh"));
    EXPECT_EQ(listed(), QStringList{path("fresh.kdp")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(ProjectFilesTest, FurtherFormatsFromThePagesThroughAProjectFile)
{
    // A .png file counts only once further formats are ticked: the first drop finds nothing, and
    // the second finds one file and moves on to the music page.
    writeFile(path("pics/a.png"), "x");
    open();
    click(frame<TKDProjectsWizardFrame>()->rbNew());
    auto *photos = frame<TKDSelectPhotoWizardFrame>();
    ASSERT_TRUE(photos);
    EXPECT_FALSE(photos->cbMoreFormats()->isChecked());

    // A drop finds what the box shows.
    drop(photos, {path("pics/a.png")});
    EXPECT_EQ(messages, QStringList{"Can not find suitable files"});
    click(photos->cbMoreFormats());
    drop(photos, {path("pics/a.png")});
    EXPECT_TRUE(settings().PhotoMoreFormats());
    EXPECT_EQ(settings().PhotoFiles().Count(), 1);
    ASSERT_EQ(page(), "SelectMusic");

    auto *music = frame<TKDSelectMusicWizardFrame>();
    EXPECT_FALSE(music->cbMoreFormats()->isChecked());
    click(music->cbMoreFormats());
    EXPECT_TRUE(music->rbFolder()->isChecked()) << "the box does not pick a music source";
    next();
    EXPECT_TRUE(settings().MusicMoreFormats());
    ASSERT_EQ(page(), "Options");
    saveAnswer = path("formats");
    click(frame<TKDOptionsWizardFrame>()->bnSaveProject());
    const QByteArray saved = readFile(path("formats.kdp"));
    // Both flags are written after Timeout, as True or False.
    EXPECT_TRUE(saved.contains(R"(Timeout="3" PhotoMoreFormats="True" MusicMoreFormats="True")"))
        << saved.toStdString();

    // An older project without them reads as unticked; the saved one ticks both boxes again.
    writeFile(path("old.kdp"), R"(<project Timeout="4"/>)");
    // old.kdp has neither flag and reads as false; formats.kdp sets both boxes again.
    for (const auto &[file, ticked] :
         {std::pair{path("old.kdp"), false}, std::pair{path("formats.kdp"), true}}) {
        SCOPED_TRACE(file.toStdString());
        window->StepBox()->SetItemIndex(0);
        window->StepBoxChange();
        ASSERT_EQ(page(), "SelectProject");
        openAnswer = file;
        // The files left by the earlier drop are cleared, so each open starts from the same
        // settings.
        settings().PhotoFiles().Clear();
        click(frame<TKDProjectsWizardFrame>()->rbOpen());
        ASSERT_EQ(page(), "SelectPhoto");
        EXPECT_EQ(settings().PhotoMoreFormats(), ticked);
        EXPECT_EQ(settings().MusicMoreFormats(), ticked);
        EXPECT_EQ(frame<TKDSelectPhotoWizardFrame>()->cbMoreFormats()->isChecked(), ticked);
        next();
        EXPECT_EQ(frame<TKDSelectMusicWizardFrame>()->cbMoreFormats()->isChecked(), ticked);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(ProjectFilesTest, DialogsStartInTheNaturalFolder)
{
    // Projects: the folder of the newest saved project that exists, then the last one used.
    QDir().mkpath(path("Old"));
    // Gone/b.kdp comes later in the list but its folder does not exist, so the dialog starts in
    // Old.
    writeList({{"project", path("Old/a.kdp")}, {"project", path("Gone/b.kdp")}});
    startEnv();
    EXPECT_EQ(ProjectDialogFolder(env->Ini().get()), path("Old"));
    toOptions();
    saveAs(path("Shows/party"));
    // After a save, the folder used for that save is the one offered.
    EXPECT_EQ(ProjectDialogFolder(env->Ini().get()), path("Shows"));

    // Source pages: the folder typed, else Pictures or Music.
    QString start;
    // The folder browser is replaced so it records the folder it would start in and then cancels.
    AppDialogs().BrowseFolder = [&start](QWidget *, const QString &, const QString &s) {
        start = s;
        return QString();
    };
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    window->StepBox()->SetItemIndex(2);
    window->StepBoxChange();
    auto *photos = frame<TKDSelectPhotoWizardFrame>();
    ASSERT_NE(photos, nullptr);
    // A typed folder that exists is used; a missing folder, or text that is not a path such as the
    // drop summary, falls back to Pictures.
    for (const auto &[typed, expected] :
         {std::pair{path("Old"), path("Old")}, std::pair{path("nowhere"), pictures},
          std::pair{QString("3 files dropped"), pictures}}) {
        photos->edFolder()->setText(typed);
        emit photos->edFolder()->ButtonClick();
        EXPECT_EQ(start, expected) << typed.toStdString();
    }
}
