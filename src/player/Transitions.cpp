#include "player/Transitions.h"

#include "player/TransitionKit.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kalido {

using namespace transitions;

namespace {

// Threads that paint the bands of a frame together with the caller. One frame at a time: a
// second caller waits until the first frame is done.
class BandWorkers
{
public:
    static BandWorkers &instance()
    {
        static BandWorkers workers;
        return workers;
    }

    int threads() const { return int(threads_.size()) + 1; }

    // Calls paint(i) for every i in [0, count) on the workers and the calling thread; returns
    // when all calls have returned.
    void run(int count, const std::function<void(int)> &paint)
    {
        std::lock_guard one(frame_);
        auto job = std::make_shared<Job>();
        job->count = count;
        job->paint = &paint;
        {
            std::lock_guard lock(mutex_);
            job_ = job;
            ++generation_;
        }
        wake_.notify_all();
        work(*job);
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done == job->count; });
    }

private:
    struct Job
    {
        int count = 0;
        const std::function<void(int)> *paint = nullptr;
        std::atomic<int> next{0};
        std::mutex mutex;
        std::condition_variable finished;
        int done = 0;
    };

    BandWorkers()
    {
        const int extra = std::max(0, QThread::idealThreadCount() - 1);
        for (int i = 0; i < extra; ++i)
            threads_.emplace_back([this] { loop(); });
    }

    ~BandWorkers()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
    }

    // A worker that wakes after its job was finished finds no band left and goes back to sleep;
    // paint is called only for claimed bands, while the caller still waits.
    static void work(Job &job)
    {
        for (int i = job.next++; i < job.count; i = job.next++) {
            (*job.paint)(i);
            std::lock_guard lock(job.mutex);
            if (++job.done == job.count)
                job.finished.notify_all();
        }
    }

    void loop()
    {
        quint64 seen = 0;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_)
                    return;
                seen = generation_;
                job = job_;
            }
            work(*job);
        }
    }

    std::mutex frame_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Job> job_;
    quint64 generation_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Bands of at least this many rows: below that the painters' set-up outweighs the work.
constexpr int MinBandRows = 32;

} // namespace

void TTransition::Prepare(QSize, double) {}

void TTransition::Render(QImage &out, const QImage &from, const QImage &to, double t)
{
    render(out, from, to, t, 1);
}

void TTransition::RenderBanded(QImage &out, const QImage &from, const QImage &to, double t, int bands)
{
    if (bands <= 0) {
        // Bands of about 1 MB, so that a band's rows stay in the core's cache between the
        // passes of one effect (copy, then blend), and a few bands per thread at least, so that
        // a thread whose bands hold little of the effect's work takes over bands of the others.
        const int threads = BandWorkers::instance().threads();
        const int rows = std::max(MinBandRows, int((1 << 20) / std::max<qsizetype>(1, to.bytesPerLine())));
        bands = threads == 1 ? 1 : std::max(threads * 4, to.height() / rows);
        bands = std::min(bands, to.height() / MinBandRows);
    }
    render(out, from, to, t, std::max(1, bands));
}

void TTransition::render(QImage &out, const QImage &from, const QImage &to, double t, int bands)
{
    if (t <= 0.0) {
        copyInto(out, from);
        return;
    }
    if (t >= 1.0) {
        copyInto(out, to);
        return;
    }
    if (out.size() != to.size() || out.format() != to.format())
        out = QImage(to.size(), to.format());
    Prepare(out.size(), t);
    const int h = out.height();
    bands = std::min(bands, h);
    if (bands <= 1) {
        Paint(out, from, to, t, out.rect());
        return;
    }
    // Each band paints through an image of its own over the one buffer: a paint device takes
    // one painter at a time.
    uchar *bits = out.bits();
    const int w = out.width();
    const qsizetype bytesPerLine = out.bytesPerLine();
    const QImage::Format format = out.format();
    const std::function<void(int)> paint = [&](int i) {
        const int y0 = int(qint64(h) * i / bands), y1 = int(qint64(h) * (i + 1) / bands);
        QImage view(bits, w, h, bytesPerLine, format);
        Paint(view, from, to, t, QRect(0, y0, w, y1 - y0));
    };
    BandWorkers::instance().run(bands, paint);
}

QImage RenderTransitionFrame(int effect, const QImage &from, const QImage &to, double t)
{
    QImage out;
    if (auto transition = CreateTransition(effect))
        transition->Render(out, from, to, t);
    return out;
}

} // namespace kalido
