// Runs a one-photo show on the screen of a stand-in wizard window and prints where the show's
// window went: "<screen name> <x>,<y> <w>x<h>". Started by the screen tests on a platform with
// two screens.
//   player_screen_probe <picture> <screen index of the wizard> [<x> <y> of the wizard's centre]
#include "files/FileList.h"
#include "player/PreviewForm.h"
#include "project/KDProperties.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>

using namespace kalido;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int index = args[2].toInt();
    if (index < 0 || index >= screens.size())
        return 3;

    QWidget wizard;
    wizard.setScreen(screens[index]);
    wizard.resize(492, 331);
    QPoint centre = screens[index]->geometry().center();
    if (args.size() >= 5)
        centre = QPoint(args[3].toInt(), args[4].toInt());
    wizard.move(centre - QPoint(246, 165));
    wizard.show();

    TKDProperties settings;
    settings.SetMusicSource(QString());
    settings.PhotoFiles().Add(args[1]);
    TPreviewForm form;
    form.SetTargetScreen(TPreviewForm::ScreenOf(&wizard));
    QString where = QStringLiteral("not shown");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (form.isVisible() && form.windowHandle() && form.windowHandle()->isExposed()) {
            const QRect g = form.geometry();
            where = QStringLiteral("%1 %2,%3 %4x%5")
                        .arg(form.windowHandle()->screen()->name())
                        .arg(g.x())
                        .arg(g.y())
                        .arg(g.width())
                        .arg(g.height());
            form.miViewCloseClick();
        }
    });
    poll.start(10);
    QTimer::singleShot(20000, &form, &TPreviewForm::miViewCloseClick);
    form.Run(&settings);
    std::printf("%s\n", qPrintable(where));
    return 0;
}
