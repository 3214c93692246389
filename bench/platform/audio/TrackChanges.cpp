// Silence and lost samples at every track change, heard through a real sound server: a private
// PulseAudio with a null sink (its own runtime folder, stopped at the end) plays generated tone
// tracks through the audio player while the sink's monitor is recorded. Three ways of chaining
// the tracks are measured over the same tracks:
//   gapless       the hand-over on "about-to-finish", one output format, MP3 trimming
//   gapless-raw   the same hand-over into an output that takes each decoder's own format
//   end-of-track  the next track opened when the current one has ended (the anchor)
// Every track is a sine of known frequency and length starting at phase 0. The recording is
// split by frequency, each track's sine is fitted where it plays steadily, and the fit is
// followed sample by sample to where the track really starts and ends. "lost" is how many
// samples (at the sink's rate) the outgoing track ends before its full length; "silence" is the
// time between the end of one track and the start of the next.
//
// Run: build/<dir>/bench/platform/audio/track_changes

#include "platform/audio/AudioPlayer.h"
#include "platform/cd/CdAudio.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace kalido;
using audio::AudioPlayer;
using audio::AudioTrack;

namespace {

constexpr int kSinkRate = 48000;

struct Track
{
    QString label; // shown in the table
    QString file;  // a file, or a disc image's track path (".cda")
    int hz;
    double seconds;
    int rate;
};

int run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    p.waitForFinished(120000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A sine that starts at phase 0; the extension picks the codec.
QString tone(const QDir &dir, const QString &name, int hz, double seconds, int rate, int channels)
{
    const QString path = dir.filePath(name);
    const QString ext = QFileInfo(name).suffix();
    const QString codec = ext == "ogg"    ? "libvorbis"
                          : ext == "mp3"  ? "libmp3lame"
                          : ext == "flac" ? "flac"
                          : ext == "opus" ? "libopus"
                                          : "pcm_s16le";
    QStringList args{
        "-nostdin",
        "-loglevel",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=%3").arg(hz).arg(seconds).arg(rate),
        "-ac",
        QString::number(channels)};
    if (ext == "bin")
        args << "-f"
             << "s16le";
    else
        args << "-c:a" << codec;
    args << path;
    if (run("ffmpeg", args) != 0) {
        fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(name));
        exit(1);
    }
    return path;
}

AudioTrack toTrack(const Track &t, int tag)
{
    if (t.file.endsWith(".cda")) {
        const QString path = t.file;
        return AudioTrack::fromPcm(
            [path]() -> std::unique_ptr<audio::PcmSource> { return cd::CdTrackReader::Open(path); }, tag);
    }
    return AudioTrack::fromFile(t.file, tag);
}

// The private sound server; stopped when this goes.
struct SoundServer
{
    QProcess process;
    QString socket;

    bool start(const QDir &dir)
    {
        dir.mkpath("run");
        socket = dir.filePath("native");
        QFile script(dir.filePath("bench.pa"));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("load-module module-null-sink sink_name=bench rate=%1 channels=2\n"
                                    "set-default-sink bench\n"
                                    "load-module module-native-protocol-unix auth-anonymous=1 socket=%2\n")
                         .arg(kSinkRate)
                         .arg(socket)
                         .toUtf8());
        script.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("PULSE_RUNTIME_PATH", dir.filePath("run/pulse"));
        env.insert("PULSE_STATE_PATH", dir.filePath("state"));
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(dir.filePath("pulseaudio.log"));
        process.setStandardErrorFile(dir.filePath("pulseaudio.log"));
        process.start("pulseaudio", {"-n", "-F", script.fileName(), "--daemonize=no", "--exit-idle-time=-1",
                                     "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"});
        if (!process.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (QFile::exists(socket) && run("pactl", {"--server", "unix:" + socket, "info"}) == 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    ~SoundServer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(2000);
            }
        }
    }
};

enum class Mode { Gapless, GaplessRaw, EndOfTrack };

