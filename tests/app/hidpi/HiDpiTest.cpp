// The main window on a screen of device-pixel ratio 2 (QT_SCALE_FACTOR=2): the step list, the
// page background and the header pictures are drawn at the screen's resolution, not upscaled.
#include "../AppFixture.h"

using namespace kalido;
using namespace kalido::test;

namespace {

class HiDpiTest : public AppFixture
{
};

// Whether every 2 x 2 block of Rect (in pixels, aligned to even coordinates) holds one colour:
// what a picture drawn at ratio 1 and scaled up looks like.
bool pixelDoubled(const QImage &image, const QRect &rect)
{
    for (int y = rect.top() & ~1; y + 1 <= rect.bottom(); y += 2)
        for (int x = rect.left() & ~1; x + 1 <= rect.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p)
                return false;
        }
    return true;
}

QRect inPixels(const QWidget *widget, const QWidget *window, qreal ratio)
{
    const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return QRect((QPointF(r.topLeft()) * ratio).toPoint(), (QSizeF(r.size()) * ratio).toSize());
}

} // namespace

TEST_F(HiDpiTest, NothingIsPixelDoubled)
{
    open();
    ASSERT_EQ(window->devicePixelRatioF(), 2.0) << "run with QT_SCALE_FACTOR=2";
    click(frame<TKDProjectsWizardFrame>()->rbNew());
    ASSERT_EQ(page(), "SelectPhoto");
    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    ASSERT_EQ(shot.width(), 2 * window->width());

    // The step list: its texts and arrows.
    EXPECT_FALSE(pixelDoubled(shot, inPixels(window->StepBox(), window, 2)));
    EXPECT_EQ(window->StepBox()->BackBuffer().devicePixelRatio(), 2.0);

    // The page background, a vertical gradient, in a column of the page without controls: at
    // ratio 2 some row pairs differ.
    const QRect page = inPixels(window->CurrentFrame(), window, 2);
    const QRect column(page.right() - 5, page.top() + 130, 4, page.height() - 140);
    EXPECT_FALSE(pixelDoubled(shot, column));

    // The header picture comes in its 96 x 96 form.
    const QPixmap picture = window->CurrentFrame()->Image()->pixmap();
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    EXPECT_EQ(picture.size(), QSize(96, 96));
}
