#include "player/PreviewForm.h"

#include "files/FileList.h"
#include "player/PhotoView.h"
#include "project/KDProperties.h"

#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>

using namespace kalido;

namespace {

// A picture surface that knows by name which files are pictures and answers loads at once (or
// when the test says so, to act while a load is under way).
class FakeView : public TPhotoView
{
public:
    QSet<QString> pictures; // file names that load
    QStringList shown;      // full paths put on screen, in order
    QString prepared;       // the picture loaded and waiting for its transition
    QList<int> effects;
    QList<QStringList> requests;
    int captures = 0;
    bool holdLoads = false;
    bool pending = false;

    void CaptureStartFrame() override { ++captures; }
    void LoadFirstPicture(const QStringList &paths) override
    {
        requests << paths;
        prepared.clear();
        pending = true;
        if (!holdLoads)
            answer();
    }
    void RunTransition(int effect, int) override
    {
        effects << effect;
        shown << prepared;
        prepared.clear();
    }

    void answer()
    {
        if (!pending)
            return;
        pending = false;
        const QStringList paths = requests.last();
        for (int i = 0; i < paths.size(); ++i) {
            if (pictures.contains(QFileInfo(paths[i]).fileName())) {
                prepared = paths[i];
                emit LoadFinished(i);
                return;
            }
        }
        emit LoadFinished(-1);
    }
};

struct FakeMusic : TPreviewMusic
{
    QStringList *log;
    explicit FakeMusic(QStringList *l) : log(l) {}
    void Start(TFileList &tracks) override { *log << QStringLiteral("start %1").arg(tracks.Count()); }
    void WindowClosed(bool shown) override { *log << QStringLiteral("closed %1").arg(shown); }
};

class PreviewFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.SetPhotoSource(dir.filePath(QStringLiteral("nothing-here")));
        settings.SetMusicSource(QString());
        TPreviewForm::SetMusicFactory(
            [this](TPreviewForm &) { return std::make_unique<FakeMusic>(&musicLog); });
    }
    void TearDown() override { TPreviewForm::SetMusicFactory({}); }

    // A form on a fake view; effects are numbered 1, 2, 3 … so runs are predictable.
    std::unique_ptr<TPreviewForm> makeForm(std::initializer_list<const char *> pictures)
    {
        auto fake = std::make_unique<FakeView>();
        for (const char *p : pictures)
            fake->pictures.insert(QString::fromUtf8(p));
        view = fake.get();
        auto form = std::make_unique<TPreviewForm>(std::move(fake));
        form->SetEffectChooser([n = 0]() mutable { return ++n; });
        return form;
    }

    void addPhotos(std::initializer_list<const char *> names)
    {
        for (const char *n : names)
            settings.PhotoFiles().Add(dir.filePath(QString::fromUtf8(n)));
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (const QString &p : view->shown)
            names << QFileInfo(p).fileName();
        return names;
    }

    // The show's window is up and takes keys.
    static bool showing(const TPreviewForm &form) { return form.isVisible() && form.isActiveWindow(); }

    // Runs the show and calls each action once, from inside it, in turn as soon as its ready()
    // holds.
    struct Phase
    {
        std::function<bool()> ready;
        std::function<void()> action;
    };
    static void runPhases(TPreviewForm &form, TKDProperties &settings, std::vector<Phase> phases)
    {
        QTimer poll;
        size_t next = 0;
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (next < phases.size() && phases[next].ready()) {
                poll.stop(); // an action may run an event loop of its own
                phases[next++].action();
                if (next < phases.size())
                    poll.start(1);
            }
        });
        poll.start(1);
        form.Run(&settings);
    }
    static void runAndAct(TPreviewForm &form, TKDProperties &settings, std::function<bool()> ready,
                          std::function<void()> action)
    {
        runPhases(form, settings, {{std::move(ready), std::move(action)}});
    }

    QTemporaryDir dir;
    TKDProperties settings;
    FakeView *view = nullptr;
    QStringList musicLog;
};

} // namespace

