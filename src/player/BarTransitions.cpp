// Bars and blinds: strips of the new picture that grow across the frame.
#include "player/TransitionFamilies.h"

#include <algorithm>

namespace kalido::transitions {

namespace {
// Each bar covers 1/16 of the frame across its direction.
constexpr int BarCount = 16;
} // namespace

// One delay per bar is drawn from seed, so the same seed repeats the same bar order on every
// frame.
BarsTransition::BarsTransition(Side first, Pattern pattern, uint32_t seed) : first_(first), pattern_(pattern)
{
    Random random(seed);
    for (int i = 0; i < BarCount; ++i)
        delays_.push_back(random.unit());
}

void BarsTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                           const QRect &band) const
{
    // The band starts as the old picture; the grown part of each bar is then copied from the new
    // one.
    copyRows(out, from, band);
    BandPainter p(out, band);
    const QSizeF size(out.size());
    const bool rows = isHorizontal(first_);
    const Side second = first_ == Side::Left    ? Side::Right
                        : first_ == Side::Right ? Side::Left
                        : first_ == Side::Top   ? Side::Bottom
                                                : Side::Top;
    const double across = rows ? size.height() : size.width();
    const double depth = depthOf(first_, size);
    for (int i = 0; i < BarCount; ++i) {
        const bool odd = i % 2;
        Side side = first_;
        // By default every bar grows from first_, starting at delay × 0.5 over a length of 0.5;
        // for example, delay 0.6 gives start 0.3.
        double start = delays_[size_t(i)] * 0.5, length = 0.5;
        if (pattern_ == OneThenOther) {
            // The second set starts while the last bars of the first are still growing.
            side = odd ? second : first_;
            // Even bars start between 0 and 0.3 and odd bars between 0.4 and 0.7, each over a
            // length of 0.3.
            start = (odd ? 0.4 : 0.0) + delays_[size_t(i)] * 0.3;
            length = 0.3;
        } else if (pattern_ == Alternate) {
            side = odd ? second : first_;
        }
        const double grown = depth * window(t, start, length);
        if (grown <= 0)
            continue;
        // Bar i spans this share of the cross axis; for example, bar 3 of a 1080-pixel height runs
        // from 202.5 to 270.
        const double a = across * i / BarCount, b = across * (i + 1) / BarCount;
        QRectF r = stripFromSide(side, size, 0, grown);
        // The strip from the side is limited to the bar's own band.
        r = rows ? QRectF(r.left(), a, r.width(), b - a) : QRectF(a, r.top(), b - a, r.height());
        copyRect(p, to, r);
    }
}

BlindsTransition::BlindsTransition(Side side, Slats slats, uint32_t seed) : side_(side), slats_(slats)
{
    // Edges are fractions of the depth, from 0 to 1.
    edges_.push_back(0);
    if (slats_ == Slats::Uneven) {
        Random random(seed);
        double at = 0;
        while (at < 1) {
            // Each uneven slat is 0.03 to 0.15 of the depth, and the last edge is clamped to 1.
            at = std::min(1.0, at + 0.03 + 0.12 * random.unit());
            edges_.push_back(at);
        }
    } else {
        for (int k = 1; k <= 12; ++k)
            edges_.push_back(k / 12.0);
    }
}

void BlindsTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                             const QRect &band) const
{
    copyRows(out, from, band);
    BandPainter p(out, band);
    const QSizeF size(out.size());
    const double depth = depthOf(side_, size);
    for (size_t k = 0; k + 1 < edges_.size(); ++k) {
        const double a = edges_[k] * depth, b = edges_[k + 1] * depth;
        // Uneven slats start later the further their near edge lies from the side; even slats all
        // open with t.
        const double open = slats_ == Slats::Uneven ? window(t, edges_[k] * 0.4, 0.6) : t;
        if (open <= 0)
            continue;
        // Each slat grows from its near edge a toward its far edge b.
        copyRect(p, to, stripFromSide(side_, size, a, a + (b - a) * open));
    }
}

} // namespace kalido::transitions
