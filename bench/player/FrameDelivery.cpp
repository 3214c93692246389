// Frames a real full-screen window delivers during each transition. Under an X server:
//   xvfb-run -a -s "-screen 0 3840x2160x24" build/<dir>/bench/player/player_frames [first [last]]
// Generates two photos, shows them in turn in a full-screen picture view, runs every effect
// for 500 ms and prints, per effect, the frames painted, frames per second, the median and
// worst paint time and the longest gap between two frames; then a summary line.
#include "player/ImageView.h"
#include "player/Transitions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace kalido;

namespace {

// Requested length of each transition; the expected frame count follows from it, e.g. 500 ms at 60
// Hz gives 30 frames.
constexpr int DurationMs = 500;

// A picture view that times its own painting.
class TimedView : public TImageView
{
public:
    // One counted paint, as start and end times read from clock.
    struct Frame
    {
        qint64 start, end; // ns on clock
    };
    QElapsedTimer clock;
    std::vector<Frame> frames;
    // Set by main only around a transition run, so paints during loading and settling are not
    // counted.
    bool recording = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Decided before painting, from the state when the paint began, so the base paint cannot
        // change whether this frame counts.
        const bool counted = recording && TransitionRunning();
        const qint64 start = clock.nsecsElapsed();
        TImageView::paintEvent(event);
        if (counted)
            frames.push_back({start, clock.nsecsElapsed()});
    }
};