// The timer is fired by hand: each tick shows the next readable photo; an unreadable entry
// and a folder entry are passed over within the same tick; the tick after the last closes.
TEST_F(PreviewFormTest, ShowsReadablePhotosInOrderAndClosesAfterTheLast)
{
    addPhotos({"1.jpg", "2.jpg", "sub/", "3.jpg", "4.jpg"});
    auto form = makeForm({"1.jpg", "2.jpg", "4.jpg"});
    settings.SetTimeout(3);
    QList<QStringList> afterTick;
    bool timerOnWhileShowing = true;
    QTimer::singleShot(0, form.get(), [&] {
        EXPECT_TRUE(form->isVisible());
        for (int tick = 0; tick < 3; ++tick) {
            afterTick << shownNames();
            timerOnWhileShowing &= form->ImageTimer()->isActive();
            form->tmrImageTimer();
        }
    });
    form->Run(&settings);

    EXPECT_EQ(afterTick, (QList<QStringList>{{"1.jpg"}, {"1.jpg", "2.jpg"}, {"1.jpg", "2.jpg", "4.jpg"}}));
    EXPECT_TRUE(timerOnWhileShowing);
    EXPECT_EQ(form->ImageTimer()->interval(), 3000);
    EXPECT_FALSE(form->ImageTimer()->isActive());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Shown());
    EXPECT_EQ(view->effects, (QList<int>{1, 2, 3}));
    EXPECT_EQ(view->captures, 3); // one per transition
    // The folder entry never reaches the view.
    for (const QStringList &request : view->requests)
        for (const QString &path : request)
            EXPECT_FALSE(path.endsWith(u'/'));
    EXPECT_EQ(musicLog, (QStringList{"start 0", "closed 1"}));
}

