// The show's figures in one run: rhythm with and without preparing ahead, Start! to the first
// photo on a tree of 100,000 files (warm and after dropping the page cache), the longest GUI
// stall by heartbeat, and the peak memory of a 500-photo show. Generated media are kept in
// $KALIDO_FIGURES_DIR (default /tmp/kalido-player-figures) for the next run.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/<dir>/bench/player/player_figures [--quick]
//
// --quick: 10 photos for the rhythm and 30 for the memory (a smoke run); --only rhythm|start|memory
// takes one group of figures. Each figure is taken in
// a child process of its own, so that peak memory and caches are the show's alone.
#include <vips/vips8>

#include "files/FileList.h"
#include "player/ImageView.h"
#include "player/PreviewForm.h"
#include "project/KDProperties.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

using namespace kalido;

namespace {

// A 24 MP photo-like JPEG: smooth gradients with fine noise, quality 90; seed varies the look.
void makeJpeg(const QString &path, int seed)
{
    using vips::VImage;
    VImage xy = VImage::xyz(6000, 4000);
    VImage x = xy[0], y = xy[1];
    VImage r = (x * (0.04 + 0.01 * seed)).sin() * 60 + 120;
    VImage g = (y * 0.03).cos() * 60 + 120 + seed * 10;
    VImage b = ((x + y) * 0.01).sin() * 60 + 120;
    VImage noise = VImage::gaussnoise(6000, 4000, VImage::option()->set("sigma", 12));
    VImage img = VImage::bandjoin({r + noise, g + noise, b - noise}).cast(VIPS_FORMAT_UCHAR);
    img.write_to_file(path.toUtf8().constData(), VImage::option()->set("Q", 90));
}

// count photos in folder, hard links to the generated ones.
void makeShowFolder(const QString &folder, const QStringList &sources, int count)
{
    if (QFile::exists(folder + "/.done"))
        return;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i, 4, 10, QChar(u'0'));
        ::link(sources[i % sources.size()].toUtf8().constData(), name.toUtf8().constData());
    }
    QFile(folder + "/.done").open(QIODevice::WriteOnly);
}

// 100,000 files in 2,000 folders of 50: 30 photos (hard links) and 20 others in each.
void makeTree(const QString &tree, const QStringList &sources)
{
    if (QFile::exists(tree + "/.done"))
        return;
    QDir(tree).removeRecursively();
    const char *others[] = {"txt", "mp3", "doc", "xmp"};
    for (int d = 0; d < 2000; ++d) {
        const QString folder = QStringLiteral("%1/d%2/e%3").arg(tree).arg(d / 50).arg(d % 50);
        QDir().mkpath(folder);
        for (int f = 0; f < 50; ++f) {
            const QString base = QStringLiteral("%1/f%2.").arg(folder).arg(f);
            if (f % 5 < 3) {
                ::link(sources[f % sources.size()].toUtf8().constData(), (base + "jpg").toUtf8().constData());
            } else {
                QFile(base + others[f % 4]).open(QIODevice::WriteOnly);
            }
        }
    }
    QFile(tree + "/.done").open(QIODevice::WriteOnly);
}

