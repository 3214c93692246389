#include "platform/audio/AudioPlayer.h"

#include "AudioMedia.h"

#include "platform/audio/Mp3Gapless.h"

#include <QSignalSpy>
#include <cstring>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <mutex>

using namespace kalido;
using audio::AudioPlayer;
using audio::AudioTrack;

namespace {

AudioPlayer::Options fakeOutput()
{
    AudioPlayer::Options o;
    o.sink = "fakesink sync=true";
    o.watchdogMs = 15000; // a loaded test machine can take seconds to start a good file
    o.outputRate = 48000;
    return o;
}

// What reaches the output element: every format it was given, the sample frames, and for
// each track's first buffer where the output is told to play it and where it comes in the
// stream of samples (both in sample frames at 44.1 kHz).
struct SinkTap
{
    std::mutex mutex;
    QStringList formats;
    qint64 frames = 0;
    bool newTrack = false;
    QList<std::pair<qint64, qint64>> trackStarts; // (running time, frames before)

    explicit SinkTap(AudioPlayer &player)
    {
        GstPad *pad = gst_element_get_static_pad(player.sink(), "sink");
        gst_pad_add_probe(pad,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          probe, this, nullptr);
        gst_object_unref(pad);
    }

    static GstPadProbeReturn probe(GstPad *pad, GstPadProbeInfo *info, gpointer user)
    {
        auto *self = static_cast<SinkTap *>(user);
        std::lock_guard lock(self->mutex);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
            GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            if (self->newTrack) {
                self->newTrack = false;
                GstEvent *event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
                const GstSegment *segment;
                gst_event_parse_segment(event, &segment);
                const guint64 running =
                    gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
                gst_event_unref(event);
                self->trackStarts.push_back(
                    {qint64(gst_util_uint64_scale_round(running, 44100, GST_SECOND)), self->frames});
            }
            self->frames += qint64(gst_buffer_get_size(buffer)) / 4; // S16 stereo
        } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_STREAM_START) {
            self->newTrack = true;
        } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_CAPS) {
            GstCaps *caps;
            gst_event_parse_caps(GST_PAD_PROBE_INFO_EVENT(info), &caps);
            gchar *text = gst_caps_to_string(caps);
            self->formats << QString::fromUtf8(text);
            g_free(text);
        }
        return GST_PAD_PROBE_OK;
    }
};

// Waits for the end of the given stream: how it failed or ended, or that the next one took over.
QString outcome(AudioPlayer &player, quint64 stream, int timeoutMs = 15000)
{
    QString result;
    auto watch = [&](auto signal, const char *name) {
        return QObject::connect(&player, signal, [&, name](quint64 s) {
            if ((s == stream || !std::strcmp(name, "advanced")) && result.isEmpty())
                result = name;
        });
    };
    const QMetaObject::Connection c[] = {watch(&AudioPlayer::failed, "failed"),
                                         watch(&AudioPlayer::ended, "ended"),
                                         watch(&AudioPlayer::advanced, "advanced")};
    QDeadlineTimer deadline(timeoutMs);
    while (result.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (const auto &x : c)
        QObject::disconnect(x);
    return result.isEmpty() ? QStringLiteral("timeout") : result;
}

// Plays the tracks one after another with gapless hand-overs; the signals seen, in order.
QStringList playInSequence(AudioPlayer &player, const QList<AudioTrack> &tracks)
{
    player.setFollower([tracks](int tag) -> std::optional<AudioTrack> {
        if (tag + 1 < tracks.size())
            return tracks[tag + 1];
        return std::nullopt;
    });
    QStringList seen;
    quint64 id = player.play(tracks[0]);
    for (;;) {
        const QString what = outcome(player, id, 30000);
        seen << what;
        if (what != "advanced")
            break;
        id = player.current();
    }
    player.setFollower({});
    return seen;
}

// Half a second of silence as raw PCM.
class SilenceSource : public audio::PcmSource
{
public:
    qint64 read(char *data, qint64 maxBytes) override
    {
        const qint64 n = std::min(maxBytes, left_);
        std::memset(data, 0, size_t(n));
        left_ -= n;
        return n;
    }

private:
    qint64 left_ = 44100 * 4 / 2;
};

} // namespace

class AudioPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { media = new test::AudioMedia; }
    static void TearDownTestSuite() { delete media; }
    static test::AudioMedia *media;
};
test::AudioMedia *AudioPlayerTest::media = nullptr;

TEST_F(AudioPlayerTest, EachFormatPlaysToTheEnd)
{
    AudioPlayer player(fakeOutput());
    QSignalSpy started(&player, &AudioPlayer::started);
    for (const char *name : {"a.mp3", "b.ogg", "c.wma"}) {
        const quint64 id = player.play(AudioTrack::fromFile(media->tone(name, 0.5)));
        EXPECT_EQ(outcome(player, id), "ended") << name;
        ASSERT_FALSE(started.isEmpty()) << name;
        EXPECT_EQ(started.takeLast().at(0).toULongLong(), id) << name;
    }
}

TEST_F(AudioPlayerTest, UnplayableFilesFailWithoutStarting)
{
    AudioPlayer player(fakeOutput());
    QSignalSpy started(&player, &AudioPlayer::started);
    for (const QString &file : {media->empty("zero.mp3"), media->text("text.mp3"), media->path("missing.ogg"),
                                media->path("") /* a folder */, QString()}) {
        const quint64 id = player.play(AudioTrack::fromFile(file));
        EXPECT_EQ(outcome(player, id), "failed") << file.toStdString();
    }
    EXPECT_TRUE(started.isEmpty());
    // A truncated file may play its first part; either way it finishes. Now and then playbin
    // posts nothing at all for it and keeps prerolling: the watchdog ends that.
    const quint64 id = player.play(AudioTrack::fromFile(media->truncatedOgg("cut.ogg")));
    EXPECT_NE(outcome(player, id, 25000), "timeout");
}

TEST_F(AudioPlayerTest, GoodNextTrackFollowsWithoutEnding)
{
    AudioPlayer player(fakeOutput());
    QSignalSpy ended(&player, &AudioPlayer::ended);
    const QString second = media->tone("g2.mp3", 0.5, 660);
    player.setFollower([second](int tag) -> std::optional<AudioTrack> {
        if (tag == 1)
            return AudioTrack::fromFile(second, 2);
        return std::nullopt;
    });
    QSignalSpy advanced(&player, &AudioPlayer::advanced);
    const quint64 first = player.play(AudioTrack::fromFile(media->tone("g1.ogg", 1), 1));
    EXPECT_EQ(outcome(player, first), "advanced");
    const quint64 next = player.current();
    EXPECT_NE(next, first);
    ASSERT_EQ(advanced.size(), 1);
    EXPECT_EQ(advanced.at(0).at(1).toInt(), 2);
    EXPECT_EQ(outcome(player, next), "ended");
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.at(0).at(0).toULongLong(), next);
}

TEST_F(AudioPlayerTest, BrokenNextTrackLetsTheCurrentOneEnd)
{
    AudioPlayer player(fakeOutput());
    for (const QString &next : {media->text("next.mp3"), media->path("gone.mp3")}) {
        player.setFollower([next](int) { return AudioTrack::fromFile(next); });
        const quint64 id = player.play(AudioTrack::fromFile(media->tone("cur.ogg", 1)));
        EXPECT_EQ(outcome(player, id), "ended") << next.toStdString();
    }
}

TEST_F(AudioPlayerTest, PcmTracks)
{
    AudioPlayer player(fakeOutput());
    // Three hand-overs in a row, each PCM source opened afresh: tags 0, 1, 2, 3.
    const auto silence = [](int tag) {
        return AudioTrack::fromPcm([] { return std::make_unique<SilenceSource>(); }, tag);
    };
    player.setFollower([silence](int tag) -> std::optional<AudioTrack> {
        if (tag < 3)
            return silence(tag + 1);
        return std::nullopt;
    });
    QSignalSpy advanced(&player, &AudioPlayer::advanced);
    quint64 id = player.play(silence(0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outcome(player, id), "advanced");
        id = player.current();
    }
    EXPECT_EQ(outcome(player, id), "ended");
    ASSERT_EQ(advanced.size(), 3);
    EXPECT_EQ(advanced.at(2).at(1).toInt(), 3);
    player.setFollower({});

    id = player.play(AudioTrack::fromPcm([] { return std::unique_ptr<audio::PcmSource>(); }));
    EXPECT_EQ(outcome(player, id), "failed");
}