TEST_F(PreviewFormTest, EscapeAndTheMenuClose)
{
    struct Case
    {
        const char *name;
        std::function<void(TPreviewForm &)> close;
    } cases[] = {
        {"Escape", [](TPreviewForm &f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"Close item", [](TPreviewForm &f) { f.CloseAction()->trigger(); }},
        {"right-click Close", [](TPreviewForm &f) { f.PopupMenu()->actions().constLast()->trigger(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.PhotoFiles().Clear();
        addPhotos({"1.jpg", "2.jpg"});
        auto form = makeForm({"1.jpg", "2.jpg"});
        QTimer::singleShot(0, form.get(), [&] { c.close(*form); });
        form->Run(&settings); // returns only once the window closed
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(form->Shown());
        EXPECT_EQ(shownNames(), QStringList{"1.jpg"});
        EXPECT_FALSE(form->ImageTimer()->isActive());
    }
    auto form = makeForm({});
    for (QAction *item : {form->CloseAction(), form->PopupMenu()->actions().constLast()}) {
        EXPECT_EQ(item->text(), "Close");
        EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_Escape));
    }
}

// A load still under way when the user presses Escape: the window closes at once and the
// late answer changes nothing.
TEST_F(PreviewFormTest, CloseWhileThePictureLoads)
{
    addPhotos({"1.jpg", "2.jpg"});
    auto form = makeForm({"1.jpg", "2.jpg"});
    view->holdLoads = true;
    QTimer::singleShot(0, form.get(), [&] {
        view->answer(); // the first photo
        // The second is being prepared and is late: the timer waits for it.
        form->tmrImageTimer();
        EXPECT_FALSE(form->ImageTimer()->isActive());
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    form->Run(&settings);
    view->answer();
    EXPECT_EQ(view->effects.size(), 1);
    EXPECT_FALSE(form->ImageTimer()->isActive());
    EXPECT_FALSE(form->isVisible());
}

// A list filled by a drop is played as it is: no scan, even when PhotoSource names a folder
// full of other photos.
TEST_F(PreviewFormTest, DroppedListIsPlayedUnchanged)
{
    kalido::test::writeFile(dir.filePath("source/other.jpg"), "x");
    settings.SetPhotoSource(dir.filePath("source"));
    kalido::test::writeFile(dir.filePath("dropped/a.jpg"), "x");
    kalido::test::writeFile(dir.filePath("dropped/b.jpg"), "x");
    settings.AddDroppedItems(settings.PhotoFiles(), settings.PhotoExtensions(), {},
                             {dir.filePath("dropped/a.jpg"), dir.filePath("dropped/b.jpg")});
    ASSERT_EQ(settings.PhotoFiles().Count(), 2);
    auto form = makeForm({"a.jpg", "b.jpg", "other.jpg"});
    QTimer::singleShot(0, form.get(), [&] {
        form->tmrImageTimer();
        form->tmrImageTimer();
    });
    form->Run(&settings);
    EXPECT_EQ(shownNames(), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(settings.PhotoFiles().Count(), 2);
    EXPECT_EQ(settings.PhotoFiles().FullName(0), dir.filePath("dropped/a.jpg"));
}

// An empty list is filled from PhotoSource, into subfolders only when asked; the music folder
// is scanned only when one is named.
TEST_F(PreviewFormTest, EmptyListsAreFilledFromTheSourceFolders)
{
    kalido::test::writeFile(dir.filePath("photos/a.jpg"), "x");
    kalido::test::writeFile(dir.filePath("photos/notes.txt"), "x");
    kalido::test::writeFile(dir.filePath("photos/deeper/b.TIF"), "x");
    kalido::test::writeFile(dir.filePath("music/t.mp3"), "x");
    for (bool sub : {false, true}) {
        SCOPED_TRACE(sub);
        settings.PhotoFiles().Clear();
        settings.MusicFiles().Clear();
        settings.SetPhotoSource(dir.filePath("photos"));
        settings.SetPhotoSubFolders(sub);
        settings.SetMusicSource(sub ? dir.filePath("music") : QString());
        musicLog.clear();
        auto form = makeForm({"a.jpg", "b.TIF"});
        runAndAct(
            *form, settings, [&] { return form->isVisible() && !form->Scanning() && !musicLog.isEmpty(); },
            [&] { form->miViewCloseClick(); });
        EXPECT_EQ(settings.PhotoFiles().Count(), sub ? 2 : 1);
        EXPECT_EQ(settings.MusicFiles().Count(), sub ? 1 : 0);
    }
}

// A folder of 01.jpg … 12.jpg plays 01 … 12 whatever order the file system lists them in, and
// the tracks of a music folder are taken in the same order.
TEST_F(PreviewFormTest, FoldersPlayInNameOrder)
{
    QStringList names, tracks;
    for (int i : {7, 12, 1, 10, 3, 5, 11, 2, 9, 4, 8, 6}) {
        kalido::test::writeFile(dir.filePath(QStringLiteral("show/%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                                "x");
        kalido::test::writeFile(dir.filePath(QStringLiteral("music/Track %1.mp3").arg(i)), "x");
    }
    for (int i = 1; i <= 12; ++i) {
        names << QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        tracks << QStringLiteral("Track %1.mp3").arg(i);
    }
    settings.SetPhotoSource(dir.filePath("show"));
    settings.SetMusicSource(dir.filePath("music"));
    auto form = makeForm({"01.jpg", "02.jpg", "03.jpg", "04.jpg", "05.jpg", "06.jpg", "07.jpg", "08.jpg",
                          "09.jpg", "10.jpg", "11.jpg", "12.jpg"});
    QTimer::singleShot(0, form.get(), [&] {
        for (int tick = 0; tick < 12; ++tick)
            form->tmrImageTimer();
    });
    form->Run(&settings);
    EXPECT_EQ(shownNames(), names);
    QStringList queued;
    for (int i = 0; i < settings.MusicFiles().Count(); ++i)
        queued << QFileInfo(settings.MusicFiles().FullName(i)).fileName();
    EXPECT_EQ(queued, tracks);
}

// No window opens and Shown stays false when there is nothing to show: an empty folder, no
// folder name at all, or a list in which nothing loads. The music is told to stop.
TEST_F(PreviewFormTest, NothingToShowOpensNoWindow)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("empty")));
    struct Case
    {
        const char *name;
        QString source;
        QStringList entries;
    } cases[] = {
        {"empty folder", dir.filePath("empty"), {}},
        {"no folder name", QString(), {}},
        {"missing folder", dir.filePath("gone"), {}},
        {"nothing readable", dir.filePath("empty"), {dir.filePath("x.jpg"), dir.filePath("sub/")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        musicLog.clear();
        settings.PhotoFiles().Clear();
        for (const QString &e : c.entries)
            settings.PhotoFiles().Add(e);
        settings.SetPhotoSource(c.source);
        auto form = makeForm({});
        bool opened = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, form.get(), [&] { opened |= form->isVisible(); });
        watch.start(1);
        form->Run(&settings); // ends by itself
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened);
        EXPECT_FALSE(form->Shown());
        // The music never started; it is told the show is over except when nothing was tried.
        EXPECT_EQ(musicLog, c.source.isEmpty() ? QStringList{} : QStringList{"closed 0"});
    }
}

TEST_F(PreviewFormTest, PointerHidesAfterThreeSecondsAndComesBackOnMovement)
{
    auto form = makeForm({});
    EXPECT_EQ(form->CursorTimer()->interval(), 3000);
    EXPECT_TRUE(form->CursorTimer()->isActive());
    EXPECT_EQ(view->Cursor(), 0);
    form->tmrCursorTimer();
    EXPECT_EQ(view->Cursor(), -1);
    EXPECT_EQ(view->cursor().shape(), Qt::BlankCursor);
    EXPECT_FALSE(form->CursorTimer()->isActive());
    QTest::mouseMove(view, QPoint(5, 5));
    emit view->MouseMoved();
    EXPECT_EQ(view->Cursor(), 0);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(form->CursorTimer()->isActive());
}

TEST_F(PreviewFormTest, DisplayTimeNeverZero)
{
    EXPECT_EQ(TPreviewForm::DisplayTimeMs(3), 3000);
    EXPECT_EQ(TPreviewForm::DisplayTimeMs(1), 1000);
    EXPECT_EQ(TPreviewForm::DisplayTimeMs(0), 1000);
    EXPECT_EQ(TPreviewForm::DisplayTimeMs(-7), 1000);
    EXPECT_EQ(TPreviewForm::DisplayTimeMs(INT_MAX), INT_MAX);
}

// A second show in the same process, on a new window, plays as the first did.
TEST_F(PreviewFormTest, SecondShowWorks)
{
    addPhotos({"1.jpg"});
    for (int run = 0; run < 2; ++run) {
        auto form = makeForm({"1.jpg"});
        QTimer::singleShot(0, form.get(), [&] { form->tmrImageTimer(); });
        form->Run(&settings);
        EXPECT_TRUE(form->Shown());
        EXPECT_EQ(shownNames(), QStringList{"1.jpg"});
    }
}

// Each key's effect on the order, the prepared photo and the timer. 3.jpg is not a picture and
// is never shown; the photo prepared is always the one after the photo on screen.
TEST_F(PreviewFormTest, KeysStepPauseAndJump)
{
    addPhotos({"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"});
    auto form = makeForm({"1.jpg", "2.jpg", "4.jpg", "5.jpg"});
    settings.SetTimeout(2);
    struct Step
    {
        Qt::Key key;
        const char *onScreen; // after the key
        const char *prepared; // empty: nothing left to prepare
        bool paused;
        bool timerOn;
    } steps[] = {
        {Qt::Key_Left, "1.jpg", "2.jpg", false, true}, // nothing before the first
        {Qt::Key_Home, "1.jpg", "2.jpg", false, true}, // already there
        {Qt::Key_Right, "2.jpg", "4.jpg", false, true},
        {Qt::Key_PageDown, "4.jpg", "5.jpg", false, true}, // 3.jpg passed over
        {Qt::Key_Left, "2.jpg", "4.jpg", false, true},     // back over 3.jpg too
        {Qt::Key_Space, "2.jpg", "4.jpg", true, false},
        {Qt::Key_Right, "4.jpg", "5.jpg", true, false}, // stepping keeps the pause
        {Qt::Key_PageUp, "2.jpg", "4.jpg", true, false},
        {Qt::Key_Space, "2.jpg", "4.jpg", false, true},
        {Qt::Key_Right, "4.jpg", "5.jpg", false, true},
        {Qt::Key_Home, "1.jpg", "2.jpg", false, true},
        {Qt::Key_PageDown, "2.jpg", "4.jpg", false, true},
    };
    QStringList trace;
    runAndAct(
        *form, settings, [&] { return showing(*form); },
        [&] {
            for (const Step &s : steps) {
                SCOPED_TRACE(QKeySequence(s.key).toString().toStdString() + " then " + s.onScreen);
                QTest::keyClick(form.get(), s.key);
                EXPECT_EQ(QFileInfo(view->shown.constLast()).fileName(), s.onScreen);
                EXPECT_EQ(QFileInfo(view->prepared).fileName(), s.prepared);
                EXPECT_EQ(form->Paused(), s.paused);
                EXPECT_EQ(form->PauseMark()->isVisible(), s.paused);
                EXPECT_EQ(form->ImageTimer()->isActive(), s.timerOn);
                EXPECT_EQ(form->ImageTimer()->interval(), 2000);
            }
            // → at the last photo ends the show as the timer would.
            QTest::keyClick(form.get(), Qt::Key_End); // not a key of the show
            QTest::keyClick(form.get(), Qt::Key_Right);
            QTest::keyClick(form.get(), Qt::Key_Right);
            QTest::keyClick(form.get(), Qt::Key_Right);
            EXPECT_EQ(QFileInfo(view->shown.constLast()).fileName(), "5.jpg");
            QTest::keyClick(form.get(), Qt::Key_Right);
        });
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Shown());
    // No photo twice in a row.
    for (int i = 1; i < view->shown.size(); ++i)
        EXPECT_NE(view->shown[i], view->shown[i - 1]);
    EXPECT_EQ(view->effects.size(), view->shown.size());
}

// A paused photo stays past its display time; the time starts again on resume.
TEST_F(PreviewFormTest, PauseHoldsThePhoto)
{
    addPhotos({"1.jpg", "2.jpg"});
    auto form = makeForm({"1.jpg", "2.jpg"});
    settings.SetTimeout(1);
    runAndAct(
        *form, settings, [&] { return showing(*form); },
        [&] {
            QTest::keyClick(form.get(), Qt::Key_Space);
            QTest::qWait(1500);
            EXPECT_EQ(shownNames(), QStringList{"1.jpg"});
            QTest::keyClick(form.get(), Qt::Key_Space);
            EXPECT_TRUE(form->ImageTimer()->isActive());
            EXPECT_EQ(form->ImageTimer()->remainingTime() > 500, true);
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownNames().size() == 2; }, 10000));
            EXPECT_EQ(shownNames(), (QStringList{"1.jpg", "2.jpg"}));
            form->miViewCloseClick();
        });
    EXPECT_TRUE(form->Shown());
}

// Keys while a load is late: held-down → (auto-repeat) asks for the next photo once, ← and Home
// at the first photo change nothing, and the late photo enters once.
TEST_F(PreviewFormTest, KeysWhileTheNextPhotoIsLate)
{
    addPhotos({"1.jpg", "2.jpg", "3.jpg"});
    auto form = makeForm({"1.jpg", "2.jpg", "3.jpg"});
    view->holdLoads = true;
    runPhases(*form, settings,
              {{[&] { return view->pending; },
                [&] {
                    // Before the window is up: keys other than Escape go nowhere.
                    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Space, Qt::Key_Left, Qt::Key_I})
                        QTest::keyClick(form.get(), key);
                    EXPECT_FALSE(form->Shown());
                    view->answer();
                }},
               {[&] { return showing(*form); },
                [&] {
                    EXPECT_EQ(shownNames(), QStringList{"1.jpg"});
                    ASSERT_TRUE(view->pending); // 2.jpg being prepared
                    for (int i = 0; i < 5; ++i)
                        QTest::keyEvent(QTest::Press, form.get(), Qt::Key_Right, Qt::NoModifier, -1);
                    QTest::keyClick(form.get(), Qt::Key_Left);
                    QTest::keyClick(form.get(), Qt::Key_Home);
                    EXPECT_EQ(view->requests.size(), 2);
                    view->answer();
                    EXPECT_EQ(shownNames(), (QStringList{"1.jpg", "2.jpg"}));
                    view->answer(); // 3.jpg prepared, not due yet
                    EXPECT_EQ(shownNames(), (QStringList{"1.jpg", "2.jpg"}));
                    QTest::keyClick(form.get(), Qt::Key_Escape);
                }}});
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Shown());
}

