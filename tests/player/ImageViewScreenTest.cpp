// What the picture view puts on the screen, at the screen's own pixels. This file also runs
// as player_hidpi_tests with QT_SCALE_FACTOR=2, where a logical pixel is two by two.
#include "platform/image/ImageReader.h"
#include "player/ImageView.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalido;

namespace {

// Single-pixel detail that any resampling of the picture would smear.
QImage checkerboard(QSize size, QRgb a, QRgb b)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = (x + y) % 2 ? a : qRgb(qRed(b), (y * 255) / size.height(), qBlue(b));
    }
    return img;
}

// The view painted as it paints on the screen, at the device pixels of the screen.
QImage onScreen(TImageView &view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The photo is read at the screen's pixel size and shown pixel for pixel, and a running
// transition paints its frames at that size too (straight into the window's backing store).
TEST(ImageViewScreen, PhotosAndTransitionsFillThePhysicalPixels)
{
    TImageView view;
    view.resize(160, 90);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const qreal ratio = view.devicePixelRatioF();
    const QSize pixels = (QSizeF(view.size()) * ratio).toSize();
    SCOPED_TRACE("device-pixel ratio " + std::to_string(ratio));

    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    ASSERT_TRUE(checkerboard(pixels, qRgb(250, 250, 250), qRgb(10, 0, 200)).save(first));
    ASSERT_TRUE(checkerboard(pixels, qRgb(0, 0, 0), qRgb(200, 0, 10)).save(second));
    const QImage firstShown = TImageReader::LoadFitted(first, pixels).image;
    ASSERT_EQ(firstShown.size(), pixels);

    QSignalSpy loaded(&view, &TPhotoView::LoadFinished);
    view.CaptureStartFrame();
    view.LoadFirstPicture({first});
    ASSERT_TRUE(loaded.wait(10000));
    view.RunTransition(1, 0);
    QImage screen = onScreen(view);
    ASSERT_EQ(screen.size(), pixels);
    EXPECT_EQ(screen, firstShown);

    // An hour-long cross-fade is still at its first picture when it has just started.
    view.CaptureStartFrame();
    view.LoadFirstPicture({second});
    ASSERT_TRUE(loaded.wait(10000));
    view.RunTransition(1, 3600 * 1000);
    ASSERT_TRUE(view.TransitionRunning());
    screen = onScreen(view);
    EXPECT_EQ(screen, firstShown);
}
