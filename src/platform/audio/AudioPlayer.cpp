/*
 * Plays one track at a time through a GStreamer playbin, either from a file URI or from raw 44.1
 * kHz PCM fed through an appsrc, and reports each outcome to the owner's thread as a signal. Bus
 * messages, about-to-finish and source-setup arrive on GStreamer threads through AudioBridge.
 * AudioBridge works on the mutex-guarded Shared state and forwards the few messages that matter to
 * handleMessage by queued call, each stamped with a generation that stop() advances. When a
 * follower is set, play() and each gapless handoff start a thread-pool check of the next track.
 * about-to-finish waits for that check, hands a good candidate to playbin and queues it in
 * handedOff, and later stream starts pop that queue to emit advanced(). A watchdog timer fails a
 * start that never reaches PLAYING.
 */
#include "platform/audio/AudioPlayer.h"

#include "platform/audio/AudioServer.h"
#include "platform/audio/Mp3Trim.h"
#include "util/FsName.h"

#include <QThreadPool>
#include <condition_variable>
#include <deque>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <mutex>
#include <tuple>
#include <unistd.h>

namespace kalido::audio {

namespace {

// These are the only playbin flags set in the constructor, so no video or subtitle streams are
// decoded.
constexpr int kPlayFlagAudio = 0x02;
constexpr int kPlayFlagSoftVolume = 0x10;
// Two channels of 16-bit samples make four bytes per frame, so one second is 176400 bytes; this
// turns byte counts into timestamps.
constexpr guint64 kPcmBytesPerSecond = 44100 * 4;
constexpr gsize kPcmChunk = 2352 * 8; // eight CD sectors, about 107 ms
// Rate for the fixed output format when the sound server gives no answer.
constexpr int kFallbackRate = 48000;

// The source a ".cda" track plays from, fed to appsrc on its streaming thread.
struct PcmFeed
{
    std::unique_ptr<PcmSource> source;
    // Bytes pushed so far; each buffer's timestamp is derived from it, so timestamps follow on
    // from one another even when reads come back short.
    guint64 bytes = 0;
};

// Runs on appsrc's streaming thread whenever it wants data. It reads up to one chunk into a fresh
// buffer, ends the stream on a zero read and posts an element error on a negative one.
void feedNeedData(GstAppSrc *src, guint, gpointer user)
{
    auto *feed = static_cast<PcmFeed *>(user);
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, kPcmChunk, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    const qint64 n = feed->source->read(reinterpret_cast<char *>(map.data), kPcmChunk);
    gst_buffer_unmap(buffer, &map);
    if (n <= 0) {
        gst_buffer_unref(buffer);
        if (n == 0)
            gst_app_src_end_of_stream(src);
        else
            GST_ELEMENT_ERROR(src, RESOURCE, READ, ("Cannot read the audio track"), (nullptr));
        return;
    }
    // For example, a read of 18815 bytes pushes 18812.
    const gsize size = gsize(n) & ~gsize(3); // whole frames only
    gst_buffer_set_size(buffer, size);
    // After 352800 bytes have been pushed, the PTS is 352800 * GST_SECOND / 176400 = 2 s;
    // gst_util_uint64_scale keeps the product from overflowing.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(feed->bytes, GST_SECOND, kPcmBytesPerSecond);
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(size, GST_SECOND, kPcmBytesPerSecond);
    feed->bytes += size;
    // appsrc takes ownership of the buffer here.
    gst_app_src_push_buffer(src, buffer);
}

// Destroy notify given with the callbacks, so the feed and its PCM source live as long as appsrc
// keeps them.
void deleteFeed(gpointer user)
{
    delete static_cast<PcmFeed *>(user);
}

// Empty for a path that cannot be encoded or read; play() and the follower check both treat an
// empty URI as failure.
QByteArray fileUri(const QString &path)
{
    const QByteArray bytes = FsEncode(path);
    if (bytes.isEmpty() || access(bytes.constData(), R_OK) != 0)
        return {};
    gchar *uri = gst_filename_to_uri(bytes.constData(), nullptr);
    QByteArray result(uri ? uri : "");
    g_free(uri);
    return result;
}

// True when the file decodes to audio; bounded by the discoverer's own timeout.
bool fileIsPlayable(const QByteArray &uri)
{
    GError *error = nullptr;
    // This timeout is a second shorter than the wait in aboutToFinish, so a hanging check normally
    // resolves before that wait gives up.
    GstDiscoverer *discoverer = gst_discoverer_new(5 * GST_SECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return false;
    }
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    bool good = false;
    if (info) {
        // A file counts only when discovery succeeds and finds at least one audio stream.
        if (gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
            GList *streams = gst_discoverer_info_get_audio_streams(info);
            good = streams != nullptr;
            gst_discoverer_stream_info_list_free(streams);
        }
        g_object_unref(info);
    }
    g_clear_error(&error);
    g_object_unref(discoverer);
    return good;
}

// The output as a bin: the given sink description, behind a converter to one fixed format when
// rate is not 0. `sink` receives the sink element itself.
GstElement *makeOutput(const QByteArray &description, int rate, GstElement **sink)
{
    GError *error = nullptr;
    // TRUE ghosts unlinked pads, so the result exposes a sink pad that playbin can link to.
    GstElement *out = gst_parse_bin_from_description(description.constData(), TRUE, &error);
    g_clear_error(&error);
    if (!out)
        return nullptr;
    *sink = out;
    // A single element is easier to measure than the bin around it.
    if (GST_IS_BIN(out) && GST_BIN_NUMCHILDREN(GST_BIN(out)) == 1)
        *sink = GST_ELEMENT(GST_BIN_CHILDREN(GST_BIN(out))->data);
    // Without a fixed format the sink description is used as it is.
    if (rate <= 0)
        return out;
    GstElement *bin = gst_bin_new("output");
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    if (!convert || !resample || !filter) {
        // Each element is ref-sunk before the unref, so floating references are released too; out
        // is included because it was never added to the new bin.
        for (GstElement *e : {convert, resample, filter, bin, out})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        *sink = nullptr;
        return nullptr;
    }
    // The caps pin S16LE stereo at rate, so every track reaches the sink in one format;
    // audioconvert and audioresample do the conversion.
    GstCaps *caps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                            "interleaved", "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, 2, nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(bin), convert, resample, filter, out, nullptr);
    gst_element_link_many(convert, resample, filter, out, nullptr);
    GstPad *pad = gst_element_get_static_pad(convert, "sink");
    // The bin's input is convert's sink pad, which playbin links its audio to.
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
}

} // namespace

// Runs GStreamer's init once per process; every AudioPlayer constructor calls it.
void InitAudio()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init_check(nullptr, nullptr, nullptr); });
}