namespace {

// A folder lister run by the test: it reports the files it is given, one batch at a time, and
// waits between batches until the test lets it go on (or the scan is cancelled).
struct GatedLister
{
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<QStringList> batches;
    bool finish = false;
    std::atomic<bool> aborted{false};

    void feed(QStringList files, bool last = false)
    {
        std::lock_guard lock(mutex);
        batches.push_back(std::move(files));
        finish = last;
        cv.notify_all();
    }
    TFolderScan::Lister lister()
    {
        return
            [this](TFileList &list, const TWideStringHash *, TFileScanOptions, const TFileScanEvent &onFile) {
                for (;;) {
                    QStringList batch;
                    bool last = false;
                    {
                        std::unique_lock lock(mutex);
                        cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return !batches.empty(); });
                        if (!batches.empty()) {
                            batch = batches.front();
                            batches.pop_front();
                            last = finish && batches.empty();
                        }
                    }
                    bool accept = true, abort = false;
                    onFile(list, list.FullName(0), accept, abort); // a poll of the cancel flag
                    for (const QString &file : batch)
                        onFile(list, file, accept, abort);
                    if (abort) {
                        aborted = true;
                        return;
                    }
                    if (last)
                        return;
                }
            };
    }
};

} // namespace

// The scan feeds the show while it runs: the first photo appears while the folder is still
// being read, the show waits at the end of what was found so far, and it ends only once the
// scan is complete.
TEST_F(PreviewFormTest, ScanFeedsTheShowWhileItRuns)
{
    settings.SetPhotoSource(dir.filePath("photos"));
    GatedLister gate;
    auto form = makeForm({"a.jpg", "b.jpg", "c.jpg"});
    form->SetPhotoLister(gate.lister());
    gate.feed({dir.filePath("photos/a.jpg"), dir.filePath("photos/bad.jpg")});
    runAndAct(
        *form, settings, [&] { return showing(*form); },
        [&] {
            EXPECT_TRUE(form->Scanning());
            EXPECT_EQ(shownNames(), QStringList{"a.jpg"});
            form->tmrImageTimer(); // nothing more yet: the show waits instead of ending
            EXPECT_TRUE(form->isVisible());
            gate.feed({dir.filePath("photos/b.jpg")});
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownNames().size() == 2; }, 10000));
            EXPECT_EQ(shownNames(), (QStringList{"a.jpg", "b.jpg"}));
            gate.feed({dir.filePath("photos/c.jpg")}, true);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Scanning(); }, 10000));
            EXPECT_EQ(QFileInfo(view->prepared).fileName(), "c.jpg");
            form->tmrImageTimer();
            EXPECT_EQ(shownNames(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
            form->tmrImageTimer(); // the scan is over: the show ends
        });
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(settings.PhotoFiles().Count(), 4); // in the order found
    EXPECT_EQ(QFileInfo(settings.PhotoFiles().FullName(1)).fileName(), "bad.jpg");
}

