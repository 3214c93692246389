#pragma once

// The families of transition effects, each a small class with its own state. The table in
// TransitionTable.cpp turns them into the numbered effects.

#include "player/TransitionKit.h"
#include "player/Transitions.h"

#include <QPainter>

#include <cstdint>
#include <vector>

namespace kalido::transitions {

// A corner of the frame.
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// The corner as fractions of the frame: (0, 0) top left, (1, 1) bottom right.
QPointF anchorOf(Corner corner);

// The axes along which a picture is stretched or squeezed.
enum class Axes { Horizontal, Vertical, Both };

// A point of the frame as fractions of its size: (0.5, 0.5) is the centre.
struct Anchor
{
    double x, y;
};

// --- Fades and wipes (FadeWipeTransitions.cpp) ------------------------------------------------------

class FadeTransition : public TTransition
{
public:
    enum Kind { Cross, Out, In, OutThenIn, ZoomIn };
    explicit FadeTransition(Kind kind) : kind_(kind) {}

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Kind kind_;
};

// The new picture shows inside a shape that grows (or, for inverse shapes, the old picture
// inside a shape that shrinks).
class ClipTransition : public TTransition
{
protected:
    // Adds the clip of the part that shows the new picture (or, when inverse(), the old one) to
    // the band's clip.
    virtual void clip(QPainter &p, QSizeF size, double t) const = 0;
    virtual bool inverse() const { return false; }

    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;
};

// A wipe from one edge, with a hard or a soft (feathered) front.
class WipeTransition : public TTransition
{
public:
    enum class Edge { Hard, Soft };
    WipeTransition(Side side, Edge edge) : side_(side), edge_(edge) {}

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Side side_;
    Edge edge_;
};

// Rectangles growing from the centre or a corner, as bands, or as four quarters.
class RectWipe : public ClipTransition
{
public:
    enum Kind { OutFromCenter, InToCenter, FromCorner, Horizon, VerticalCenter, InFromSides, Quarters };
    explicit RectWipe(Kind kind, Corner corner = Corner::TopLeft) : kind_(kind), corner_(corner) {}

protected:
    bool inverse() const override { return kind_ == InToCenter || kind_ == InFromSides; }
    void clip(QPainter &p, QSizeF size, double t) const override;

private:
    Kind kind_;
    Corner corner_;
};

// A wipe whose edge bulges forward in a curve.
class CurvedWipe : public ClipTransition
{
public:
    explicit CurvedWipe(Side side) : side_(side) {}

protected:
    void clip(QPainter &p, QSizeF size, double t) const override;

private:
    Side side_;
};

// Circles: a quarter circle from a corner, a circle from the centre, or closing in on it.
class CircularWipe : public ClipTransition
{
public:
    enum Kind { FromCorner, FromCenter, ToCenter };
    explicit CircularWipe(Kind kind, Corner corner = Corner::TopLeft) : kind_(kind), corner_(corner) {}

protected:
    bool inverse() const override { return kind_ == ToCenter; }
    void clip(QPainter &p, QSizeF size, double t) const override;

private:
    Kind kind_;
    Corner corner_;
};

// A straight edge at 45 degrees of the frame's proportions, moving away from a corner.
class DiagonalWipe : public ClipTransition
{
public:
    explicit DiagonalWipe(Corner corner) : corner_(corner) {}

protected:
    void clip(QPainter &p, QSizeF size, double t) const override;

private:
    Corner corner_;
};

// Pie-shaped sweeps around the centre: one hand, a diameter, or a starburst of wedges.
class SweepTransition : public ClipTransition
{
public:
    enum Kind { Single, Diagonal, Starburst };
    enum class Turn { Clockwise, CounterClockwise };
    SweepTransition(Kind kind, Turn turn) : kind_(kind), turn_(turn) {}

protected:
    void clip(QPainter &p, QSizeF size, double t) const override;

private:
    Kind kind_;
    Turn turn_;
};

// A rectangle or a star that turns while it grows from the centre.
class RotationalTransition : public ClipTransition
{
public:
    enum class Shape { Rectangle, Star };
    explicit RotationalTransition(Shape shape) : shape_(shape) {}

protected:
    void clip(QPainter &p, QSizeF size, double t) const override;

private:
    Shape shape_;
};

// --- Moving pictures (MotionTransitions.cpp) ---------------------------------------------------------

// The new picture slides in over the old one from a side or a corner; (dx, dy) is where it
// starts, in frame sizes (-1, 0 or 1 each).
class SlideTransition : public TTransition
{
public:
    SlideTransition(int dx, int dy) : dx_(dx), dy_(dy) {}

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    int dx_, dy_;
};

// The new picture's top half slides down and its bottom half slides up.
class SplitSlideTransition : public TTransition
{
protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;
};

// The new picture enters from side; the old one moves out ahead of it.
class PushTransition : public TTransition
{
public:
    enum Kind {
        Push,     // both move together
        SlideOut, // the old one leaves, uncovering the new one
        Parallax, // the new one slides over the old one, which drifts out at half speed
        Squeeze,  // the new one is stretched in, the old one squeezed out
    };
    PushTransition(Side side, Kind kind) : side_(side), kind_(kind) {}

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Side side_;
    Kind kind_;
};

// The new picture stretched into a rectangle that grows from an anchor along axes; Halves: two
// halves growing in from opposite sides.
class ExpandTransition : public TTransition
{
public:
    enum class Pieces { Whole, Halves };
    ExpandTransition(Anchor anchor, Axes axes, Pieces pieces = Pieces::Whole)
        : anchor_(anchor), axes_(axes), pieces_(pieces)
    {}

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Anchor anchor_;
    Axes axes_;
    Pieces pieces_;
};

// The old picture shrinks towards an anchor along axes, uncovering the new one.
class ShrinkTransition : public TTransition
{
public:
    ShrinkTransition(Anchor anchor, Axes axes) : anchor_(anchor), axes_(axes) {}

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Anchor anchor_;
    Axes axes_;
};

// The new picture closes in from the edges towards the centre, magnified at first.
class ExpandInTransition : public TTransition
{
protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;
};

// The four quarters of the new picture, stretched from or sliding in from their corners.
class QuartersTransition : public TTransition
{
public:
    enum class Motion { Stretch, Slide };
    explicit QuartersTransition(Motion motion) : motion_(motion) {}

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Motion motion_;
};

// Strips of the new picture fly in one after another and pile up from side.
class BuildUpTransition : public TTransition
{
public:
    explicit BuildUpTransition(Side side) : side_(side) {}

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Side side_;
};

// The new picture unrolls like a sheet: a shaded roll runs ahead of the flat part.
class UnrollTransition : public TTransition
{
public:
    explicit UnrollTransition(Side side) : side_(side) {}

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Side side_;
};

// --- Bars and blinds (BarTransitions.cpp) ------------------------------------------------------------

// Sixteen bars across the frame, each growing from a side on its own schedule. Bars starting at
// Left or Right are rows; bars starting at Top or Bottom are columns.
class BarsTransition : public TTransition
{
public:
    enum Pattern { OneSide, OneThenOther, Alternate };
    BarsTransition(Side first, Pattern pattern, uint32_t seed);

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Side first_;
    Pattern pattern_;
    std::vector<double> delays_;
};

// Slats that open from their leading edge; uneven slats have random widths and open one after
// another from side.
class BlindsTransition : public TTransition
{
public:
    enum class Slats { Even, Uneven };
    BlindsTransition(Side side, Slats slats, uint32_t seed);

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    Side side_;
    Slats slats_;
    // Slat boundaries as fractions of the depth.
    std::vector<double> edges_;
};

// --- Cells and shreds (CellTransitions.cpp) ----------------------------------------------------------

// Effects drawn through a cell mask, laid out once per frame size.
class MaskTransition : public TTransition
{
protected:
    // Cell size for a frame of the given size.
    virtual QSize cellSize(QSize frame) const = 0;
    // Fills every threshold of a freshly set up mask.
    virtual void fill(CellMask &mask) = 0;

