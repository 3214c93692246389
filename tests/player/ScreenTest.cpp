#include "TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the probe and returns where its show went.
QString runProbe(const QStringList &command, const QStringList &environment)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    probe.setProcessEnvironment(env);
    probe.start(command.first(), command.mid(1));
    if (!probe.waitForFinished(60000))
        probe.kill();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace

// The show covers the screen holding the wizard's centre: two monitors side by side on one
// desktop, and two screens of an X server.
TEST(PreviewScreen, ShowCoversTheWizardsScreen)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("photo.jpg");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(picture));
    const QString config = dir.filePath("screens.json");
    kalido::test::writeFile(config, R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "dpr": 1},
        {"name": "right", "x": 1280, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}]})");
    const QString probe = QStringLiteral(KALIDO_SCREEN_PROBE);

    struct Case
    {
        const char *name;
        QStringList args;
        const char *want;
    } cases[] = {
        {"on the right monitor", {"1"}, "right 1280,0 1024x768"},
        {"on the left monitor", {"0"}, "left 0,0 1280x800"},
        {"across both, centre on the right", {"0", "1300", "400"}, "right 1280,0 1024x768"},
        {"across both, centre on the left", {"1", "1200", "400"}, "left 0,0 1280x800"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runProbe(QStringList{probe, picture} + c.args,
                           {"QT_QPA_PLATFORM=offscreen:configfile=" + config}),
                  c.want);
    }

    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    // An X server with two screens: the show goes to the second, where the wizard is.
    const QString shown = runProbe({QStringLiteral("xvfb-run"), QStringLiteral("-a"), QStringLiteral("-s"),
                                    QStringLiteral("-screen 0 1280x800x24 -screen 1 1024x768x24"), probe,
                                    picture, QStringLiteral("1")},
                                   // No session bus: Qt's xcb platform would connect to one for
                                   // the desktop's settings, and libdbus keeps a read buffer at exit
                                   // that the leak checker reports.
                                   {"QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=disabled:"});
    EXPECT_TRUE(shown.endsWith(QLatin1String(" 0,0 1024x768"))) << shown.toStdString();
}