// Escape during the scan ends the show at once, before and after the first photo; the scan is
// told to stop.
TEST_F(PreviewFormTest, EscapeDuringTheScan)
{
    settings.SetPhotoSource(dir.filePath("photos"));
    for (bool afterFirst : {false, true}) {
        SCOPED_TRACE(afterFirst);
        settings.PhotoFiles().Clear();
        GatedLister gate;
        auto form = makeForm({"a.jpg"});
        form->SetPhotoLister(gate.lister());
        if (afterFirst)
            gate.feed({dir.filePath("photos/a.jpg")});
        runAndAct(
            *form, settings, [&] { return afterFirst ? showing(*form) : true; },
            [&] { QTest::keyClick(afterFirst ? static_cast<QWidget *>(form.get()) : view, Qt::Key_Escape); });
        EXPECT_EQ(form->Shown(), afterFirst);
        form.reset(); // waits for the scan's thread
        EXPECT_TRUE(gate.aborted);
    }
}

// A folder that vanishes while it is scanned: the photos found before are shown, the show ends
// normally.
TEST_F(PreviewFormTest, FolderVanishesWhileScanned)
{
    kalido::test::writeFile(dir.filePath("photos/a.jpg"), "x");
    kalido::test::writeFile(dir.filePath("photos/sub/b.jpg"), "x");
    settings.SetPhotoSource(dir.filePath("photos"));
    settings.SetPhotoSubFolders(true);
    auto form = makeForm({"a.jpg", "b.jpg"});
    const QString photos = dir.filePath("photos");
    form->SetPhotoLister([photos](TFileList &list, const TWideStringHash *ext, TFileScanOptions opts,
                                  const TFileScanEvent &onFile) {
        list.Scan(ext, opts, [&](TFileList &l, const QString &path, bool &accept, bool &abort) {
            onFile(l, path, accept, abort);
            if (path.endsWith(u"a.jpg"))
                QDir(photos).removeRecursively();
        });
    });
    runAndAct(
        *form, settings, [&] { return form->isVisible() && !form->Scanning(); },
        [&] { form->tmrImageTimer(); });
    EXPECT_TRUE(form->Shown());
    EXPECT_EQ(shownNames(), QStringList{"a.jpg"});
    EXPECT_FALSE(form->isVisible());
}

