/*
 * Asks the PulseAudio-compatible sound server for the sample rate of its default sink, driving a
 * private mainloop by hand until an answer arrives or the deadline passes. The Query's step moves
 * from Connecting to AskServer once the context is ready, then to AskSink when the server names a
 * default sink. It moves to Done when the sink list ends, when the server names no sink, or when a
 * request cannot be sent. The sink's own rate is preferred, and the server's default rate fills in
 * when the sink gives none.
 */
#include "platform/audio/AudioServer.h"

#include <chrono>
#include <memory>
#include <pulse/pulseaudio.h>
#include <string>

namespace kalido::audio {

namespace {

struct Query
{
    enum class Step { Connecting, AskServer, AskSink, Done } step = Step::Connecting;
    std::string sinkName;
    std::optional<int> rate;
    // Server default rate, kept as the fallback.
    int serverRate = 0;
};

// Called once per sink with eol 0, then once more with eol nonzero (negative on error); only that
// final call ends the query.
void onSink(pa_context *, const pa_sink_info *info, int eol, void *user)
{
    auto *q = static_cast<Query *>(user);
    if (eol == 0 && info && info->sample_spec.rate > 0)
        q->rate = int(info->sample_spec.rate);
    if (eol != 0) {
        if (!q->rate && q->serverRate > 0)
            q->rate = q->serverRate;
        q->step = Query::Step::Done;
    }
}

void onServer(pa_context *, const pa_server_info *info, void *user)
{
    auto *q = static_cast<Query *>(user);
    if (info) {
        q->serverRate = int(info->sample_spec.rate);
        if (info->default_sink_name)
            q->sinkName = info->default_sink_name;
    }
    // With no default sink name the query ends here, carrying the server's rate if it gave one.
    q->step = q->sinkName.empty() ? Query::Step::Done : Query::Step::AskSink;
    if (q->sinkName.empty() && q->serverRate > 0)
        q->rate = q->serverRate;
}

void release(pa_operation *op, Query &q)
{
    if (op)
        pa_operation_unref(op);
    else
        q.step = Query::Step::Done; // the request could not be sent: no answer will come
}

} // namespace

std::optional<int> ServerOutputRate(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_ptr<pa_mainloop, decltype(&pa_mainloop_free)> loop(pa_mainloop_new(), pa_mainloop_free);
    if (!loop)
        return std::nullopt;
    std::unique_ptr<pa_context, decltype(&pa_context_unref)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Kalido"), pa_context_unref);
    // NOAUTOSPAWN keeps the connect from starting a server when none runs.
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return std::nullopt;
    Query q;
    while (q.step != Query::Step::Done) {
        // Time left in microseconds; it also bounds each poll below.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        if (q.step == Query::Step::Connecting) {
            const pa_context_state_t state = pa_context_get_state(context.get());
            // A failed or terminated context means no server will answer.
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            if (state == PA_CONTEXT_READY) {
                q.step = Query::Step::AskServer;
                release(pa_context_get_server_info(context.get(), onServer, &q), q);
            }
        } else if (q.step == Query::Step::AskSink && !q.sinkName.empty()) {
            // The name is moved out and cleared, so the sink request goes out once however many
            // loop turns follow.
            const std::string name = std::move(q.sinkName);
            q.sinkName.clear();
            release(pa_context_get_sink_info_by_name(context.get(), name.c_str(), onSink, &q), q);
        }
        if (q.step == Query::Step::Done)
            break;
        if (pa_mainloop_prepare(loop.get(), int(left.count())) < 0 || pa_mainloop_poll(loop.get()) < 0 ||
            pa_mainloop_dispatch(loop.get()) < 0)
            break;
    }
    // The context is freed before the mainloop because the unique_ptrs are destroyed in reverse
    // order of declaration.
    pa_context_disconnect(context.get());
    // A timeout or loop error gives none; Done can still carry no rate when neither answer
    // supplied one.
    if (q.step != Query::Step::Done)
        return std::nullopt;
    return q.rate;
}

} // namespace kalido::audio
