#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

namespace kalido {

// The number of transition effects, numbered 1 to TransitionCount. The table of effects is
// checked against it when it is compiled.
inline constexpr int TransitionCount = 164;

// One run of a transition effect from a start frame to a new picture. An effect may keep state
// between frames (random orders, strip layouts); make a new object for every run.
class TTransition
{
public:
    virtual ~TTransition() = default;

    // Draws the frame at progress t into out on the calling thread. from, to and out have the
    // same size and Format_RGB32. At t <= 0 the frame is from, at t >= 1 it is to.
    void Render(QImage &out, const QImage &from, const QImage &to, double t);

    // The same frame, painted as horizontal bands on all cores; byte for byte what Render
    // draws. bands = 0 picks a count for the frame height and the machine.
    void RenderBanded(QImage &out, const QImage &from, const QImage &to, double t, int bands = 0);

protected:
    // Called once per frame, on the calling thread, before any band is painted: layouts and
    // buffers that depend on the frame size or the progress are made here.
    virtual void Prepare(QSize size, double t);

    // Paints the rows band of out for 0 < t < 1; out holds no particular content in band on
    // entry, and nothing outside band may be touched. Bands of one frame are painted at the
    // same time on several threads, so Paint must not change the object.
    virtual void Paint(QImage &out, const QImage &from, const QImage &to, double t,
                       const QRect &band) const = 0;

private:
    void render(QImage &out, const QImage &from, const QImage &to, double t, int bands);
};

// The effect with number effect (1 to TransitionCount); nullptr for any other number.
std::unique_ptr<TTransition> CreateTransition(int effect);

// The effect's English name ("Cross Fade"); empty for an unknown number.
QString TransitionName(int effect);

// Convenience for tools and tests: one frame of a fresh run of the effect.
QImage RenderTransitionFrame(int effect, const QImage &from, const QImage &to, double t);

} // namespace kalido