// State the streaming threads and background checks share with the player.
struct AudioPlayer::Shared
{
    // Checking while the pool task runs, Good or Bad once it reports, None when there is no
    // candidate or it was cleared.
    enum class Next { None, Checking, Good, Bad };

    std::mutex mutex;
    std::condition_variable checked;
    // Bumped by stop(); busSync stamps each forwarded message with it so handleMessage can drop
    // those posted before the latest stop.
    std::atomic<quint64> generation{1};
    // One counter for both play() ids and candidate ids, so ids never repeat and the first is 1,
    // which leaves 0 to mean none.
    std::atomic<quint64> lastId{0};
    AudioFollower follower;
    // Target of busSync's queued calls.
    AudioPlayer *owner = nullptr;
    // Lets aboutToFinish, which holds only a raw pointer, give the background check a shared_ptr
    // that keeps this state alive.
    std::weak_ptr<Shared> self;
    bool gapless = true;
    // The PCM that the next appsrc created by playbin plays.
    std::unique_ptr<PcmSource> pcmForSource;
    // Gapless candidate.
    quint64 nextId = 0;
    // Reported with advanced() and used to look up the candidate's own follower.
    int nextTag = -1;
    Next nextState = Next::None;
    QByteArray nextUri;
    std::unique_ptr<PcmSource> nextPcm;
    // Candidates handed to playbin whose first data has not reached the output yet (stream id,
    // tag). Short tracks are read through at once, so several can wait in line.
    std::deque<std::pair<quint64, int>> handedOff;

    // Starts the background check of the track that follows the one tagged tag. Mutex held.
    void checkFollowerLocked(const std::shared_ptr<Shared> &self, int tag);
};