// A photo-like picture: gradients, shapes with sharp edges and fine noise.
QImage photo(QSize size, bool second)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, second ? QColor(30, 90, 200) : QColor(210, 80, 40));
    sky.setColorAt(1, second ? QColor(250, 220, 120) : QColor(40, 40, 60));
    p.fillRect(img.rect(), sky);
    // Fixed seeds 1 and 2 give the same two different pictures on every run.
    QRandomGenerator random(second ? 2 : 1);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(
            QColor::fromHsv(random.bounded(360), 120 + random.bounded(120), 100 + random.bounded(150)));
        p.setPen(Qt::NoPen);
        const int r = 20 + random.bounded(size.height() / 8);
        p.drawEllipse(QPoint(random.bounded(size.width()), random.bounded(size.height())), r, r);
    }
    // The painter is ended before the pixels are written directly through scanLine.
    p.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // bounded(17) yields 0..16, so the noise is -8..8 per pixel, added to each channel and
            // clamped to 0..255.
            const int n = int(random.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return img;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // An even count averages the middle two, e.g. {1, 2, 3, 4} gives 2.5; an empty list gives 0,
    // so an effect with no frames reports a median of 0.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs the event loop for ms, or until done() holds.
template <typename Done> void spin(int ms, Done done)
{
    QElapsedTimer timer;
    timer.start();
    // Each wait for events lasts at most 5 ms, so done() is checked at least that often; with a
    // done() that never holds this simply runs the loop for ms.
    while (timer.elapsed() < ms && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Both bounds are clamped to 1..TransitionCount, and last is never below first; a non-numeric
    // argument reads as 0 and becomes the lower bound.
    const int first = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, TransitionCount) : 1;
    const int last = argc > 2 ? std::clamp(std::atoi(argv[2]), first, TransitionCount) : TransitionCount;

    QTemporaryDir dir;
    const QStringList photos = {dir.filePath(QStringLiteral("first.jpg")),
                                dir.filePath(QStringLiteral("second.jpg"))};
    for (int i = 0; i < 2; ++i) {
        if (!photo(QSize(2400, 1800), i == 1).save(photos[i], "JPEG", 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(photos[i]));
            return 1;
        }
    }

    TimedView view;
    view.clock.start();
    view.setGeometry(QGuiApplication::primaryScreen()->geometry());
    view.showFullScreen();
    // Waits up to 5 s for the window to be exposed, then 300 ms more so the first paints are over.
    spin(5000, [&] { return view.windowHandle() && view.windowHandle()->isExposed(); });
    spin(300, [] { return false; });

    // Falls back to 60 Hz when the screen reports a rate of 1 or less.
    const qreal hz = view.screen()->refreshRate() > 1 ? view.screen()->refreshRate() : 60.0;
    const int expected = int(std::lround(DurationMs * hz / 1000.0));
    const double interval = 1000.0 / hz;
    // Frame size in device pixels, which the printed lines report.
    const QSize pixels = (QSizeF(view.size()) * view.devicePixelRatioF()).toSize();
    std::printf("window %dx%d, device-pixel ratio %.2f, frames %dx%d, %.1f Hz, %d ms per transition\n",
                view.width(), view.height(), view.devicePixelRatioF(), pixels.width(), pixels.height(), hz,
                DurationMs);
    std::printf("%4s  %-46s %7s %6s %9s %9s %8s\n", "n", "effect", "frames", "fps", "median ms", "worst ms",
                "gap ms");

    // -2 is set before each load as "not finished"; LoadFinished overwrites it, and anything but 0
    // ends the run.
    int loaded = -1;
    QObject::connect(&view, &TPhotoView::LoadFinished, [&](int index) { loaded = index; });
    std::vector<double> medians;
    // fewest starts above any reachable count, so the first effect always sets it.
    int reached = 0, fewest = expected + 1000, fewestEffect = 0;
    double worstPaint = 0, longestGap = 0;
    int longestGapEffect = 0;
    for (int n = first; n <= last; ++n) {
        view.CaptureStartFrame();
        loaded = -2;
        // n % 2 alternates the two photos, so consecutive effects change between different
        // pictures.
        view.LoadFirstPicture({photos[n % 2]});
        spin(30000, [&] { return loaded != -2; });
        if (loaded != 0) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(photos[n % 2]));
            return 1;
        }
        spin(150, [] { return false; }); // let the loader's threads go quiet

        view.frames.clear();
        view.recording = true;
        // Taken before RunTransition, so the first gap includes the delay until the first counted
        // paint.
        const qint64 begin = view.clock.nsecsElapsed();
        view.RunTransition(n, DurationMs);
        // Waits at most ten times the duration, 5 s, for the transition to stop.
        spin(DurationMs * 10, [&] { return !view.TransitionRunning(); });
        const qint64 end = view.clock.nsecsElapsed();
        view.recording = false;
        spin(50, [] { return false; });

        std::vector<double> paints;
        double gap = 0;
        qint64 previous = begin;
        for (const auto &frame : view.frames) {
            paints.push_back((frame.end - frame.start) / 1e6);
            // Gaps run from one paint's start to the next one's; the first is measured from begin.
            gap = std::max(gap, (frame.start - previous) / 1e6);
            previous = frame.start;
        }
        const int count = int(view.frames.size());
        // Rate over the measured wall time, not over DurationMs, so a late finish lowers it.
        const double fps = count / ((end - begin) / 1e9);
        const double med = median(paints);
        const double worst = paints.empty() ? 0 : *std::max_element(paints.begin(), paints.end());
        std::printf("%4d  %-46s %3d/%-3d %6.1f %9.2f %9.2f %8.1f\n", n, qPrintable(TransitionName(n)), count,
                    expected, fps, med, worst, gap);
        std::fflush(stdout);
        medians.push_back(med);
        // An effect counts as reached with at most one frame short and no gap over two frame
        // intervals, e.g. at 60 Hz at least 29 frames and gaps up to 33.3 ms.
        if (count >= expected - 1 && gap <= 2 * interval)
            ++reached;
        if (count < fewest) {
            fewest = count;
            fewestEffect = n;
        }
        worstPaint = std::max(worstPaint, worst);
        if (gap > longestGap) {
            longestGap = gap;
            longestGapEffect = n;
        }
    }
    // The median paint is the median of the per-effect medians, not of all frames together.
    std::printf("summary %dx%d: %d of %d effects with at least %d of %d frames and no gap over %.1f ms; "
                "fewest frames %d (effect %d); median paint %.2f ms (median of the effects' medians), "
                "worst paint %.2f ms; longest gap %.1f ms (effect %d)\n",
                pixels.width(), pixels.height(), reached, last - first + 1, expected - 1, expected,
                2 * interval, fewest, fewestEffect, median(medians), worstPaint, longestGap,
                longestGapEffect);
    return 0;
}