// The info line (with the date taken from the photo's EXIF data) and the keys panel; the menu
// offers every key with its shortcut.
TEST_F(PreviewFormTest, InfoLineKeysPanelAndMenu)
{
    // A JPEG start whose EXIF block holds only DateTime, 2021:07:08 09:10:11.
    const QByteArray tiff =
        QByteArray("II*\0\x08\0\0\0\x01\0\x32\x01\x02\0\x14\0\0\0\x1a\0\0\0\0\0\0\0", 26) +
        QByteArray("2021:07:08 09:10:11", 20);
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    kalido::test::writeFile(dir.filePath("2.jpg"), QByteArray("\xff\xd8\xff\xe1\0", 5) +
                                                       char(app1.size() + 2) + app1 +
                                                       QByteArray("\xff\xd9", 2));
    addPhotos({"1.jpg", "2.jpg"});
    auto form = makeForm({"1.jpg", "2.jpg"});
    runAndAct(
        *form, settings, [&] { return showing(*form); },
        [&] {
            QTest::keyClick(form.get(), Qt::Key_Right);
            QTest::keyClick(form.get(), Qt::Key_I);
            ASSERT_TRUE(form->InfoLine()->isVisible());
            EXPECT_TRUE(form->InfoLine()->text().startsWith("2.jpg"));
            EXPECT_TRUE(form->InfoLine()->text().endsWith("2 / 2"));
            const QString taken =
                QLocale().toString(QDateTime(QDate(2021, 7, 8), QTime(9, 10, 11)), QLocale::ShortFormat);
            EXPECT_TRUE(QTest::qWaitFor([&] { return form->InfoLine()->text().contains(taken); }, 10000))
                << form->InfoLine()->text().toStdString();
            QTest::keyClick(form.get(), Qt::Key_Left); // 1.jpg: no file, no date
            EXPECT_EQ(form->InfoLine()->text(), QStringLiteral("1.jpg   ·   1 / 2"));
            QTest::keyClick(form.get(), Qt::Key_I);
            EXPECT_FALSE(form->InfoLine()->isVisible());
            QTest::keyClick(form.get(), Qt::Key_F1);
            ASSERT_TRUE(form->KeysPanel()->isVisible());
            for (const char *text : {"Space", "Pause", "Next photo", "PgDown", "Home", "F1", "Esc"})
                EXPECT_TRUE(form->KeysPanel()->text().contains(text)) << text;
            form->miViewCloseClick();
        });
    QStringList menu;
    for (QAction *a : form->PopupMenu()->actions())
        if (!a->isSeparator())
            menu << a->text() + " " + a->shortcut().toString();
    EXPECT_EQ(menu, (QStringList{"Pause Space", "Next photo Right", "Previous photo Left", "First photo Home",
                                 "Photo info I", "Keys F1", "Close Esc"}));
}