// Plays the tracks in order and returns the recording of the sink (left channel, -1..1).
std::vector<float> playAndRecord(const QList<Track> &tracks, Mode mode, const QString &socket,
                                 const QDir &dir, int *outputRate)
{
    const QString raw = dir.filePath("recording.raw");
    QProcess rec;
    rec.setStandardOutputFile(raw);
    rec.start("parec", {"--server", "unix:" + socket, "--device", "bench.monitor", "--raw", "--format=s16le",
                        QStringLiteral("--rate=%1").arg(kSinkRate), "--channels=2", "--latency-msec=20"});
    rec.waitForStarted(5000);
    // Play only once the recording runs: the idle sink's silence is arriving.
    QDeadlineTimer ready(15000);
    while (QFileInfo(raw).size() < kSinkRate * 4 / 5 && !ready.hasExpired())
        QThread::msleep(20);

    AudioPlayer::Options options;
    options.gapless = mode != Mode::EndOfTrack;
    options.fixedFormat = mode == Mode::Gapless;
    options.trimMp3 = mode == Mode::Gapless && !qEnvironmentVariableIsSet("KALIDO_BENCH_NO_TRIM");
    options.watchdogMs = 15000;
    AudioPlayer player(options);
    *outputRate = player.outputRate();
    QList<AudioTrack> list;
    for (int i = 0; i < tracks.size(); ++i)
        list << toTrack(tracks[i], i);
    player.setFollower([list](int tag) -> std::optional<AudioTrack> {
        if (tag + 1 < list.size())
            return list[tag + 1];
        return std::nullopt;
    });
    int index = 0;
    bool done = false;
    QObject::connect(&player, &AudioPlayer::advanced, [&](quint64, int tag) { index = tag; });
    auto next = [&](quint64) {
        if (mode == Mode::EndOfTrack && index + 1 < list.size())
            player.play(list[++index]);
        else
            done = true;
    };
    QObject::connect(&player, &AudioPlayer::ended, next);
    QObject::connect(&player, &AudioPlayer::failed, next);
    player.play(list[0]);
    QDeadlineTimer deadline(120000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // The sink plays what it still holds.
    QDeadlineTimer tail(800);
    while (!tail.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    player.stop();
    rec.terminate();
    rec.waitForFinished(5000);

    QFile f(raw);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    std::vector<float> left(size_t(bytes.size() / 4));
    const auto *s = reinterpret_cast<const qint16 *>(bytes.constData());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = float(s[2 * i]) / 32768.0f;
    return left;
}

// Strength of a frequency over [from, to).
double magnitude(const std::vector<float> &y, qint64 from, qint64 to, double hz)
{
    const double w = 2 * M_PI * hz / kSinkRate;
    double c = 0, s = 0;
    for (qint64 n = from; n < to; ++n) {
        c += y[size_t(n)] * std::cos(w * double(n));
        s += y[size_t(n)] * std::sin(w * double(n));
    }
    return 2 * std::hypot(c, s) / double(to - from);
}

struct Fit
{
    double c = 0, d = 0, w = 0;
    double at(qint64 n) const { return c * std::cos(w * double(n)) + d * std::sin(w * double(n)); }
    double amplitude() const { return std::hypot(c, d); }
};

Fit fitSine(const std::vector<float> &y, qint64 from, qint64 to, double hz)
{
    Fit f;
    f.w = 2 * M_PI * hz / kSinkRate;
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (qint64 n = from; n < to; ++n) {
        const double c = std::cos(f.w * double(n)), s = std::sin(f.w * double(n));
        cc += c * c, ss += s * s, cs += c * s, yc += y[size_t(n)] * c, ys += y[size_t(n)] * s;
    }
    const double det = cc * ss - cs * cs;
    f.c = (yc * ss - ys * cs) / det;
    f.d = (ys * cc - yc * cs) / det;
    return f;
}

struct Located
{
    qint64 start = -1, end = -1; // where the track really plays, [start, end)
    double origin = 0;           // where its sine has phase 0
    bool found = false;
    // The sound server ran dry inside the track (a loaded machine): the track plays on after
    // a hole, so its change cannot be measured from this recording.
    bool disturbed = false;
};

QList<Located> locate(const std::vector<float> &y, const QList<Track> &tracks)
{
    constexpr qint64 block = 480;
    const qint64 blocks = qint64(y.size()) / block;
    QList<Located> out;
    qint64 b = 0;
    for (int i = 0; i < tracks.size(); ++i) {
        const double hz = tracks[i].hz;
        const double other = i + 1 < tracks.size() ? tracks[i + 1].hz : (i > 0 ? tracks[i - 1].hz : hz * 2);
        auto mine = [&](qint64 k) {
            const double m = magnitude(y, k * block, (k + 1) * block, hz);
            return m > 0.02 && m > magnitude(y, k * block, (k + 1) * block, other);
        };
        while (b < blocks && !mine(b))
            ++b;
        const qint64 first = b;
        while (b < blocks && mine(b))
            ++b;
        Located l;
        if (first >= blocks) {
            out << l;
            continue;
        }
        // Fit where the tone surely plays: inside the run of its blocks.
        const qint64 margin = (b - first) > 6 ? 2 : 1;
        qint64 from = (first + margin) * block, to = (b - margin) * block;
        if (to - from < block) {
            from = first * block;
            to = b * block;
        }
        const Fit fit = fitSine(y, from, to, hz);
        const double tol = 0.1 * fit.amplitude();
        constexpr int run = 6;
        auto matches = [&](qint64 n) { return std::abs(y[size_t(n)] - fit.at(n)) <= tol; };
        auto mismatchRun = [&](qint64 n, int dir) {
            for (int k = 0; k < run; ++k) {
                const qint64 m = n + dir * k;
                if (m < 0 || m >= qint64(y.size()) || matches(m))
                    return false;
            }
            return true;
        };
        qint64 e = to;
        while (e < qint64(y.size()) && !mismatchRun(e, 1))
            ++e;
        qint64 s = from;
        while (s > 0 && !mismatchRun(s - 1, -1))
            --s;
        l.start = s;
        l.end = e;
        l.disturbed = e < (b - 1) * block || s > (first + 1) * block;
        // The same tone again before the next track: a hole in the middle of this one.
        const double nextHz = i + 1 < tracks.size() ? tracks[i + 1].hz : -1;
        for (qint64 k = b; k < blocks && !l.disturbed; ++k) {
            if (nextHz > 0 && magnitude(y, k * block, (k + 1) * block, nextHz) > 0.02)
                break;
            l.disturbed = mine(k);
        }
        // Phase 0 of the fitted sine, the period nearest to the start.
        const double period = kSinkRate / hz;
        double origin = std::atan2(-fit.c, fit.d) / fit.w;
        origin += std::round((double(s) - origin) / period) * period;
        l.origin = origin;
        l.found = true;
        out << l;
    }
    return out;
}

struct Change
{
    double silenceMs = NAN;
    double lost = NAN;
    bool disturbed = false;
};

QList<Change> measure(const std::vector<float> &y, const QList<Track> &tracks)
{
    const QList<Located> at = locate(y, tracks);
    if (qEnvironmentVariableIsSet("KALIDO_BENCH_VERBOSE"))
        for (int i = 0; i < at.size(); ++i)
            fprintf(stderr, "%-40s start %8lld end %8lld  phase 0 at %10.1f  full end %10.1f\n",
                    qPrintable(tracks[i].label), at[i].start, at[i].end, at[i].origin,
                    at[i].origin + tracks[i].seconds * kSinkRate);
    QList<Change> changes;
    for (int i = 0; i + 1 < tracks.size(); ++i) {
        Change c;
        if (at[i].found && at[i + 1].found) {
            const double fullEnd = at[i].origin + tracks[i].seconds * kSinkRate;
            c.lost = fullEnd - double(at[i].end);
            c.silenceMs = std::max<qint64>(0, at[i + 1].start - at[i].end) * 1000.0 / kSinkRate;
            c.disturbed = at[i].disturbed || at[i + 1].disturbed;
        }
        changes << c;
    }
    return changes;
}

QString cell(double v, const char *format)
{
    return std::isnan(v) ? QStringLiteral("n/a") : QString::asprintf(format, v);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    SoundServer server;
    if (!server.start(dir)) {
        fprintf(stderr, "could not start a private PulseAudio (see %s)\n",
                qPrintable(dir.filePath("pulseaudio.log")));
        return 1;
    }
    qputenv("PULSE_SERVER", ("unix:" + server.socket).toUtf8());
    audio::InitAudio();

    // Adjacent tracks differ by at least 220 Hz so 10 ms blocks tell them apart.
    const QString cue = dir.filePath("disc.cue");
    tone(dir, "disc.bin", 330, 1.0, 44100, 2);
    QFile sheet(cue);
    sheet.open(QIODevice::WriteOnly);
    sheet.write("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    sheet.close();
    const QString damaged = tone(dir, "damaged.mp3", 330, 1.0, 44100, 2);
    {
        QFile f(damaged);
        f.open(QIODevice::ReadWrite);
        QByteArray b = f.readAll();
        const qsizetype lame = b.indexOf("Info") + 8 + 4 + 4 + 100 + 4;
        b.replace(lame + 21, 3, "\xFF\xFF\xFF"); // delay and padding out of range
        f.seek(0);
        f.write(b);
    }
    // The first track takes whatever the start of the output does to it and is not reported.
    const QList<Track> tracks{
        {"lead-in", tone(dir, "lead.ogg", 880, 1.0, 44100, 2), 880, 1.0, 44100},
        {"Ogg", tone(dir, "t0.ogg", 440, 1.5, 44100, 2), 440, 1.5, 44100},
        {"MP3", tone(dir, "t1.mp3", 880, 1.5, 44100, 2), 880, 1.5, 44100},
        {"Ogg", tone(dir, "t2.ogg", 330, 1.5, 44100, 2), 330, 1.5, 44100},
        {"Ogg", tone(dir, "t3.ogg", 660, 1.5, 44100, 2), 660, 1.5, 44100},
        {"WAV", tone(dir, "t4.wav", 440, 1.0, 44100, 2), 440, 1.0, 44100},
        {"Ogg", tone(dir, "t5.ogg", 880, 1.0, 44100, 2), 880, 1.0, 44100},
        {"FLAC", tone(dir, "t6.flac", 440, 1.0, 44100, 2), 440, 1.0, 44100},
        {"Opus", tone(dir, "t7.opus", 660, 1.0, 48000, 2), 660, 1.0, 48000},
        {"CD track (BIN/CUE)", cue + "/Track01.cda", 330, 1.0, 44100},
        {"Ogg 22.05 kHz mono", tone(dir, "t9.ogg", 660, 1.0, 22050, 1), 660, 1.0, 22050},
        {"Ogg", tone(dir, "t10.ogg", 440, 1.0, 44100, 2), 440, 1.0, 44100},
        {"Ogg 50 ms", tone(dir, "t11.ogg", 880, 0.05, 44100, 2), 880, 0.05, 44100},
        {"MP3, damaged Xing header", damaged, 330, 1.0, 44100},
        {"Ogg", tone(dir, "t13.ogg", 660, 1.0, 44100, 2), 660, 1.0, 44100},
    };

    struct Column
    {
        Mode mode;
        const char *name;
        QList<Change> changes;
    };
    QList<Column> columns{{Mode::Gapless, "gapless", {}},
                          {Mode::GaplessRaw, "gapless-raw", {}},
                          {Mode::EndOfTrack, "end-of-track", {}}};
    int fixedRate = 0;
    for (Column &c : columns) {
        // A run the machine's load punched holes into is played again.
        for (int attempt = 1; attempt <= 4; ++attempt) {
            int rate = 0;
            const std::vector<float> y = playAndRecord(tracks, c.mode, server.socket, dir, &rate);
            if (c.mode == Mode::Gapless)
                fixedRate = rate;
            c.changes = measure(y, tracks);
            if (std::none_of(c.changes.begin(), c.changes.end(), [](const Change &x) { return x.disturbed; }))
                break;
            fprintf(stderr, "%s: the sound server ran dry during run %d\n", c.name, attempt);
        }
    }

    printf("Sink: PulseAudio null sink, %d Hz; fixed output format of the player: %d Hz, S16LE stereo.\n",
           kSinkRate, fixedRate);
    printf("silence in ms; lost = samples at %d Hz missing from the end of the outgoing track\n\n",
           kSinkRate);
    printf("| change |");
    for (const Column &c : columns)
        printf(" %s silence | %s lost |", c.name, c.name);
    printf("\n|---|");
    for (int i = 0; i < columns.size(); ++i)
        printf("---:|---:|");
    printf("\n");
    for (int i = 1; i + 1 < tracks.size(); ++i) {
        printf("| %s → %s |", qPrintable(tracks[i].label), qPrintable(tracks[i + 1].label));
        for (const Column &c : columns)
            printf(" %s | %s%s |", qPrintable(cell(c.changes[i].silenceMs, "%.1f")),
                   qPrintable(cell(c.changes[i].lost, "%.0f")), c.changes[i].disturbed ? " (hole)" : "");
        printf("\n");
    }
    return 0;
}
