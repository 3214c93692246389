/*
 * Cuts MP3 encoder delay and padding from an audio decoder's output by means of a probe on the
 * decoder's source pad. AttachMp3Trim installs the probe, which owns a fresh Trim. On the first
 * buffer of each stream, Trim decides whether to trim. It checks the decoder's sink caps, the
 * negotiated output caps and the gapless header of the file that the enclosing uridecodebin reads.
 * When trimming, samples up to `skip` are dropped or truncated, and timestamps are rewritten to
 * run on from the first buffer's PTS. When the header records padding, the last endCut samples are
 * held back and released as more output arrives; at end of stream the padding is cut from the held
 * tail, and the rest is chained to the peer before the end-of-stream event passes. A new stream
 * start resets the state, and a flush turns trimming off.
 */
#include "platform/audio/Mp3Trim.h"

#include "platform/audio/Mp3Gapless.h"

#include <cstring>
#include <deque>
#include <gst/audio/audio.h>
#include <gst/gst.h>

namespace kalido::audio {

namespace {

// The file an element of playbin reads: the URI of the uridecodebin above it.
QByteArray sourceFile(GstElement *element)
{
    QByteArray file;
    // Each gst_object_get_parent returns a new reference, so the level left behind is unreffed
    // before moving up. The walk ends at the first ancestor that has a uri property, or at the top
    // with an empty result.
    for (GstObject *o = gst_object_get_parent(GST_OBJECT(element)); o;) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(o), "uri")) {
            gchar *uri = nullptr;
            g_object_get(o, "uri", &uri, nullptr);
            // A URI that is not a local file converts to null and gives an empty name, and decide
            // then leaves trimming off.
            gchar *name = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
            file = name ? QByteArray(name) : QByteArray();
            g_free(name);
            g_free(uri);
            gst_object_unref(o);
            break;
        }
        GstObject *up = gst_object_get_parent(o);
        gst_object_unref(o);
        o = up;
    }
    return file;
}

// True only when the caps currently on the decoder's sink pad are MPEG-1 layer 3. For example,
// mpegversion 1 with layer 2 gives false, and so does a sink pad with no caps yet.
bool decodesMp3(GstPad *srcPad)
{
    GstElement *decoder = gst_pad_get_parent_element(srcPad);
    if (!decoder)
        return false;
    bool mp3 = false;
    if (GstPad *sink = gst_element_get_static_pad(decoder, "sink")) {
        if (GstCaps *caps = gst_pad_get_current_caps(sink)) {
            const GstStructure *s = gst_caps_get_structure(caps, 0);
            // layer defaults to 3, so caps without a layer field still count as MP3 when
            // mpegversion is 1; mpegversion itself must be present.
            gint version = 0, layer = 3;
            gst_structure_get_int(s, "layer", &layer);
            mp3 = gst_structure_has_name(s, "audio/mpeg") &&
                  gst_structure_get_int(s, "mpegversion", &version) && version == 1 && layer == 3;
            gst_caps_unref(caps);
        }
        gst_object_unref(sink);
    }
    gst_object_unref(decoder);
    return mp3;
}

// Per-pad trimming state, passed to the probe as user data and deleted by deleteTrim when the
// probe goes.
struct Trim
{
    // Undecided until the first buffer of each stream; Off lets everything through unchanged for
    // the rest of that stream.
    enum class Mode { Undecided, Off, On } mode = Mode::Undecided;
    Mp3Gapless gapless;
    qint64 endCut = 0; // samples of padding still in the decoder's output at the end
    int rate = 0;
    int bpf = 0;
    qint64 decoded = 0; // samples seen
    qint64 kept = 0;    // samples passed on
    // PTS of the stream's first buffer, the base for every rewritten timestamp.
    GstClockTime origin = GST_CLOCK_TIME_NONE;
    // Output held back so the padding can be cut once the end is known.
    std::deque<GstBuffer *> held;
    // Sum of samples() over held, kept in step on every push and pop.
    qint64 heldSamples = 0;
    // Set while this object pushes a buffer itself, so that the probe lets that buffer through
    // instead of handling it a second time.
    bool pushing = false;

    ~Trim() { dropHeld(); }

    void dropHeld()
    {
        for (GstBuffer *b : held)
            gst_buffer_unref(b);
        held.clear();
        heldSamples = 0;
    }

    // Prefers the audio meta's sample count, otherwise divides the bytes by bpf; for example, 4608
    // bytes of stereo 16-bit audio (bpf 4) is 1152 samples.
    qint64 samples(GstBuffer *b) const
    {
        if (const GstAudioMeta *meta = gst_buffer_get_audio_meta(b))
            return qint64(meta->samples);
        return qint64(gst_buffer_get_size(b)) / bpf;
    }