// Clears the previous candidate first, so an older check that finishes later sees a different
// nextId and discards its result. With gapless off, no follower or no following track, the state
// stays None and aboutToFinish does nothing.
void AudioPlayer::Shared::checkFollowerLocked(const std::shared_ptr<Shared> &self, int tag)
{
    nextId = 0;
    nextState = Next::None;
    nextUri.clear();
    nextPcm.reset();
    if (!gapless || !follower)
        return;
    std::optional<AudioTrack> track = follower(tag);
    if (!track)
        return;
    const quint64 id = ++lastId;
    nextId = id;
    nextState = Next::Checking;
    nextTag = track->tag;
    // The check runs off the GUI thread: a discoverer may take a while on a bad file.
    QThreadPool::globalInstance()->start([shared = self, id, track = std::move(*track)] {
        std::unique_ptr<PcmSource> pcm;
        QByteArray uri;
        bool good = false;
        // A PCM track is checked by opening its source, and that opened source is the one later
        // played.
        if (track.pcm) {
            pcm = track.pcm();
            good = pcm != nullptr;
        } else {
            uri = fileUri(track.file);
            good = !uri.isEmpty() && fileIsPlayable(uri);
        }
        std::lock_guard lock(shared->mutex);
        // A newer candidate or clearNext() has replaced this one, so its result is dropped.
        if (shared->nextId != id)
            return;
        shared->nextState = good ? Next::Good : Next::Bad;
        shared->nextUri = uri;
        shared->nextPcm = std::move(pcm);
        // Wakes aboutToFinish if it is waiting on this check.
        shared->checked.notify_all();
    });
}

// GStreamer's callbacks, friends of the player so they can reach its shared state.
struct AudioBridge
{
    using Shared = AudioPlayer::Shared;
    static GstBusSyncReply busSync(GstBus *, GstMessage *message, gpointer user);
    static void aboutToFinish(GstElement *playbin, gpointer user);
    static void sourceSetup(GstElement *, GstElement *source, gpointer user);
    static void elementSetup(GstElement *, GstElement *element, gpointer) { AttachMp3Trim(element); }
};

