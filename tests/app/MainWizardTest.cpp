/*
 * Drives the wizard window through whole runs and checks everything those runs leave behind. That
 * covers the project and list files written, the show played, the program's end, the window's size
 * and flags, and the message bus. It also covers language switching, the saved language, and how
 * the window copes with a broken page definition, a missing settings class and exceptions thrown
 * in handlers. Each test opens the window through the fixture and acts on pages found with
 * frame<>(). It then reads the fixture's records of messages, errors, dialog titles, shows and
 * terminations.
 */
#include "AppFixture.h"

#include "app/AppSettings.h"

#include "platform/devices/VolumeWatcher.h"
#include "services/MessageBus.h"

#include <QMenu>
#include <QToolButton>

using namespace kalido;
using namespace kalido::test;

namespace {

class MainWizardTest : public AppFixture
{
};

// The writer ends every line with CR LF, so expected texts are written with plain \n and converted
// here; text that already holds CR LF would get a second CR.
QByteArray crlf(const QByteArray &lines)
{
    QByteArray out = lines;
    out.replace("\n", "\r\n");
    return out;
}

} // namespace

TEST_F(MainWizardTest, RoadOfOneSlideshow)
{
    makePhotos(path("Photos"), 3);
    makeTracks(path("Music"), 2);
    open();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Kalido");
    // Step names nest with a backslash, so Photos and Music sit under Sources.
    EXPECT_EQ(steps(), QStringList({"Project", "Sources", "Sources\\Photos", "Sources\\Music", "Options"}));
    ASSERT_EQ(page(), "SelectProject");

    // Choosing a new project moves straight on to the photo page, without pressing Next.
    click(frame<TKDProjectsWizardFrame>()->rbNew());
    ASSERT_EQ(page(), "SelectPhoto");
    typeInto(frame<TKDSelectPhotoWizardFrame>()->edFolder(), path("Photos"));
    next();
    ASSERT_EQ(page(), "SelectMusic");
    typeInto(frame<TKDSelectMusicWizardFrame>()->edFolder(), path("Music"));
    next();
    ASSERT_EQ(page(), "Options");
    typeInto(frame<TKDOptionsWizardFrame>()->edTimeout(), "7");
    // The fixture answers the save dialog with this name; .kdp is added because the name has no
    // extension.
    saveAnswer = path("Shows/holiday");
    click(frame<TKDOptionsWizardFrame>()->bnSaveProject());
    EXPECT_EQ(dialogTitles, QStringList{"Save SlideShow as..."});
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();

    // The exact bytes expected: attributes in this fixed order, the element indented two spaces,
    // paths as raw UTF-8, flags as True or False, Timeout as typed, and ProjectCount 0 because
    // nothing was listed before.
    const QByteArray project =
        crlf("<?xml version=\"1.0\"?>\n<!-- created by Tessel XML package -->\n"
             "  <project KeepFolderStructure=\"True\" CheckFileMode=\"cfmAsk\" "
             "DeleteOriginals=\"False\" JournalFileName=\"\" ProjectCount=\"0\" "
             "PhotoSource=\"" +
             path("Photos").toUtf8() + "\" PhotoSubFolders=\"True\" MusicSource=\"" + path("Music").toUtf8() +
             "\" MusicSubFolders=\"False\" MusicSourceMode=\"msmFolder\" "
             "Timeout=\"7\" PhotoMoreFormats=\"False\" MusicMoreFormats=\"False\" />\n");
    EXPECT_EQ(readFile(path("Shows/holiday.kdp")), project);
    // desktop.xml now lists just the one project that was saved.
    EXPECT_EQ(readFile(desktopXml()),
              crlf("<?xml version=\"1.0\"?>\n<!-- created by Tessel XML package -->\n  <projects>\n"
                   "    <project path=\"" +
                   path("Shows/holiday.kdp").toUtf8() + "\" />\n  </projects>\n"));

    // Starting plays the show: the window is hidden or already gone, the typed 7 seconds become a
    // display time of 7000 ms, and the program ends once.
    start();
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(photosShown, 3);
    EXPECT_TRUE(window.isNull() || window->LastShowShown());
    EXPECT_EQ(displayTimes.value(0), 7000);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    // The window is deleted later, so the deferred deletes must be delivered before the guarded
    // pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(MainWizardTest, StartWithoutPhotosReturnsToThePhotoPage)
{
    QDir().mkpath(path("Empty"));
    writeFile(path("Broken/bad.jpg"), "not a picture");
    // One folder holds no files and the other holds only a file that is not a picture; both count
    // as having no photos.
    for (const QString folder : {"Empty", "Broken"}) {
        SCOPED_TRACE(folder.toStdString());
        open();
        click(frame<TKDProjectsWizardFrame>()->rbNew());
        typeInto(frame<TKDSelectPhotoWizardFrame>()->edFolder(), path(folder));
        next();
        // The second Next passes the music page with its source left as it was.
        next();
        ASSERT_EQ(page(), "Options");
        start();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->LastShowShown());
        EXPECT_EQ(terminated, 0);
        // The show cannot start, so the wizard returns to the photo page instead of ending the
        // program.
        EXPECT_EQ(page(), "SelectPhoto");
        // The folder can be fixed: the page is in folder mode, not showing the scan's findings.
        auto *photos = frame<TKDSelectPhotoWizardFrame>();
        EXPECT_FALSE(photos->DroppedMode());
        EXPECT_EQ(photos->edFolder()->text(), path(folder));
        EXPECT_EQ(settings().PhotoFiles().Count(), 0);
        // The page says why it is back, in its own area; the note goes once the page is left.
        EXPECT_TRUE(photos->lblNote()->isVisible());
        EXPECT_EQ(photos->lblNote()->text(), QString("No photos were found in %1.").arg(path(folder)));
        EXPECT_TRUE(messages.isEmpty());
        // Back walks the steps before the photo page.
        back();
        EXPECT_EQ(page(), "SelectProject");
        EXPECT_FALSE(photos->lblNote()->isVisible());
        // Deleting the window lets the next round open a new one from the start.
        delete window.data();
    }
}

