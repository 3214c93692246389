#include "app/Startup.h"

#include "app/AppSettings.h"
#include "app/CommandLine.h"
#include "app/KDOptionsFrame.h"
#include "app/KDProjectsFrame.h"
#include "app/KDSelectFrames.h"
#include "app/MainWizardForm.h"
#include "player/MusicPlayer.h"
#include "project/CustomProperties.h"
#include "project/KDProperties.h"
#include "shell/Languages.h"
#include "shell/ProjectData.h"
#include "util/AppPaths.h"
#include "wizard/ErrorBox.h"
#include "wizard/PropertyManager.h"
#include "wizard/WizardManager.h"

#include <QIcon>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace kalido {

TKalidoApplication::TKalidoApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool DeliverGuarded(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &e) {
        ShowErrorMessage(ErrorMessage(e));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("Unknown error"));
    }
    return false;
}

bool TKalidoApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

void RegisterKalidoPages()
{
    RegisterPage<TKDSelectPhotoWizardFrame>(QStringLiteral("SelectPhoto"));
    RegisterPage<TKDSelectMusicWizardFrame>(QStringLiteral("SelectMusic"));
    RegisterPage<TKDOptionsWizardFrame>(QStringLiteral("Options"));
    RegisterPage<TKDProjectsWizardFrame>(QStringLiteral("SelectProject"));
}

void StartModules()
{
    CreatePropertyManager();
    // The translation engine picks the language the environment asks for.
    GetCurrentLanguage();
    CreateWizardManager();
    InitPaths();
    RegisterKDProperties();
    CreateLanguagesEx();
    RegisterKalidoPages();
    TMusicPlayer::Install();
}

void StopModules()
{
    FreeLanguages();
    DoneCustomProperties();
    FreeProjectData();
    ClearPaths();
    FreeWizardManager();
    FreePropertyManager();
}

namespace {

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kalido"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KALIDO_VERSION));
}

void printTo(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// A command line that asks for something other than the wizard: the help or the version on
// standard output, an error on standard error. Returns the exit status.
int answerInText(const TCommandLine &command)
{
    switch (command.Action) {
    case TCommandLine::TAction::Help:
    case TCommandLine::TAction::Version:
        printTo(stdout, command.Text);
        return 0;
    case TCommandLine::TAction::Error:
        printTo(stderr, QStringLiteral("kalido: %1\n").arg(command.Text));
        return 2;
    case TCommandLine::TAction::Wizard:
        break;
    }
    return 0;
}

int runWindow(TKalidoApplication &app, const TCommandLine &command)
{
    try {
        // The module's shutdown (FreeProjectData) is the environment's one owner.
        new TProjectData();
    } catch (const std::exception &e) {
        ShowErrorMessage(ErrorMessage(e));
        return 1;
    }
    if (TProjectData *data = ProjectData(); data && data->Ini())
        UseSavedLanguage(*data->Ini());

    QPointer<TMainWizardForm> window = new TMainWizardForm;
    QObject::connect(window, &TMainWizardForm::Terminated, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!command.ProjectFile.isEmpty()) {
        const QString file = command.ProjectFile;
        if (command.Start) {
            // The wizard stays out of sight while the show runs.
            window->hide();
            QTimer::singleShot(0, window, [window, file] { window->StartProjectFile(file); });
        } else {
            QTimer::singleShot(0, window, [window, file] { window->OpenProjectFile(file); });
        }
    }
    const int rc = app.exec();
    delete window.data();
    return rc;
}

} // namespace

int RunKalido(int argc, char **argv)
{
    StartModules();
    int rc = 0;
    if (WantsTextOnly(DecodeArguments(argc, argv))) {
        // Help and version need no display. ("--start --help" names a project called "--help":
        // that one goes on to the window.)
        QCoreApplication app(argc, argv);
        nameApplication();
        TParserTranslator parserTexts;
        QCoreApplication::installTranslator(&parserTexts);
        const TCommandLine command = ParseCommandLine(DecodeArguments(argc, argv));
        if (command.Action != TCommandLine::TAction::Wizard) {
            rc = answerInText(command);
            StopModules();
            return rc;
        }
    }
    {
        // The toolkit takes its own options (-platform, -style...) out of argv here.
        TKalidoApplication app(argc, argv);
        nameApplication();
        // Windows' error mode has no counterpart here: a drive without a disc shows nothing anyway.
        QApplication::setApplicationDisplayName(QStringLiteral("Kalido"));
        QApplication::setDesktopFileName(QStringLiteral("org.orvane.Kalido"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/kalido.png")));
        QApplication::setQuitOnLastWindowClosed(false);
        TParserTranslator parserTexts;
        QCoreApplication::installTranslator(&parserTexts);

        const TCommandLine command = ParseCommandLine(DecodeArguments(argc, argv));
        if (command.Action != TCommandLine::TAction::Wizard)
            rc = answerInText(command);
        else
            rc = runWindow(app, command);
        // The environment's module destroys it before the application object goes.
        FreeProjectData();
        StopModules();
    }
    return rc;
}

} // namespace kalido