// The real surface, noting when each transition starts.
class TimedView : public TImageView
{
public:
    QElapsedTimer *clock = nullptr;
    QList<qint64> starts;
    void RunTransition(int effect, int durationMs) override
    {
        starts << clock->nsecsElapsed();
        TImageView::RunTransition(effect, durationMs);
    }
};

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One show in this process. Prints "<first transition to close, s> <transitions> <Start! to
// first transition, ms> <longest stall, ms> <peak KB> <most GUI-thread CPU between two beats, ms>".
int runShow(const QString &folder, bool recurse, bool prepare, int stopAfterMs)
{
    QElapsedTimer clock;
    auto timed = std::make_unique<TimedView>();
    timed->clock = &clock;
    TimedView *view = timed.get();
    TPreviewForm form(std::move(timed));
    form.SetPrepareAhead(prepare);
    TKDProperties settings;
    settings.SetPhotoSource(folder);
    settings.SetPhotoSubFolders(recurse);
    settings.SetMusicSource(QString());
    settings.SetTimeout(1);

    // Heartbeat: the longest gap between ticks of a 5 ms timer, less the 5 ms.
    qint64 lastBeat = 0, longestGap = 0, lastCpu = threadCpuNs(), longestBusy = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        // Verbose: each long gap with the GUI thread's own CPU time in it (the rest is waiting for
        // the CPU or the display server).
        if (qEnvironmentVariableIsSet("KALIDO_FIGURES_VERBOSE") && now - lastBeat > 30000000)
            std::fprintf(stderr,
                         "gap %.1f ms (GUI thread busy %.1f ms) ending at %.1f ms, %lld transitions\n",
                         (now - lastBeat) / 1e6, (cpu - lastCpu) / 1e6, now / 1e6,
                         static_cast<long long>(view->starts.size()));
        longestBusy = std::max(longestBusy, cpu - lastCpu);
        lastCpu = cpu;
        longestGap = std::max(longestGap, now - lastBeat);
        lastBeat = now;
        if (stopAfterMs > 0 && !view->starts.isEmpty() &&
            now - view->starts.first() > stopAfterMs * 1000000LL) {
            heartbeat.stop();
            form.miViewCloseClick();
        }
    });
    clock.start();
    heartbeat.start(5);
    form.Run(&settings);
    const qint64 closed = clock.nsecsElapsed();
    if (view->starts.isEmpty()) {
        std::printf("no photo shown\n");
        return 1;
    }
    std::printf("%.4f %lld %.1f %.1f %ld %.1f\n", double(closed - view->starts.first()) / 1e9,
                static_cast<long long>(view->starts.size()), double(view->starts.first()) / 1e6,
                std::max<qint64>(0, longestGap - 5000000) / 1e6, peakKb(), longestBusy / 1e6);
    return 0;
}

struct ShowResult
{
    bool ran = false;
    bool ok = false;
    double seconds = 0;
    double startMs = 0;
    double stallMs = 0;
    double busyMs = 0;
    int transitions = 0;
    long peakKb = 0;
};

ShowResult child(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    ShowResult r;
    r.ran = true;
    const QStringList f =
        QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u' ', Qt::SkipEmptyParts);
    if (p.exitCode() == 0 && f.size() == 6)
        r = {.ran = true,
             .ok = true,
             .seconds = f[0].toDouble(),
             .startMs = f[2].toDouble(),
             .stallMs = f[3].toDouble(),
             .busyMs = f[5].toDouble(),
             .transitions = f[1].toInt(),
             .peakKb = f[4].toLong()};
    return r;
}

