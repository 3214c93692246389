// Fades, and the wipes that show the new picture through a growing shape.
#include "player/TransitionFamilies.h"

#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kalido::transitions {

namespace {
// Used to turn the frame's aspect angle into degrees for the diagonal sweep and to space the
// star's points.
constexpr double Pi = 3.14159265358979323846;
} // namespace

// Gives the corner as unit coordinates, one 0 or 1 per axis, which callers scale by the frame's
// width and height; BottomRight gives (1, 1). A value outside the four cases falls back to (0, 0),
// the top-left.
QPointF anchorOf(Corner corner)
{
    switch (corner) {
    case Corner::TopLeft:
        return {0, 0};
    case Corner::TopRight:
        return {1, 0};
    case Corner::BottomLeft:
        return {0, 1};
    case Corner::BottomRight:
        return {1, 1};
    }
    return {};
}

// Maps t to progress inside the span from start to start + length, held to 0..1; for example t =
// 0.5, start = 0.4, length = 0.15 gives 0.667, and any t past 0.55 gives 1.
double window(double t, double start, double length)
{
    return std::clamp((t - start) / length, 0.0, 1.0);
}

// --- Fades -------------------------------------------------------------------------------------

void FadeTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                           const QRect &band) const
{
    // The new picture starts at 1.3 times its size and settles to 1.0, centred; for a
    // 1000-pixel-wide frame at t = 0 it is 1300 wide at x = -150.
    if (kind_ == ZoomIn) {
        // The zoomed new picture goes straight into the frame (it covers it whole), and the old
        // one is blended over it on the painter's fast path: no frame of its own and one pass
        // fewer than blending the zoomed picture over a copy of the old one.
        const double scale = 1.0 + 0.3 * (1.0 - t);
        const QSizeF size = QSizeF(to.size()) * scale;
        drawScaled(out, band,
                   QRectF(QPointF((to.width() - size.width()) / 2, (to.height() - size.height()) / 2), size),
                   to);
        BandPainter p(out, band);
        p.setOpacity(1.0 - t);
        p.drawImage(0, 0, from);
        return;
    }
    // Only the cross fade starts from the old picture; the other fades work against black.
    if (kind_ == Cross)
        copyRows(out, from, band);
    else
        fillRows(out, band, qRgb(0, 0, 0));
    BandPainter p(out, band);
    switch (kind_) {
    case Cross:
        p.setOpacity(t);
        p.drawImage(0, 0, to);
        break;
    case Out:
        // The old picture goes dark; the new one follows the black.
        p.setOpacity(1.0 - t);
        p.drawImage(0, 0, from);
        break;
    case In:
        p.setOpacity(t);
        p.drawImage(0, 0, to);
        break;
    case OutThenIn:
        // The first half fades the old picture out to black and the second brings the new one in;
        // at t = 0.25 the old picture has opacity 0.5, and at t = 0.75 the new one does.
        p.setOpacity(t < 0.5 ? 1.0 - 2 * t : 2 * t - 1.0);
        p.drawImage(0, 0, t < 0.5 ? from : to);
        break;
    // ZoomIn has already returned above; this case only lets the switch name every kind.
    case ZoomIn:
        break;
    }
}

// --- Clip-shaped wipes ------------------------------------------------------------------------------

void ClipTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                           const QRect &band) const
{
    // Whichever picture is not drawn through the shape goes down first. With inverse() the old
    // picture is drawn through the shape over the new one.
    const bool inv = inverse();
    copyRows(out, inv ? to : from, band);
    BandPainter p(out, band);
    // The shape is built for the whole frame, not the band, so every band cuts the same outline.
    clip(p, QSizeF(out.size()), t);
    p.drawImage(0, 0, inv ? from : to);
}

void WipeTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                           const QRect &band) const
{
    copyRows(out, from, band);
    BandPainter p(out, band);
    const bool soft = edge_ == Edge::Soft;
    const QSizeF size(out.size());
    // depth is the frame's extent in the direction of travel. The front runs depth + feather so
    // that a soft edge has fully left at t = 1; with depth 1000 and t = 0.5, feather is 200, front
    // 600, and the new picture is solid up to 400 and soft from 400 to 600.
    const double depth = depthOf(side_, size);
    const double feather = soft ? depth * 0.2 : 0.0;
    const double front = t * (depth + feather);
    const double solid = std::max(0.0, front - feather);
    if (solid > 0)
        copyRect(p, to, stripFromSide(side_, size, 0, solid));
    if (soft) {
        constexpr int Steps = 16;
        // The feather is split into 16 slices whose opacity falls from 15.5/16 to 0.5/16. Slices
        // are held inside 0..depth, and those left empty are skipped.
        for (int i = 0; i < Steps; ++i) {
            const double a = std::max(0.0, front - feather + feather * i / Steps);
            const double b = std::min(depth, front - feather + feather * (i + 1) / Steps);
            if (b <= a)
                continue;
            p.setOpacity(1.0 - (i + 0.5) / Steps);
            copyRect(p, to, stripFromSide(side_, size, a, b));
        }
    }
}

// Each shape is turned into whole-pixel rectangles with toAlignedRect, which rounds outward.
void RectWipe::clip(QPainter &p, QSizeF size, double t) const
{
    const double w = size.width(), h = size.height();
    QRegion region;
    auto centred = [&](double rw, double rh) {
        return QRectF((w - rw) / 2, (h - rh) / 2, rw, rh).toAlignedRect();
    };
    switch (kind_) {
    case OutFromCenter:
        region = centred(w * t, h * t);
        break;
    case InToCenter:
        region = centred(w * (1 - t), h * (1 - t));
        break;
    case FromCorner: {
        const QPointF a = anchorOf(corner_);
        // A rectangle of w·t by h·t is placed so that its far side lies on the anchor's edges;
        // with the BottomRight anchor, x = w·(1 − t) puts its right side at w.
        region = QRectF(a.x() * w * (1 - t), a.y() * h * (1 - t), w * t, h * t).toAlignedRect();
        break;
    }
    case Horizon:
        region = centred(w, h * t);
        break;
    case VerticalCenter:
        region = centred(w * t, h);
        break;
    case InFromSides:
        region = centred(w * (1 - t), h);
        break;
    case Quarters:
        // Four rectangles grow from the four corners, with q's low bit choosing the right column
        // and its high bit the bottom row; at t = 1 each is a quarter of the frame and together
        // they tile it.
        for (int q = 0; q < 4; ++q) {
            const double qx = q % 2, qy = q / 2;
            const double rw = w / 2 * t, rh = h / 2 * t;
            region += QRectF(qx * (w - rw), qy * (h - rh), rw, rh).toAlignedRect();
        }
        break;
    }
    p.setClipRegion(region, Qt::IntersectClip);
}

void CurvedWipe::clip(QPainter &p, QSizeF size, double t) const
{
    // The curve's middle point is the mean of its ends and its control point, (f − b)/4 + (f +
    // b)/2 + (f − b)/4 = front. So the tip of the bulge is at front, and at t = 1 even the corners
    // reach depth.
    const double depth = depthOf(side_, size);
    const double across = isHorizontal(side_) ? size.height() : size.width();
    const double bulge = depth * 0.25;
    const double front = t * (depth + bulge);
    // Built for a wipe from the left, then turned to the side.
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(front - bulge, 0);
    path.quadTo(front + bulge, across / 2, front - bulge, across);
    path.lineTo(0, across);
    path.closeSubpath();
    // Right mirrors x about the width. Top swaps x and y. Bottom sends the depth x to y = height −
    // x and the across y to x.
    QTransform m;
    switch (side_) {
    case Side::Left:
        break;
    case Side::Right:
        m = QTransform(-1, 0, 0, 1, size.width(), 0);
        break;
    case Side::Top:
        m = QTransform(0, 1, 1, 0, 0, 0);
        break;
    case Side::Bottom:
        m = QTransform(0, -1, 1, 0, 0, size.height());
        break;
    }
    p.setClipPath(m.map(path), Qt::IntersectClip);
}