    void Prepare(QSize size, double t) override;
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    CellMask mask_;
};

// Boxes of the new picture appear in random order.
class RandomBoxesTransition : public MaskTransition
{
public:
    explicit RandomBoxesTransition(uint32_t seed) : random_(seed) {}

protected:
    QSize cellSize(QSize frame) const override;
    void fill(CellMask &mask) override;

private:
    Random random_;
};

// Rectangles appear at random, in a wave that moves away from side.
class RectanglesTransition : public MaskTransition
{
public:
    RectanglesTransition(Side side, uint32_t seed) : side_(side), random_(seed) {}

protected:
    QSize cellSize(QSize frame) const override;
    void fill(CellMask &mask) override;

private:
    Side side_;
    Random random_;
};

// A soft front made of random specks, moving away from side.
class SpeckleTransition : public MaskTransition
{
public:
    SpeckleTransition(Side side, uint32_t seed) : side_(side), random_(seed) {}

protected:
    QSize cellSize(QSize frame) const override;
    void fill(CellMask &mask) override;

private:
    Side side_;
    Random random_;
};

// Where the fronts of a shredded wipe start.
enum class Shred {
    FromLeft,
    FromRight,
    FromTop,
    FromBottom,
    FromTopAndLeft,
    FromTopAndRight,
    FromBottomAndLeft,
    FromBottomAndRight,
    FromHorizonAndLeft,
    FromHorizonAndRight,
    FromTopAndVerticalCenter,
    FromBottomAndVerticalCenter,
    ToCenter,
    FromCenter,
    InToHorizon,
    InToVerticalCenter,
    OutFromHorizon,
    OutFromVerticalCenter,
    Rectangular,
    TriangularToTopLeft,
};

// Thin strips with ragged ends: the front of each strip runs ahead or lags by its own amount.
class ShredTransition : public MaskTransition
{
public:
    ShredTransition(Shred kind, uint32_t seed) : kind_(kind), random_(seed) {}

protected:
    QSize cellSize(QSize frame) const override;
    void fill(CellMask &mask) override;

private:
    // When the new picture arrives at a point (0..1 on both axes), given the jitter of its row
    // strip and of its column strip.
    double arrival(double x, double y, double rowJitter, double colJitter) const;

    Shred kind_;
    Random random_;
};

// Rows and columns of bars crossing each other; where either has arrived, the new picture shows.
class CrisscrossTransition : public MaskTransition
{
public:
    // Where even and odd rows start (Left or Right), where even and odd columns start (Top or
    // Bottom), and the corner whose bars start first.
    struct Layout
    {
        Side evenRow, oddRow, evenCol, oddCol;
        Corner stagger;
    };
    explicit CrisscrossTransition(Layout layout) : layout_(layout) {}

protected:
    QSize cellSize(QSize frame) const override;
    void fill(CellMask &mask) override;

private:
    Layout layout_;
};

// Single pixels of the new picture appear in random order.
class RandomPointsTransition : public TTransition
{
public:
    explicit RandomPointsTransition(uint32_t seed);

protected:
    void Paint(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const override;

private:
    static constexpr int Tile = 256;
    std::vector<uint16_t> noise_;
};

// --- Shared helpers of the families -----------------------------------------------------------------

// Progress of a part that moves during [start, start + length] of the whole run.
double window(double t, double start, double length);

// Offset of a full frame that sits just outside side.
QPointF outside(Side side, QSizeF size);

} // namespace kalido::transitions
