#include "player/ImageView.h"

#include "files/FileList.h"
#include "player/PreviewForm.h"
#include "project/KDProperties.h"

#include "TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kalido;

namespace {

class ImageViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writePicture("red.jpg", QSize(200, 100), Qt::red);
        writePicture("blue.jpg", QSize(100, 200), Qt::blue);
        kalido::test::writeFile(path("text.jpg"), "not a picture");
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    void writePicture(const char *name, QSize size, Qt::GlobalColor color)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(path(name), "JPEG", 95));
    }
    QTemporaryDir dir;
};

bool near(QRgb c, QColor want)
{
    return std::abs(qRed(c) - want.red()) < 40 && std::abs(qBlue(c) - want.blue()) < 40;
}

} // namespace

// Real pictures through the real surface: the first readable entry is taken, fitted into the
// view on black, and a transition ends on it.
TEST_F(ImageViewTest, LoadsFitsAndRunsTransitions)
{
    TImageView view;
    view.resize(320, 240);
    QSignalSpy loaded(&view, &TPhotoView::LoadFinished);

    view.CaptureStartFrame();
    view.LoadFirstPicture({path("text.jpg"), path("missing.jpg"), path("red.jpg"), path("blue.jpg")});
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.takeFirst().at(0).toInt(), 2);
    view.RunTransition(1, 0);
    QImage frame = view.CurrentFrame();
    ASSERT_EQ(frame.size(), QSize(320, 240));
    EXPECT_TRUE(near(frame.pixel(160, 120), Qt::red)); // 200x100 enlarged to 320x160
    EXPECT_EQ(frame.pixel(160, 10), qRgb(0, 0, 0));    // black above and below

    view.CaptureStartFrame();
    view.LoadFirstPicture({path("blue.jpg")});
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.takeFirst().at(0).toInt(), 0);
    view.RunTransition(5, 200);
    EXPECT_TRUE(view.TransitionRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.TransitionRunning(); }, 10000));
    frame = view.CurrentFrame();
    EXPECT_TRUE(near(frame.pixel(160, 120), Qt::blue)); // 100x200 fitted to 120x240
    EXPECT_EQ(frame.pixel(10, 120), qRgb(0, 0, 0));

    view.LoadFirstPicture({path("text.jpg")});
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(loaded.takeFirst().at(0).toInt(), -1);
}

// Runs the show and calls action once, from inside it, when the window is up.
void whenShowing(TPreviewForm &form, TKDProperties &settings, std::function<void()> action)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (form.isVisible() && form.isActiveWindow()) {
            poll.stop();
            action();
        }
    });
    poll.start(1);
    form.Run(&settings);
}

QRgb centre(const QImage &frame)
{
    return frame.pixel(frame.width() / 2, frame.height() / 2);
}

// A whole show on the real surface: the photo after the one on screen is prepared while it is
// shown (text.jpg passed over), and the window closes by itself after the last.
TEST_F(ImageViewTest, ShowOfRealPictures)
{
    TKDProperties settings;
    settings.SetMusicSource(QString());
    for (const char *name : {"red.jpg", "text.jpg", "blue.jpg"})
        settings.PhotoFiles().Add(path(name));
    TPreviewForm form;
    auto *view = qobject_cast<TImageView *>(form.View());
    ASSERT_NE(view, nullptr);
    QList<int> answers;
    QObject::connect(view, &TPhotoView::LoadFinished, [&](int index) { answers << index; });
    whenShowing(form, settings, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000)); // blue prepared
        EXPECT_TRUE(near(centre(view->CurrentFrame()), Qt::red) || view->TransitionRunning());
        form.tmrImageTimer();
        form.tmrImageTimer(); // nothing left: closes
    });
    EXPECT_TRUE(form.Shown());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(answers, (QList<int>{0, 1})); // red first; then text.jpg passed over for blue
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->TransitionRunning(); }, 10000));
    EXPECT_TRUE(near(centre(view->CurrentFrame()), Qt::blue));
}

// Keys on a real window while transitions run; a prepared photo deleted before it is due is
// still shown (it was read), and one deleted before ← brings it back is passed over.
TEST_F(ImageViewTest, KeysDuringTransitionsAndDeletedPhotos)
{
    writePicture("green.jpg", QSize(120, 90), Qt::green);
    TKDProperties settings;
    settings.SetMusicSource(QString());
    for (const char *name : {"red.jpg", "text.jpg", "blue.jpg", "green.jpg"})
        settings.PhotoFiles().Add(path(name));
    TPreviewForm form;
    auto *view = qobject_cast<TImageView *>(form.View());
    int loads = 0;
    QObject::connect(view, &TPhotoView::LoadFinished, [&] { ++loads; });
    QList<int> onScreen;
    whenShowing(form, settings, [&] {
        onScreen << form.CurrentIndex();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loads == 2; }, 10000)); // blue prepared
        ASSERT_TRUE(QFile::remove(path("blue.jpg")));
        QTest::keyClick(&form, Qt::Key_Right);
        onScreen << form.CurrentIndex();
        EXPECT_TRUE(view->TransitionRunning());
        // → again, at once, while blue enters and green is still being read.
        QTest::keyClick(&form, Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CurrentIndex() == 3; }, 10000));
        onScreen << form.CurrentIndex();
        // ← during green's transition: blue is gone, so red comes back.
        QTest::keyClick(&form, Qt::Key_Left);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CurrentIndex() == 0; }, 10000));
        onScreen << form.CurrentIndex();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->TransitionRunning(); }, 10000));
        EXPECT_TRUE(near(centre(view->CurrentFrame()), Qt::red));
        // Onward from red: text.jpg and the deleted blue.jpg are passed over.
        QTest::keyClick(&form, Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CurrentIndex() == 3; }, 10000));
        onScreen << form.CurrentIndex();
        QTest::keyClick(&form, Qt::Key_Right); // after the last: the show ends
    });
    EXPECT_EQ(onScreen, (QList<int>{0, 2, 3, 0, 3}));
    EXPECT_FALSE(form.isVisible());
}