void CircularWipe::clip(QPainter &p, QSizeF size, double t) const
{
    // Half the diagonal reaches every corner from the centre. From a corner, the full diagonal is
    // needed to reach the opposite one.
    const double diag = std::hypot(size.width(), size.height());
    QPointF centre(size.width() / 2, size.height() / 2);
    double radius = diag / 2 * (kind_ == ToCenter ? 1 - t : t);
    if (kind_ == FromCorner) {
        const QPointF a = anchorOf(corner_);
        centre = QPointF(a.x() * size.width(), a.y() * size.height());
        radius = diag * t;
    }
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    p.setClipPath(path, Qt::IntersectClip);
}

void DiagonalWipe::clip(QPainter &p, QSizeF size, double t) const
{
    const double w = size.width(), h = size.height();
    const QPointF a = anchorOf(corner_);
    const double cx = a.x() * w, cy = a.y() * h;
    // The legs point inward from the anchor. Their ends lie at twice t times the sides, so the
    // long edge crosses the two neighbouring corners at t = 0.5 and passes the opposite corner at
    // t = 1.
    const double dx = a.x() > 0 ? -1 : 1, dy = a.y() > 0 ? -1 : 1;
    QPolygonF poly;
    poly << QPointF(cx, cy) << QPointF(cx + dx * 2 * t * w, cy) << QPointF(cx, cy + dy * 2 * t * h);
    QPainterPath path;
    path.addPolygon(poly);
    p.setClipPath(path, Qt::IntersectClip);
}

void SweepTransition::clip(QPainter &p, QSizeF size, double t) const
{
    const QPointF c(size.width() / 2, size.height() / 2);
    // The arc's radius is a full diagonal, so each wedge reaches past every corner of the frame.
    const double r = std::hypot(size.width(), size.height());
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    const double dir = turn_ == Turn::Clockwise ? -1 : 1; // Qt angles run counter-clockwise
    QPainterPath path;
    auto wedge = [&](double startDeg, double spanDeg) {
        path.moveTo(c);
        path.arcTo(box, startDeg, dir * spanDeg);
        path.closeSubpath();
    };
    switch (kind_) {
    case Single:
        // The hand starts from rest and picks up speed a little, which also keeps its half-way
        // frame apart from a plain half-screen wipe.
        wedge(90, 360 * (0.85 * t + 0.15 * t * t));
        break;
    case Diagonal: {
        const double start = std::atan2(size.height(), size.width()) * 180 / Pi; // towards top-right
        // Two opposite wedges, each growing to 180°, together fill the circle at t = 1.
        wedge(start, 180 * t);
        wedge(start + 180, 180 * t);
        break;
    }
    case Starburst:
        for (int k = 0; k < 8; ++k)
            wedge(90 - dir * 45 * k, 45 * t);
        break;
    }
    // Winding fill keeps areas where the separate wedges overlap inside the clip instead of
    // cancelling them.
    path.setFillRule(Qt::WindingFill);
    p.setClipPath(path, Qt::IntersectClip);
}

void RotationalTransition::clip(QPainter &p, QSizeF size, double t) const
{
    QPainterPath path;
    const double diag = std::hypot(size.width(), size.height());
    if (shape_ == Shape::Star) {
        // The ten vertices alternate between the outer and the inner radius at 36° steps, starting
        // straight up in y-down coordinates. The shape is built around the origin.
        const double outer = diag * 1.2 * t, inner = outer * 0.5;
        QPolygonF poly;
        for (int k = 0; k < 10; ++k) {
            const double a = -Pi / 2 + k * Pi / 5;
            const double r = k % 2 ? inner : outer;
            poly << QPointF(r * std::cos(a), r * std::sin(a));
        }
        path.addPolygon(poly);
        path.closeSubpath();
    } else {
        // The rectangle grows to 1.2 times the frame so that it covers the frame once t reaches 1.
        const double w = size.width() * 1.2 * t, h = size.height() * 1.2 * t;
        path.addRect(-w / 2, -h / 2, w, h);
    }
    QTransform m;
    // Points are turned about the origin and then moved to the frame's centre. The turn goes from
    // half a revolution at t = 0 down to none at t = 1.
    m.translate(size.width() / 2, size.height() / 2);
    m.rotate(-180 * (1 - t));
    p.setClipPath(m.map(path), Qt::IntersectClip);
}

} // namespace kalido::transitions