bool dropCaches()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 6 && args[1] == "--show")
        return runShow(args[2], args[3] == "1", args[4] == "1", args[5].toInt());

    if (VIPS_INIT(argv[0]))
        return 1;
    const bool quick = args.contains("--quick");
    const int rhythmCount = quick ? 10 : 50;
    const int memoryCount = quick ? 30 : 500;
    QString root = qEnvironmentVariable("KALIDO_FIGURES_DIR");
    if (root.isEmpty())
        root = QStringLiteral("/tmp/kalido-player-figures");
    QDir().mkpath(root);
    QStringList sources;
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("%1/source%2.jpg").arg(root).arg(i);
        if (!QFile::exists(path)) {
            std::fprintf(stderr, "generating %s\n", qPrintable(path));
            makeJpeg(path + ".tmp.jpg", i);
            QFile::rename(path + ".tmp.jpg", path);
        }
        sources << path;
    }
    const QString rhythm = QStringLiteral("%1/show%2").arg(root).arg(rhythmCount);
    const QString memory = QStringLiteral("%1/show%2").arg(root).arg(memoryCount);
    const QString tree = root + "/tree";
    std::fprintf(stderr, "preparing folders in %s\n", qPrintable(root));
    makeShowFolder(rhythm, sources, rhythmCount);
    makeShowFolder(memory, sources, memoryCount);
    makeTree(tree, sources);

    // --only rhythm|start|memory takes one group of figures (the others print as not run).
    const QString only = args.indexOf("--only") >= 0 ? args.value(args.indexOf("--only") + 1) : QString();
    const auto wanted = [&](const char *group) { return only.isEmpty() || only == QLatin1String(group); };
    ShowResult prepared, anchor, warm, cold, mem;
    bool dropped = false;
    if (wanted("rhythm")) {
        std::fprintf(stderr, "rhythm (%d s each)\n", rhythmCount);
        prepared = child({"--show", rhythm, "0", "1", "0"});
        anchor = child({"--show", rhythm, "0", "0", "0"});
    }
    if (wanted("start")) {
        std::fprintf(stderr, "Start! on the tree, warm\n");
        child({"--show", tree, "1", "1", "2000"}); // warms the cache
        warm = child({"--show", tree, "1", "1", "10000"});
        std::fprintf(stderr, "Start! on the tree, after dropping the page cache\n");
        dropped = dropCaches();
        cold = child({"--show", tree, "1", "1", "10000"});
    }
    if (wanted("memory")) {
        std::fprintf(stderr, "memory (%d s)\n", memoryCount);
        mem = child({"--show", memory, "0", "1", "0"});
    }

    // A figure of r as text, or why there is none.
    const auto figure = [](const ShowResult &r, const QString &value) {
        return !r.ran ? QStringLiteral("not run") : r.ok ? value : QStringLiteral("failed");
    };
    const auto ratio = [&](const ShowResult &r) {
        return figure(r, QString::asprintf("%.4f (%d photos, %.2f s)", r.seconds / rhythmCount, r.transitions,
                                           r.seconds));
    };
    const auto stall = [&](const ShowResult &r) {
        return figure(
            r, QString::asprintf("%.1f ms (GUI thread busy %.1f ms of it at most)", r.stallMs, r.busyMs));
    };
    const auto start = [&](const ShowResult &r) {
        return figure(r, QString::asprintf("%.0f ms", r.startMs));
    };
    const QString coldStart =
        cold.ran && !dropped ? QStringLiteral("not measured (needs root)") : start(cold);
    const QString coldStall = cold.ran && !dropped ? QStringLiteral("-") : stall(cold);
    const QString memoryFigure =
        figure(mem, QString::asprintf("%.0f MB (%d photos shown)", mem.peakKb / 1024.0, mem.transitions));
    std::printf("| figure | measured | goal |\n|---|---|---|\n");
    std::printf("| rhythm, %d photos of 24 MP at 1 s, prepared ahead: (first transition to close) / %d s | "
                "%s | <= 1.01 |\n",
                rhythmCount, rhythmCount, qPrintable(ratio(prepared)));
    std::printf("| rhythm, read when due (anchor) | %s | |\n", qPrintable(ratio(anchor)));
    std::printf("| Start! to first photo, 100,000 files / 60,000 photos, warm | %s | <= 500 ms |\n",
                qPrintable(start(warm)));
    std::printf("| Start! to first photo, after dropping the page cache | %s | <= 1000 ms |\n",
                qPrintable(coldStart));
    std::printf("| longest GUI stall, Start! and first 10 s, warm | %s | <= 50 ms |\n",
                qPrintable(stall(warm)));
    std::printf("| longest GUI stall, Start! and first 10 s, cold | %s | <= 50 ms |\n",
                qPrintable(coldStall));
    std::printf("| longest GUI stall during the %d-photo rhythm show | %s | <= 50 ms |\n", rhythmCount,
                qPrintable(stall(prepared)));
    std::printf("| peak memory, %d photos of 24 MP at 1 s | %s | < 250 MB |\n", memoryCount,
                qPrintable(memoryFigure));
    return 0;
}