// As a sync handler it runs on whichever thread posts the message. It forwards only EOS, errors,
// stream starts and the pipeline reaching PLAYING, and drops every message, so nothing queues on
// the bus.
GstBusSyncReply AudioBridge::busSync(GstBus *, GstMessage *message, gpointer user)
{
    auto *shared = static_cast<Shared *>(user);
    const int type = GST_MESSAGE_TYPE(message);
    bool fromPipeline = false;
    int newState = 0;
    switch (type) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_STREAM_START:
        break;
    case GST_MESSAGE_STATE_CHANGED: {
        GstState state;
        gst_message_parse_state_changed(message, nullptr, &state, nullptr);
        fromPipeline = GST_IS_PIPELINE(GST_MESSAGE_SRC(message));
        // State changes of child elements, and pipeline states other than PLAYING, go no further.
        if (!fromPipeline || state != GST_STATE_PLAYING) {
            gst_message_unref(message);
            return GST_BUS_DROP;
        }
        newState = state;
        break;
    }
    default:
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
    // The generation is read when the message is posted, not when it is handled, so a stop()
    // between the two makes handleMessage ignore it.
    const quint64 generation = shared->generation.load();
    AudioPlayer *owner = shared->owner;
    QMetaObject::invokeMethod(
        owner,
        [owner, generation, type, fromPipeline, newState] {
            owner->handleMessage(generation, type, fromPipeline, newState);
        },
        Qt::QueuedConnection);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// Called on a streaming thread once playbin has read the current track to its end; setting "uri"
// here is what makes the next track follow without a gap. If the wait times out, the state is
// still Checking, nothing is set and the track ends with EOS.
void AudioBridge::aboutToFinish(GstElement *playbin, gpointer user)
{
    auto *shared = static_cast<Shared *>(user);
    std::unique_lock lock(shared->mutex);
    // Short local files are read to their end long before they finish playing, so the check
    // of the candidate may still be running. The output keeps playing what it holds meanwhile.
    shared->checked.wait_for(lock, std::chrono::seconds(6),
                             [shared] { return shared->nextState != Shared::Next::Checking; });
    if (!shared->gapless || shared->nextState != Shared::Next::Good)
        return;
    if (shared->nextPcm) {
        shared->pcmForSource = std::move(shared->nextPcm);
        g_object_set(playbin, "uri", "appsrc://", nullptr);
    } else {
        // The file was good when checked; if it has gone since, the track ends normally.
        gchar *name = g_filename_from_uri(shared->nextUri.constData(), nullptr, nullptr);
        const bool there = name && access(name, R_OK) == 0;
        g_free(name);
        if (!there)
            return;
        g_object_set(playbin, "uri", shared->nextUri.constData(), nullptr);
    }
    // Queued in handoff order; each later stream start in handleMessage pops the front.
    shared->handedOff.emplace_back(shared->nextId, shared->nextTag);
    // Its own follower is checked now: a short track may run out before the GUI thread hears
    // that it started.
    shared->checkFollowerLocked(shared->self.lock(), shared->nextTag);
}

void AudioBridge::sourceSetup(GstElement *, GstElement *source, gpointer user)
{
    if (!GST_IS_APP_SRC(source))
        return;
    auto *shared = static_cast<Shared *>(user);
    auto *feed = new PcmFeed;
    {
        std::lock_guard lock(shared->mutex);
        // Takes the source stored last by play() or aboutToFinish and leaves the slot empty, so
        // each source feeds one appsrc only.
        feed->source = std::move(shared->pcmForSource);
    }
    GstAppSrc *appsrc = GST_APP_SRC(source);
    GstCaps *caps = gst_caps_from_string("audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved");
    gst_app_src_set_caps(appsrc, caps);
    gst_caps_unref(caps);
    // Time format matches the PTS that feedNeedData computes; the STREAM type means the source
    // cannot seek.
    g_object_set(appsrc, "format", GST_FORMAT_TIME, "stream-type", GST_APP_STREAM_TYPE_STREAM, nullptr);
    if (!feed->source) {
        delete feed;
        // The error reaches handleMessage as an ERROR message and becomes failed() or ended().
        GST_ELEMENT_ERROR(appsrc, RESOURCE, NOT_FOUND, ("No audio track to play"), (nullptr));
        return;
    }
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = feedNeedData;
    gst_app_src_set_callbacks(appsrc, &callbacks, feed, deleteFeed);
}

AudioPlayer::AudioPlayer(QObject *parent) : AudioPlayer(Options{}, parent) {}

AudioPlayer::AudioPlayer(const Options &options, QObject *parent)
    : QObject(parent), options_(options), shared_(std::make_shared<Shared>())
{
    InitAudio();
    shared_->owner = this;
    // aboutToFinish relies on this to hand the background check a shared_ptr.
    shared_->self = shared_;
    shared_->gapless = options.gapless;
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, &AudioPlayer::onWatchdog);

    playbin_ = gst_element_factory_make("playbin", nullptr);
    if (!playbin_)
        return; // no GStreamer plugins: every track fails, silently
    gst_object_ref_sink(playbin_);
    g_object_set(playbin_, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, nullptr);
    // outputRate_ stays 0 without a fixed format, and makeOutput then leaves the sink unconverted.
    if (options.fixedFormat)
        outputRate_ =
            options.outputRate > 0 ? options.outputRate : ServerOutputRate().value_or(kFallbackRate);
    // If the output cannot be built, playbin keeps its default audio sink and sink() returns
    // nullptr.
    if (GstElement *output = makeOutput(options.sink, outputRate_, &sink_))
        g_object_set(playbin_, "audio-sink", output, nullptr);
    GstBus *bus = gst_element_get_bus(playbin_);
    // The raw Shared pointer is the user data of every callback; the destructor removes the
    // handler and these signals before the player's reference to Shared is released.
    gst_bus_set_sync_handler(bus, AudioBridge::busSync, shared_.get(), nullptr);
    gst_object_unref(bus);
    g_signal_connect(playbin_, "about-to-finish", G_CALLBACK(AudioBridge::aboutToFinish), shared_.get());
    g_signal_connect(playbin_, "source-setup", G_CALLBACK(AudioBridge::sourceSetup), shared_.get());
    if (options.trimMp3)
        g_signal_connect(playbin_, "element-setup", G_CALLBACK(AudioBridge::elementSetup), nullptr);
}

