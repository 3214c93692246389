// Moving pictures: slides, pushes, expands, squeezes, build-ups and rolls.
#include "player/TransitionFamilies.h"

#include <QLinearGradient>
#include <QRegion>

#include <algorithm>

namespace kalido::transitions {

// The offset that puts a picture just outside the frame on that side; Left on an 800-pixel-wide
// frame gives (-800, 0).
QPointF outside(Side side, QSizeF size)
{
    switch (side) {
    case Side::Left:
        return {-size.width(), 0};
    case Side::Right:
        return {size.width(), 0};
    case Side::Top:
        return {0, -size.height()};
    case Side::Bottom:
        return {0, size.height()};
    }
    return {};
}

void SlideTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                            const QRect &band) const
{
    copyRows(out, from, band);
    BandPainter p(out, band);
    // The offset shrinks in step with 1 − t, so the new picture comes to rest at the origin at t =
    // 1.
    p.drawImage(QPointF(double(dx_) * out.width() * (1 - t), double(dy_) * out.height() * (1 - t)).toPoint(),
                to);
}

void SplitSlideTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                                 const QRect &band) const
{
    copyRows(out, from, band);
    BandPainter p(out, band);
    const double w = out.width(), h = out.height(), half = h / 2;
    // The top half comes down from above and the bottom half comes up from below, and they meet in
    // the middle. The lower half takes h − half rows.
    p.drawImage(QPointF(0, -half * (1 - t)).toPoint(), to, pixelRect(QRectF(0, 0, w, half)));
    p.drawImage(QPointF(0, half + half * (1 - t)).toPoint(), to, pixelRect(QRectF(0, half, w, h - half)));
}

void PushTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                           const QRect &band) const
{
    const QSizeF size(out.size());
    const QPointF enter = outside(side_, size); // where the new picture starts
    // The new picture is squeezed into a strip growing from the side, and the old one into the
    // strip that is left.
    if (kind_ == Squeeze) {
        // The two strips share their rounded edge, so together they cover the frame.
        const double depth = depthOf(side_, size);
        drawScaled(out, band, stripFromSide(side_, size, 0, depth * t), to);
        drawScaled(out, band, stripFromSide(side_, size, depth * t, depth), from);
        return;
    }
    // SlideOut uncovers the new picture lying beneath. The other kinds draw both pictures over
    // black.
    if (kind_ == SlideOut)
        copyRows(out, to, band);
    else
        fillRows(out, band, qRgb(0, 0, 0));
    BandPainter p(out, band);
    const double oldSpeed = kind_ == Parallax ? 0.5 : 1.0;
    // The old picture moves opposite to the way the new one enters. Parallax moves it at half
    // speed, and the new picture, drawn after it, covers the overlap.
    p.drawImage((-enter * t * oldSpeed).toPoint(), from);
    if (kind_ != SlideOut)
        p.drawImage((enter * (1 - t)).toPoint(), to);
}

void ExpandTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                             const QRect &band) const
{
    copyRows(out, from, band);
    const double w = out.width(), h = out.height();
    // horizontal is false only for Vertical, and vertical only for Horizontal. Halves tests
    // horizontal alone, so any axes other than Vertical split the picture left and right.
    const bool horizontal = axes_ != Axes::Vertical, vertical = axes_ != Axes::Horizontal;
    if (pieces_ == Pieces::Halves) {
        if (horizontal) {
            drawScaled(out, band, QRectF(0, 0, w / 2 * t, h), to, QRectF(0, 0, w / 2, h));
            drawScaled(out, band, QRectF(w - w / 2 * t, 0, w / 2 * t, h), to, QRectF(w / 2, 0, w / 2, h));
        } else {
            drawScaled(out, band, QRectF(0, 0, w, h / 2 * t), to, QRectF(0, 0, w, h / 2));
            drawScaled(out, band, QRectF(0, h - h / 2 * t, w, h / 2 * t), to, QRectF(0, h / 2, w, h / 2));
        }
        return;
    }
    // The rectangle's offset is anchor_ times the space left over. An anchor of 0 pins it to the
    // left or top, and 1 to the right or bottom.
    const double rw = horizontal ? w * t : w, rh = vertical ? h * t : h;
    drawScaled(out, band, QRectF(anchor_.x * (w - rw), anchor_.y * (h - rh), rw, rh), to);
}

void ShrinkTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                             const QRect &band) const
{
    // This is the mirror of Expand: the new picture lies beneath, and the old one shrinks toward
    // the anchored point.
    copyRows(out, to, band);
    const double w = out.width(), h = out.height();
    const double rw = axes_ != Axes::Vertical ? w * (1 - t) : w,
                 rh = axes_ != Axes::Horizontal ? h * (1 - t) : h;
    drawScaled(out, band, QRectF(anchor_.x * (w - rw), anchor_.y * (h - rh), rw, rh), from);
}

void ExpandInTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                               const QRect &band) const
{
    copyRows(out, from, band);
    const double w = out.width(), h = out.height();
    QRegion ring(band);
    // The ring is the band minus a centred hole that shrinks with 1 − t, and the new picture is
    // drawn only in the ring. At t = 0.5 the hole is half the frame's size and the picture is
    // scaled 1.5 times.
    ring -= QRectF((w - w * (1 - t)) / 2, (h - h * (1 - t)) / 2, w * (1 - t), h * (1 - t)).toAlignedRect();
    const double scale = 2.0 - t;
    const QRectF target((w - w * scale) / 2, (h - h * scale) / 2, w * scale, h * scale);
    // Each rectangle of the ring is passed as the band, so drawScaled stays inside it.
    for (const QRect &part : ring)
        drawScaled(out, part, target, to);
}

void QuartersTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                               const QRect &band) const
{
    copyRows(out, from, band);
    BandPainter p(out, band);
    const double w = out.width(), h = out.height(), hw = w / 2, hh = h / 2;
    for (int q = 0; q < 4; ++q) {
        const double qx = q % 2, qy = q / 2;
        const QRectF source(qx * hw, qy * hh, hw, hh);
        if (motion_ == Motion::Slide) {
            // Each quarter starts half a frame outward, with qx·2 − 1 giving −1 or +1, and slides
            // back to its own place.
            const QPointF away((qx * 2 - 1) * hw * (1 - t), (qy * 2 - 1) * hh * (1 - t));
            p.drawImage((source.topLeft() + away).toPoint(), to, pixelRect(source));
        } else {
            const double rw = hw * t, rh = hh * t;
            drawScaled(out, band, QRectF(qx * (w - rw), qy * (h - rh), rw, rh), to, source);
        }
    }
}

void BuildUpTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                              const QRect &band) const
{
    copyRows(out, from, band);
    BandPainter p(out, band);
    const QSizeF size(out.size());
    const double depth = depthOf(side_, size);
    constexpr int Strips = 8;
    const double strip = depth / Strips;
    for (int k = 0; k < Strips; ++k) {
        // Windows overlap, so the next strip is on its way before the last one lands.
        constexpr double Flight = 0.15;
        // Strip k starts at k × 0.85 / 7 and flies for 0.15, so strip 0 starts at 0 and strip 7
        // lands at t = 1. Start times only grow with k, so the first strip not yet started ends
        // the loop.
        const double local = window(t, k * (1.0 - Flight) / (Strips - 1), Flight);
        if (local <= 0)
            break;
        const QRectF place = stripFromSide(side_, size, k * strip, (k + 1) * strip);
        // Each strip travels from the far edge to its place.
        const double travel = (depth - k * strip) * (1 - local);
        // travel is the distance from the strip's near edge to the far edge. Negating outside()
        // shifts the strip toward that far edge, and the shift falls to zero as local reaches 1.
        const QPointF shift = -outside(side_, QSizeF(travel, travel));
        const QRect source = pixelRect(place);
        p.drawImage(source.topLeft() + shift.toPoint(), to, source);
    }
}

void UnrollTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                             const QRect &band) const
{
    copyRows(out, from, band);
    BandPainter p(out, band);
    const QSizeF size(out.size());
    const double depth = depthOf(side_, size);
    const double roll = depth * 0.08;
    // The roll is 8% of the depth. The front runs depth + roll, so the roll has fully left the
    // frame at t = 1.
    const double front = t * (depth + roll);
    if (front > 0)
        copyRect(p, to, stripFromSide(side_, size, 0, std::min(front, depth)));
    if (front < depth) {
        // The roll shows the next stretch of the picture squeezed onto its curve.
        const QRectF target = stripFromSide(side_, size, front, std::min(depth, front + roll));
        // Twice the roll's width of the picture is squeezed into the roll.
        const QRectF source = stripFromSide(side_, size, front, std::min(depth, front + 2 * roll));
        drawScaled(out, band, target, to, source);
        // These strips have no thickness; only their centres are used, to point the shading along
        // the direction of travel.
        const QRectF near = stripFromSide(side_, size, front, front);
        const QRectF far = stripFromSide(side_, size, front + roll, front + roll);
        QLinearGradient shade(near.center(), far.center());
        shade.setColorAt(0, QColor(0, 0, 0, 150));
        shade.setColorAt(0.4, QColor(255, 255, 255, 60));
        shade.setColorAt(1, QColor(0, 0, 0, 170));
        p.fillRect(target, shade);
    }
}

} // namespace kalido::transitions