    void decide(GstPad *pad)
    {
        // Off is set first, so any early return leaves this stream untrimmed and it is not decided
        // again.
        mode = Mode::Off;
        if (!decodesMp3(pad))
            return;
        GstCaps *caps = gst_pad_get_current_caps(pad);
        GstAudioInfo info;
        // Rate and bpf must be positive, because both are later used as divisors.
        const bool ok = caps && gst_audio_info_from_caps(&info, caps) && info.rate > 0 && info.bpf > 0;
        if (caps)
            gst_caps_unref(caps);
        if (!ok)
            return;
        GstElement *decoder = gst_pad_get_parent_element(pad);
        const QByteArray file = decoder ? sourceFile(decoder) : QByteArray();
        if (decoder)
            gst_object_unref(decoder);
        const std::optional<Mp3Gapless> g = file.isEmpty() ? std::nullopt : ReadMp3Gapless(file);
        if (!g)
            return;
        gapless = *g;
        // For example, decoded 115200, skip 1105 and length 113000 give 1095 samples of end
        // padding. An unknown frame count (decoded -1) gives 0, and then nothing is ever held.
        endCut =
            gapless.decoded >= 0 ? std::max<qint64>(0, gapless.decoded - gapless.skip - gapless.length) : 0;
        rate = info.rate;
        bpf = info.bpf;
        mode = Mode::On;
    }

    void reset()
    {
        dropHeld();
        mode = Mode::Undecided;
        decoded = kept = 0;
        origin = GST_CLOCK_TIME_NONE;
    }

    // Clearing pushing only after gst_pad_push returns covers the probe call that the push makes
    // on this same pad.
    GstFlowReturn push(GstPad *pad, GstBuffer *b)
    {
        pushing = true;
        const GstFlowReturn flow = gst_pad_push(pad, b);
        pushing = false;
        return flow;
    }

    // Pushes from the front while what remains would still cover keepAtLeast samples, and stops at
    // the first flow that is not OK. For example, with two buffers of 1152 held and keepAtLeast
    // 1095, the first goes (1152 ≥ 1095) and the second stays.
    GstFlowReturn pushHeld(GstPad *pad, qint64 keepAtLeast)
    {
        GstFlowReturn flow = GST_FLOW_OK;
        while (!held.empty() && heldSamples - samples(held.front()) >= keepAtLeast) {
            GstBuffer *b = held.front();
            held.pop_front();
            heldSamples -= samples(b);
            flow = push(pad, b);
            if (flow != GST_FLOW_OK)
                break;
        }
        return flow;
    }

    // At the end of the stream the pad already counts as finished and refuses buffers, so the
    // rest goes straight to the element it feeds, ahead of the end-of-stream event.
    void chainHeld(GstPad *pad)
    {
        // Without a peer the held buffers are only unreffed; either way held ends up empty.
        GstPad *peer = gst_pad_get_peer(pad);
        while (!held.empty()) {
            GstBuffer *b = held.front();
            held.pop_front();
            if (peer)
                gst_pad_chain(peer, b);
            else
                gst_buffer_unref(b);
        }
        heldSamples = 0;
        if (peer)
            gst_object_unref(peer);
    }

    // At the end of a whole file the last endCut samples are padding. A file that ends early
    // (cut off) keeps everything: what is missing is music, not padding.
    void cutPadding()
    {
        // Cuts only when the samples seen equal the header's decoded total. For example, a header
        // total of 115200 with only 90000 seen cuts nothing.
        qint64 cut = gapless.decoded == decoded ? endCut : 0;
        while (cut > 0 && !held.empty()) {
            GstBuffer *last = held.back();
            const qint64 n = samples(last);
            // Whole buffers that fit inside the cut are dropped from the back; the buffer that
            // straddles it is truncated to its first n - cut samples.
            if (n <= cut) {
                held.pop_back();
                gst_buffer_unref(last);
                heldSamples -= n;
                cut -= n;
            } else {
                // Truncating drops the duration; the position after this buffer is where the
                // next track starts, so it must be right.
                const GstClockTime pts = GST_BUFFER_PTS(last);
                GstBuffer *b =
                    gst_buffer_make_writable(gst_audio_buffer_truncate(last, bpf, 0, gsize(n - cut)));
                GST_BUFFER_PTS(b) = pts;
                // For example, 100 samples kept at 44100 Hz gives 2267573 ns.
                GST_BUFFER_DURATION(b) = gst_util_uint64_scale(guint64(n - cut), GST_SECOND, guint64(rate));
                held.back() = b;
                heldSamples -= cut;
                cut = 0;
            }
        }
    }