AudioPlayer::~AudioPlayer()
{
    stop();
    if (!playbin_)
        return;
    GstBus *bus = gst_element_get_bus(playbin_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    g_signal_handlers_disconnect_by_data(playbin_, shared_.get());
    gst_object_unref(playbin_);
}

// Every outcome, even an immediate failure, goes through failLater, so no signal is emitted from
// inside play().
quint64 AudioPlayer::play(const AudioTrack &track)
{
    stop();
    const quint64 id = ++shared_->lastId;
    current_ = id;
    if (!playbin_) {
        failLater(id);
        return id;
    }
    QByteArray uri;
    if (track.pcm) {
        std::unique_ptr<PcmSource> source = track.pcm();
        if (source) {
            std::lock_guard lock(shared_->mutex);
            // The PCM is stored before the URI is set so that source-setup finds it; a factory
            // returning nullptr leaves uri empty and the track fails.
            shared_->pcmForSource = std::move(source);
            uri = "appsrc://";
        }
    } else {
        uri = fileUri(track.file);
    }
    if (uri.isEmpty()) {
        failLater(id);
        return id;
    }
    {
        std::lock_guard lock(shared_->mutex);
        // The follower check starts before playback, so it can finish while the current track
        // plays.
        shared_->checkFollowerLocked(shared_, track.tag);
    }
    g_object_set(playbin_, "uri", uri.constData(), nullptr);
    if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stop();
        // stop() reset current_ to 0; it is set again so the deferred failure's check matches.
        current_ = id;
        failLater(id);
        return id;
    }
    // If the pipeline has not reached PLAYING within watchdogMs, onWatchdog stops it and reports
    // failure.
    watchdog_.start(options_.watchdogMs);
    return id;
}

void AudioPlayer::setFollower(AudioFollower follower)
{
    std::lock_guard lock(shared_->mutex);
    shared_->follower = std::move(follower);
}

// A waiting aboutToFinish wakes, sees None and lets the current track end normally; a running
// check sees nextId 0 and discards its result.
void AudioPlayer::clearNext()
{
    std::lock_guard lock(shared_->mutex);
    shared_->nextId = 0;
    shared_->nextState = Shared::Next::None;
    shared_->nextUri.clear();
    shared_->nextPcm.reset();
    shared_->checked.notify_all();
}

// Order matters: the candidate is cleared so a waiting streaming thread returns before the
// pipeline goes to NULL; the generation is bumped afterwards, so anything posted up to then is
// ignored; handedOff and pcmForSource are emptied so nothing stale reaches the next play().
void AudioPlayer::stop()
{
    watchdog_.stop();
    clearNext(); // also releases a streaming thread waiting for the candidate's check
    if (playbin_)
        gst_element_set_state(playbin_, GST_STATE_NULL);
    ++shared_->generation;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->handedOff.clear();
        shared_->pcmForSource.reset();
    }
    current_ = 0;
    playing_ = false;
    streamStarts_ = 0;
}

// Runs from the event loop after the caller returns. A play() or stop() in between changes
// current_ and cancels it, and so does the track having started.
void AudioPlayer::failLater(quint64 stream)
{
    QTimer::singleShot(0, this, [this, stream] {
        if (current_ == stream && !playing_) {
            current_ = 0;
            emit failed(stream);
        }
    });
}

// Only a start that never reached PLAYING is stopped and reported.
void AudioPlayer::onWatchdog()
{
    if (playing_ || current_ == 0)
        return;
    const quint64 stream = current_;
    stop();
    emit failed(stream);
}

// Runs on the owner's thread through busSync's queued call; messages from before the last stop(),
// or with no current stream, are ignored.
void AudioPlayer::handleMessage(quint64 generation, int type, bool fromPipeline, int newState)
{
    if (generation != shared_->generation.load() || current_ == 0)
        return;
    const quint64 stream = current_;
    switch (type) {
    case GST_MESSAGE_STATE_CHANGED:
        if (fromPipeline && newState == GST_STATE_PLAYING && !playing_) {
            playing_ = true;
            watchdog_.stop();
            emit started(stream);
        }
        break;
    case GST_MESSAGE_STREAM_START:
        // The first stream start belongs to the track play() started, and each later one means
        // playbin moved to a handed-off candidate. For example, if A hands off B and then C,
        // stream starts 2 and 3 pop B and C in turn, set current_ and emit advanced() each time.
        if (++streamStarts_ > 1) {
            quint64 next = 0;
            int tag = -1;
            {
                std::lock_guard lock(shared_->mutex);
                if (!shared_->handedOff.empty()) {
                    std::tie(next, tag) = shared_->handedOff.front();
                    shared_->handedOff.pop_front();
                }
            }
            if (next) {
                current_ = next;
                emit advanced(next, tag);
            }
        }
        break;
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR: {
        // A track that played and then broke has ended as far as the listener is concerned;
        // one that never played could not be played. Either way the pipeline is released.
        const bool wasPlaying = playing_;
        // stop() also bumps the generation, so later queued messages from this pipeline are
        // dropped.
        stop();
        if (wasPlaying)
            emit ended(stream);
        else
            emit failed(stream);
        break;
    }
    default:
        break;
    }
}

} // namespace kalido::audio
