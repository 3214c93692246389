// Picture loading against plain libvips and Qt, and one middle frame of every transition at
// 1920x1080 and 3840x2160.
#include <vips/vips8>

#include "platform/image/ImageReader.h"
#include "player/Transitions.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace kalido;

namespace {

// The box every load is fitted into, with the aspect ratio kept: a 6000x4000 or 8640x5760 picture
// is 3:2, so its height limits it and 1920x1080 gives 1620x1080.
const QSize Box(1920, 1080);

// A photo-like picture: smooth gradients with fine noise.
vips::VImage photo(int width, int height)
{
    using vips::VImage;
    // xyz gives a two-band image whose bands hold each pixel's x and y coordinates, and each
    // colour channel is computed from them.
    VImage xy = VImage::xyz(width, height);
    VImage x = xy[0], y = xy[1];
    // sin and cos lie in -1..1, so each channel spans 60..180 before the noise is added to red and
    // green and taken from blue.
    VImage r = (x * 0.04).sin() * 60 + 120;
    VImage g = (y * 0.03).cos() * 60 + 120;
    VImage b = ((x + y) * 0.01).sin() * 60 + 120;
    VImage noise = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 12));
    return VImage::bandjoin({r + noise, g + noise, b - noise}).cast(VIPS_FORMAT_UCHAR);
}

// One input file; path stays empty until makePicture sets it.
struct Picture
{
    const char *name;
    const char *file;
    int width, height;
    QString path;
};

// 24 MP and 50 MP JPEGs at quality 90, and an uncompressed 24 MP TIFF.
Picture pictures[] = {
    {"BM_LoadFit", "24mp.jpg", 6000, 4000, {}},
    {"BM_LoadFit50MP", "50mp.jpg", 8640, 5760, {}},
    {"BM_LoadFitTiff", "24mp.tif", 6000, 4000, {}},
};

// A picture that already exists in dir is reused as it is, so a kept folder skips generation on
// later runs.
void makePicture(Picture &picture, const QDir &dir)
{
    picture.path = dir.filePath(QString::fromLatin1(picture.file));
    if (QFileInfo::exists(picture.path))
        return;
    photo(picture.width, picture.height)
        .write_to_file(picture.path.toUtf8().constData(), vips::VImage::option()->set("Q", 90));
}

// The size a fitted load must return, e.g. 6000x4000 into Box gives 1620x1080.
QSize fitted(const Picture &picture)
{
    return QSize(picture.width, picture.height).scaled(Box, Qt::KeepAspectRatio);
}

void loadKalido(benchmark::State &state, const Picture *picture)
{
    // A result of the wrong size marks the run as an error rather than timing it. DoNotOptimize on
    // the pixels keeps the load from being dropped.
    for (auto _ : state) {
        TPictureLoad load = TImageReader::LoadFitted(picture->path, Box);
        if (load.image.size() != fitted(*picture))
            state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(load.image.constBits());
    }
}

void loadVipsThumbnail(benchmark::State &state, const Picture *picture)
{
    // The path is converted to UTF-8 once, outside the timed loop.
    const QByteArray name = picture->path.toUtf8();
    for (auto _ : state) {
        vips::VImage thumb = vips::VImage::thumbnail(name.constData(), Box.width(),
                                                     vips::VImage::option()->set("height", Box.height()));
        size_t size = 0;
        // write_to_memory makes libvips compute every pixel of the thumbnail, and the buffer it
        // returns is freed with g_free on each iteration.
        void *pixels = thumb.write_to_memory(&size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
    }
}

void loadQtScaled(benchmark::State &state, const Picture *picture)
{
    for (auto _ : state) {
        // A new reader on each iteration opens and reads the file again. size() reads the header,
        // and the scaled size from it asks the decoder for the fitted size directly.
        QImageReader reader(picture->path);
        reader.setAutoTransform(true);
        reader.setScaledSize(reader.size().scaled(Box, Qt::KeepAspectRatio));
        QImage img = reader.read();
        if (img.isNull())
            state.SkipWithError("Qt cannot read the picture");
        benchmark::DoNotOptimize(img.constBits());
    }
}

// Two different gradients, so the from and to frames differ at every pixel.
QImage pattern(QSize size, bool second)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, second ? QColor(20, 80, 200) : QColor(200, 60, 40));
    g.setColorAt(1, second ? QColor(240, 220, 120) : QColor(30, 30, 30));
    p.fillRect(img.rect(), g);
    return img;
}

// The middle frame, painted in bands on all cores as the picture view paints it.
void transitionFrame(benchmark::State &state, int effect, QSize size)
{
    // Both input frames and the output are made once, outside the timed loop.
    const QImage from = pattern(size, false), to = pattern(size, true);
    auto transition = CreateTransition(effect);
    QImage out(size, QImage::Format_RGB32);
    // This untimed first call takes the layout setup out of the measured frames.
    transition->RenderBanded(out, from, to, 0.5); // layouts are made on the first frame
    for (auto _ : state) {
        transition->RenderBanded(out, from, to, 0.5);
        benchmark::DoNotOptimize(out.constBits());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Must come before makePicture, which is the first to call libvips.
    VIPS_INIT(argv[0]);
    // KALIDO_BENCH_PICTURES keeps the generated pictures in that folder for later runs.
    QTemporaryDir temporary;
    // When the variable is empty, the temporary folder is used, and it is removed when main
    // returns.
    const QByteArray kept = qgetenv("KALIDO_BENCH_PICTURES");
    QDir dir(kept.isEmpty() ? temporary.path() : QString::fromLocal8Bit(kept));
    // Creates the folder itself if it does not exist yet.
    dir.mkpath(QStringLiteral("."));

    for (Picture &picture : pictures) {
        makePicture(picture, dir);
        const std::string name = picture.name;
        // &picture points into the file-scope array, so it outlives the runs. Process CPU time
        // adds up all threads, while iterations are timed by wall clock.
        benchmark::RegisterBenchmark((name + "/Kalido").c_str(), loadKalido, &picture)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/QtScaled").c_str(), loadQtScaled, &picture)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/VipsThumbnail").c_str(), loadVipsThumbnail, &picture)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    // CPU time is that of the whole process: all bands of the frame.
    for (QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
        const std::string suffix = "/" + std::to_string(size.width()) + "x" + std::to_string(size.height());
        // Effects are numbered from 1 to TransitionCount inclusive. The lambda captures n and size
        // by value, so each registration keeps its own pair.
        for (int n = 1; n <= TransitionCount; ++n) {
            benchmark::RegisterBenchmark(("BM_Transition/" + std::to_string(n) + suffix).c_str(),
                                         [n, size](benchmark::State &s) { transitionFrame(s, n, size); })
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        }
    }
    // Runs after every registration and reads the benchmark flags from the command line, e.g. a
    // filter, before any benchmark runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