TEST_F(MainWizardTest, CancelEscapeAndCloseEndWithoutStoring)
{
    // Each way of leaving, from the photo page with a typed folder.
    const QList<std::function<void(TMainWizardForm &)>> ways = {
        [this](TMainWizardForm &w) { click(w.bnCancel()); },
        [](TMainWizardForm &w) { QTest::keyClick(&w, Qt::Key_Escape); },
        [](TMainWizardForm &w) { w.close(); },
    };
    for (int i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        // The count is reset on each round, so each way of leaving must end the program exactly
        // once.
        terminated = 0;
        open();
        click(frame<TKDProjectsWizardFrame>()->rbNew());
        const QString before = settings().PhotoSource();
        typeInto(frame<TKDSelectPhotoWizardFrame>()->edFolder(), path("elsewhere"));
        ways[i](*window);
        EXPECT_EQ(terminated, 1);
        ASSERT_FALSE(window.isNull());
        EXPECT_FALSE(window->isVisible());
        // The typed folder is not stored: PhotoSource keeps the value it had before typing.
        EXPECT_EQ(settings().PhotoSource(), before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(MainWizardTest, FixedSizeWithMinimiseButNoMaximise)
{
    open();
    // The window has the fixed client size and cannot be resized, because its minimum and maximum
    // sizes are equal.
    EXPECT_EQ(window->size(), QSize(TMainWizardForm::ClientWidth, TMainWizardForm::ClientHeight));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->bnLanguage()->toolTip(), "Language");
}

TEST_F(MainWizardTest, VolumeNewsReachTheBusAndTheMusicPage)
{
    open();
    QStringList topics;
    struct Recorder
    {
        QStringList *topics;
        // Records each topic, adding " with data" when a non-null value comes with it; both news
        // sent here carry none.
        void Note(IMessageBus &, const QString &topic, const QVariant &data)
        {
            *topics << topic + (data.isNull() ? "" : " with data");
        }
    } recorder{&topics};
    MessageBus()->Subscribe(QStringList{"device.arrival", "device.remove"},
                            TMessageEvent(&recorder, &Recorder::Note));
    // The watcher's two signals reach the bus under these topics, in the order they are emitted.
    emit window->VolumeWatcher()->VolumeArrived();
    emit window->VolumeWatcher()->VolumeRemoved();
    EXPECT_EQ(topics, QStringList({"device.arrival", "device.remove"}));
    MessageBus()->UnsubscribeAll(&recorder);

    // A disc arriving while the music page has its CD choice selected: back to the folder choice.
    drives = {{path("one.cue"), "Audio CD (one)"}};
    click(frame<TKDProjectsWizardFrame>()->rbNew());
    next();
    auto *music = frame<TKDSelectMusicWizardFrame>();
    ASSERT_TRUE(music);
    ASSERT_TRUE(music->rbCD()->isEnabled());
    click(music->rbCD());
    drives << cd::CdDrive{path("two.cue"), "Audio CD (two)"};
    // A disc arriving resets the choice to the folder, refills the drive box with both drives and
    // selects the first.
    emit window->VolumeWatcher()->VolumeArrived();
    EXPECT_TRUE(music->rbFolder()->isChecked());
    EXPECT_EQ(music->cbDrive()->count(), 2);
    EXPECT_EQ(music->cbDrive()->currentIndex(), 0);
    drives.clear();
    // With no drives left, both the CD choice and the drive box are disabled.
    emit window->VolumeWatcher()->VolumeRemoved();
    EXPECT_FALSE(music->rbCD()->isEnabled());
    EXPECT_FALSE(music->cbDrive()->isEnabled());

    // The page's subscription ends with the page.
    delete window.data();
    // This send happens after the window and its pages are gone, to check that the deleted page
    // left nothing on the bus.
    MessageBus()->Send(QStringLiteral("device.arrival"), QVariant::fromValue(nullptr));
}

TEST_F(MainWizardTest, SwitchingTheLanguageRetranslatesEverything)
{
    ASSERT_TRUE(LanguageList().Codes().contains("de")) << LanguageList().Codes().join(",").toStdString();
    ASSERT_TRUE(LanguageList().Codes().contains("fr"));
    UseLanguage("en");
    open();
    click(frame<TKDProjectsWizardFrame>()->rbNew());
    next();
    next();
    ASSERT_EQ(page(), "Options");
    // Lists the codes of the checked entries in the language menu; every check below expects
    // exactly one.
    auto ticked = [this] {
        QStringList names;
        for (QAction *a : window->LanguageMenu()->actions())
            if (a->isChecked())
                names << LanguageList().Code(a->data().toInt());
        return names;
    };
    EXPECT_EQ(ticked(), QStringList{"en"});

    // Menu entries follow the order of LanguageList().Codes(), so a code's index in that list
    // picks its action.
    const int de = LanguageList().Codes().indexOf("de");
    window->LanguageMenu()->actions().at(de)->trigger();
    EXPECT_EQ(GetCurrentLanguage(), "de");
    EXPECT_EQ(ticked(), QStringList{"de"});
    EXPECT_EQ(window->bnNext()->text(), "&Weiter >>");
    EXPECT_EQ(frame<TKDOptionsWizardFrame>()->bnSaveProject()->text(), "Projekt speichern unter...");
    EXPECT_EQ(steps(), QStringList({"Projekt", "Quellen", "Quellen\\Fotos", "Quellen\\Musik", "Optionen"}));
    // A page made earlier is translated as well; the caption from the definition is not.
    window->StepBox()->SetItemIndex(2);
    window->StepBoxChange();
    EXPECT_EQ(frame<TKDSelectPhotoWizardFrame>()->cbSubFolders()->text(), "Unterordner einbeziehen");
    EXPECT_EQ(window->windowTitle(), "Kalido");

    // Choosing the language in use again changes nothing; French then English work the same way.
    window->LanguageMenu()->actions().at(LanguageList().Codes().indexOf("de"))->trigger();
    EXPECT_EQ(ticked(), QStringList{"de"});
    window->LanguageMenu()->actions().at(LanguageList().Codes().indexOf("fr"))->trigger();
    EXPECT_EQ(window->bnNext()->text(), "&Suivant >");
    EXPECT_EQ(frame<TKDSelectPhotoWizardFrame>()->lblFolder()->text(), "Choisir le dossier :");
    // SwitchLanguage has the same effect as choosing the entry from the menu.
    window->SwitchLanguage("en");
    EXPECT_EQ(window->bnNext()->text(), "&Next >>");
    EXPECT_EQ(ticked(), QStringList{"en"});
}

TEST_F(MainWizardTest, TheLanguageChoiceIsUsedAtTheNextStart)
{
    UseLanguage("en");
    open();
    // Switching writes the choice to desktop.xml at once, as a language element.
    window->SwitchLanguage("fr");
    EXPECT_TRUE(readFile(desktopXml()).contains("<language code=\"fr\" />"))
        << readFile(desktopXml()).toStdString();
    delete window.data();
    // Resetting the environment and starting it again stands for the next run of the program
    // reading the same files.
    env.reset();

    // The next start: the environment asks for English, the saved choice wins.
    UseLanguage("en");
    startEnv();
    EXPECT_TRUE(UseSavedLanguage(*env->Ini()));
    EXPECT_EQ(GetCurrentLanguage(), "fr");
    open();
    EXPECT_EQ(window->bnNext()->text(), "&Suivant >");
    delete window.data();
    env.reset();

    // A choice whose catalogue has gone leaves the environment's language.
    UseLanguage("en");
    // The saved code has no catalogue, so UseSavedLanguage returns false and the environment's
    // English stays in use.
    writeFile(desktopXml(), "<language code=\"xx\"/>");
    startEnv();
    EXPECT_FALSE(UseSavedLanguage(*env->Ini()));
    EXPECT_EQ(GetCurrentLanguage(), "en");
}

TEST_F(MainWizardTest, DefinitionThatIsNotXml)
{
    // Text that is not XML, and an empty file: each gives the single error "Pages not defined" and
    // a window with no page, which can still be cancelled.
    for (const QByteArray &text : {QByteArray("this is \x01 not <xml"), QByteArray()}) {
        writeFile(path("bad/Kalido.xml"), text);
        env.reset();
        errors.clear();
        open(path("bad/Kalido.xml"));
        EXPECT_EQ(errors, QStringList{"Pages not defined"});
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->CurrentFrame(), nullptr);
        click(window->bnCancel());
        EXPECT_EQ(terminated, 1);
        delete window.data();
        terminated = 0;
    }
}

TEST_F(MainWizardTest, MissingSettingsClassIsReportedAndTheWindowStillOpens)
{
    // The settings class is unregistered only for this open() and registered again straight after
    // it, so other tests still have it.
    DoneCustomProperties();
    open();
    RegisterKDProperties();
    EXPECT_EQ(errors, QStringList{"Properties Class does not assigned"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->SettingsObject(), nullptr);
    EXPECT_EQ(window->CurrentFrame(), nullptr);
}

TEST_F(MainWizardTest, ErrorsOutOfEventHandlersAreShownAndTheProgramGoesOn)
{
    // DeliverGuarded catches both the program's Exception and standard exceptions, reports their
    // text as errors and returns false; a handler that returns normally gives its own result back.
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw Exception("Out of paper"); }));
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::runtime_error("plain"); }));
    EXPECT_TRUE(DeliverGuarded([] { return true; }));
    EXPECT_EQ(errors, QStringList({"Out of paper", "plain"}));
}