TEST_F(AudioPlayerTest, StoppedStreamReportsNothing)
{
    AudioPlayer player(fakeOutput());
    QSignalSpy any(&player, &AudioPlayer::ended);
    QSignalSpy failed(&player, &AudioPlayer::failed);
    player.play(AudioTrack::fromFile(media->tone("s.ogg", 0.3)));
    player.play(AudioTrack::fromFile(media->path("missing.mp3")));
    player.stop();
    EXPECT_FALSE(any.wait(1500));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(player.current(), 0u);
}

TEST_F(AudioPlayerTest, OneOutputFormatWhateverTheTracks)
{
    // 44.1 kHz stereo, 22.05 kHz mono, CD audio, a 50 ms track and an MP3: the output is told
    // its format once, so no change of track makes it renegotiate.
    AudioPlayer player(fakeOutput());
    EXPECT_EQ(player.outputRate(), 48000);
    SinkTap tap(player);
    const QList<AudioTrack> tracks{
        AudioTrack::fromFile(media->tone("f0.ogg", 0.6), 0),
        AudioTrack::fromFile(media->tone("f1.ogg", 0.6, 330, 22050, 1), 1),
        AudioTrack::fromPcm([] { return std::make_unique<SilenceSource>(); }, 2),
        AudioTrack::fromFile(media->tone("f3.ogg", 0.05, 880), 3),
        AudioTrack::fromFile(media->tone("f4.mp3", 0.6, 550, 22050, 1), 4),
    };
    EXPECT_EQ(playInSequence(player, tracks),
              QStringList({"advanced", "advanced", "advanced", "advanced", "ended"}));
    std::lock_guard lock(tap.mutex);
    ASSERT_EQ(tap.formats.size(), 1) << tap.formats.join("\n").toStdString();
    for (const char *part : {"format=(string)S16LE", "rate=(int)48000", "channels=(int)2"})
        EXPECT_TRUE(tap.formats[0].contains(part)) << tap.formats[0].toStdString();
}

TEST_F(AudioPlayerTest, Mp3TracksMeetSampleForSample)
{
    // At the files' own rate nothing is resampled, so the output holds exactly the music:
    // MP3 encoder delay and padding are cut where the header records them, and a damaged
    // header leaves its track whole rather than cutting by guesswork.
    const QString good = media->tone("s1.mp3", 1.0, 660);
    QByteArray damaged = test::readFile(good);
    const qsizetype lame = damaged.indexOf("Info") + 8 + 4 + 4 + 100 + 4;
    damaged.replace(lame + 21, 3, "\xFF\xFF\xFF");
    test::writeFile(media->path("damaged.mp3"), damaged);
    const std::optional<audio::Mp3Gapless> header = audio::ParseMp3Gapless(test::readFile(good), 1 << 30);
    ASSERT_TRUE(header);
    struct Row
    {
        bool trim;
        qint64 frames;
    };
    for (const Row &r :
         {Row{true, 44100 + 22050 + 44100 + header->decoded}, Row{false, 3 * header->decoded + 22050}}) {
        AudioPlayer::Options options = fakeOutput();
        options.outputRate = 44100;
        options.trimMp3 = r.trim;
        AudioPlayer player(options);
        SinkTap tap(player);
        const QList<AudioTrack> tracks{
            AudioTrack::fromFile(good, 0),
            AudioTrack::fromFile(media->tone("s2.wav", 0.5, 440), 1),
            AudioTrack::fromFile(good, 2),
            AudioTrack::fromFile(media->path("damaged.mp3"), 3),
        };
        EXPECT_EQ(playInSequence(player, tracks), QStringList({"advanced", "advanced", "advanced", "ended"}));
        std::lock_guard lock(tap.mutex);
        EXPECT_EQ(tap.frames, r.frames) << "trimming " << r.trim;
        // Each track is timed to start where the one before really ends, or the output would
        // play over the end of one track or leave a hole before the next.
        ASSERT_EQ(tap.trackStarts.size(), 4);
        for (const auto &[running, before] : tap.trackStarts)
            EXPECT_NEAR(running, before, 1) << "trimming " << r.trim;
    }
}