    GstPadProbeReturn onBuffer(GstPad *pad, GstPadProbeInfo *info)
    {
        // Deciding waits for the first buffer, when the output caps are set and the decoder sits
        // in its bin.
        if (mode == Mode::Undecided)
            decide(pad);
        if (mode != Mode::On)
            return GST_PAD_PROBE_OK;
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const qint64 n = samples(buffer);
        const qint64 start = decoded;
        decoded += n;
        if (origin == GST_CLOCK_TIME_NONE)
            origin = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : 0;
        // Samples of this buffer still inside the skip. With skip 1105 and buffers of 1152
        // samples, the first buffer (start 0) gives 1105 and keeps 47; the second (start 1152)
        // gives 0.
        const qint64 from = std::clamp<qint64>(gapless.skip - start, 0, n);
        if (from == n)
            return GST_PAD_PROBE_DROP;
        // From here the probe owns the buffer: the pad gets it back only through the data slot,
        // and HANDLED tells the pad it was consumed.
        GST_PAD_PROBE_INFO_DATA(info) = nullptr;
        if (from > 0)
            buffer = gst_audio_buffer_truncate(buffer, bpf, gsize(from), gsize(n - from));
        if (!buffer)
            return GST_PAD_PROBE_HANDLED;
        buffer = gst_buffer_make_writable(buffer);
        // Timestamps run on from the stream's start, so the trimmed music starts where the
        // stream does and nothing is left to wait for in between.
        const qint64 k = n - from;
        // Both ends are scaled from total kept samples rather than summed durations, so rounding
        // never drifts. For example, kept 47 at 44100 Hz begins the next buffer at origin +
        // 1065759 ns.
        const GstClockTime begin = origin + gst_util_uint64_scale(guint64(kept), GST_SECOND, guint64(rate));
        kept += k;
        GST_BUFFER_PTS(buffer) = begin;
        GST_BUFFER_DURATION(buffer) =
            origin + gst_util_uint64_scale(guint64(kept), GST_SECOND, guint64(rate)) - begin;
        // With no end padding nothing is held, and the rewritten buffer continues through the pad.
        if (endCut == 0) {
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            return GST_PAD_PROBE_OK;
        }
        held.push_back(buffer);
        heldSamples += k;
        // The flow of any pushes is reported as the result for this buffer.
        GST_PAD_PROBE_INFO_FLOW_RETURN(info) = pushHeld(pad, endCut);
        return GST_PAD_PROBE_HANDLED;
    }

    GstPadProbeReturn onEvent(GstPad *pad, GstEvent *event)
    {
        switch (GST_EVENT_TYPE(event)) {
        // Padding is cut and the rest delivered before the EOS itself passes on, since the probe
        // returns OK.
        case GST_EVENT_EOS:
            cutPadding();
            chainHeld(pad);
            break;
        case GST_EVENT_STREAM_START:
            // Output left from the previous stream goes out untrimmed at its end, and the reset
            // makes the next buffer decide again.
            chainHeld(pad);
            reset();
            break;
        case GST_EVENT_FLUSH_STOP:
            // After a seek the position in the file is unknown; play on untrimmed.
            dropHeld();
            if (mode == Mode::On)
                mode = Mode::Off;
            break;
        default:
            break;
        }
        return GST_PAD_PROBE_OK;
    }
};

GstPadProbeReturn probe(GstPad *pad, GstPadProbeInfo *info, gpointer user)
{
    auto *trim = static_cast<Trim *>(user);
    // Buffers pushed by Trim itself pass straight through.
    if (trim->pushing)
        return GST_PAD_PROBE_OK;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)
        return trim->onBuffer(pad, info);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM)
        return trim->onEvent(pad, GST_PAD_PROBE_INFO_EVENT(info));
    return GST_PAD_PROBE_OK;
}

// Destroy notify for the probe's user data, called by GStreamer when the probe is removed.
void deleteTrim(gpointer user)
{
    delete static_cast<Trim *>(user);
}

} // namespace

void AttachMp3Trim(GstElement *element)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    const gchar *klass =
        factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    // Only elements whose factory class names both "Decoder" and "Audio", such as
    // "Codec/Decoder/Audio", get a probe.
    if (!klass || !std::strstr(klass, "Decoder") || !std::strstr(klass, "Audio"))
        return;
    GstPad *src = gst_element_get_static_pad(element, "src");
    if (!src)
        return;
    // Each attach installs its own Trim on the static src pad, watching buffers and downstream
    // events.
    gst_pad_add_probe(src, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      probe, new Trim, deleteTrim);
    gst_object_unref(src);
}

} // namespace kalido::audio
