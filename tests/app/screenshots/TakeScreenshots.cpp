// Takes the screenshots in docs/screenshots: every page of the wizard in English, German and
// French, the language menu, and the photo page after Start! found no photos. Run through
// scripts/screenshots.sh, which builds it and runs it on Qt's offscreen platform.
#include "app/KDOptionsFrame.h"
#include "app/KDProjectsFrame.h"
#include "app/KDSelectFrames.h"
#include "app/MainWizardForm.h"
#include "app/Startup.h"
#include "player/MusicPlayer.h"
#include "player/PreviewForm.h"
#include "project/KDProperties.h"
#include "shell/Languages.h"
#include "shell/ProjectData.h"
#include "store/ProjectList.h"
#include "wizard/Controls.h"
#include "wizard/ErrorBox.h"
#include "wizard/PropertyManager.h"
#include "wizard/WizardManager.h"
#include "xml/XmlNode.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

using namespace kalido;

namespace {

QString outDir;
QTemporaryDir *home = nullptr;

void save(const QImage &image, const QString &name)
{
    const QString file = outDir + u'/' + name + QStringLiteral(".png");
    if (!image.save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// A window with the same saved projects each time, so that the projects page shows a list.
TMainWizardForm *openWindow(const QString &language)
{
    UseLanguage(language);
    auto *window = new TMainWizardForm;
    window->show();
    QCoreApplication::processEvents();
    return window;
}

QString pageOf(TMainWizardForm *window)
{
    return window->CurrentFrame() ? window->CurrentFrame()->PageElement()->Attribute("class") : QString();
}

void takeAll()
{
    // A folder that does not exist holds no photos either.
    const QString pictures = QStringLiteral("/home/alex/Pictures/Holidays 2026");
    if (TProjectData *env = ProjectData()) {
        for (const char *name : {"Holidays 2026", "Grandma's 80th", "Garden through the year"})
            RememberProject(*env->Ini(), QStringLiteral("/home/alex/Shows/%1.kdp").arg(QLatin1String(name)));
    }
    TKDSelectMusicWizardFrame::SetDriveLister(
        [] { return QList<cd::CdDrive>{{QStringLiteral("/dev/sr0"), QStringLiteral("Audio CD (sr0)")}}; });

    const char *pages[] = {"projects", "photos", "music", "options"};
    for (const QString language : {"en", "de", "fr"}) {
        TMainWizardForm *window = openWindow(language);
        const QString suffix = language == QLatin1String("en") ? QString() : u'-' + language;
        for (int i = 0; i < 4; ++i) {
            save(window->grab().toImage(), QString::fromLatin1(pages[i]) + suffix);
            if (i < 3)
                window->bnNextClick();
            QCoreApplication::processEvents();
        }
        delete window;
    }

    // The language menu, open over the window.
    {
        TMainWizardForm *window = openWindow(QStringLiteral("en"));
        QMenu *menu = window->LanguageMenu();
        const QPoint at = window->bnLanguage()->mapTo(window, QPoint(0, 0));
        menu->popup(window->mapToGlobal(QPoint(at.x(), at.y() - menu->sizeHint().height())));
        QCoreApplication::processEvents();
        QImage shot = window->grab().toImage();
        QPainter painter(&shot);
        painter.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
        painter.end();
        menu->hide();
        save(shot, QStringLiteral("language"));
        delete window;
    }

    // Start! on a folder without photos: the photo page says so.
    for (const QString language : {"en", "de"}) {
        TMainWizardForm *window = openWindow(language);
        window->bnNextClick();
        auto *photos = dynamic_cast<TKDSelectPhotoWizardFrame *>(window->CurrentFrame());
        if (photos)
            photos->edFolder()->setText(pictures);
        window->bnNextClick();
        window->bnNextClick();
        window->bnFinishClick();
        QCoreApplication::processEvents();
        if (pageOf(window) != QLatin1String("SelectPhoto"))
            std::fprintf(stderr, "the wizard did not come back to the photo page\n");
        save(window->grab().toImage(),
             QStringLiteral("photos-none") + (language == QLatin1String("en") ? QString() : u'-' + language));
        delete window;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    // A home of its own: the user's settings, pictures and music are never touched.
    QTemporaryDir tmp;
    home = &tmp;
    qputenv("HOME", QFile::encodeName(tmp.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral(".local/share"))));
    // Folders as a user's look; they are only shown, never created or written.
    const QByteArray userHome = "/home/alex";
    QDir().mkpath(tmp.filePath(QStringLiteral(".config")));
    QFile dirs(tmp.filePath(QStringLiteral(".config/user-dirs.dirs")));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_PICTURES_DIR=\"" + userHome + "/Pictures\"\nXDG_MUSIC_DIR=\"" + userHome + "/Music\"\n");
    dirs.close();

    StartModules();
    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Kalido"));
        SetErrorHandler([&rc](const QString &message) {
            std::fprintf(stderr, "error: %s\n", qPrintable(message));
            rc = 1;
        });
        TPreviewForm::SetMusicFactory([](TPreviewForm &) -> std::unique_ptr<TPreviewMusic> {
            audio::AudioPlayer::Options o;
            o.sink = "fakesink sync=true";
            return std::make_unique<TMusicPlayer>(o);
        });
        // The program's own definition (embedded) and a settings folder in the temporary home.
        TProjectDataSources sources;
        sources.definitionFile = tmp.filePath(QStringLiteral("XML/Kalido.xml"));
        sources.userDir = tmp.filePath(QStringLiteral(".config/Orvane/Kalido/"));
        new TProjectData(sources);
        takeAll();
        TPreviewForm::SetMusicFactory({});
        FreeProjectData();
    }
    StopModules();
    return rc;
}
