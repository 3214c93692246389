// Effects composed cell by cell or pixel by pixel: dissolves, shreds, speckles, crisscross bars
// and rectangles.
#include "player/TransitionFamilies.h"

#include <algorithm>
#include <cmath>

namespace kalido::transitions {

void MaskTransition::Prepare(QSize size, double)
{
    // The mask is refilled only when setup returns true; the second argument is ignored.
    const QSize cell = cellSize(size);
    if (mask_.setup(size, cell.width(), cell.height()))
        fill(mask_);
}

void MaskTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                           const QRect &band) const
{
    mask_.compose(out, from, to, t, band);
}

namespace {

// How far along the way from side a point (0..1 on both axes) lies.
double alongFrom(Side side, double x, double y)
{
    // For example, Right with x 0.25 gives 0.75.
    return side == Side::Left ? x : side == Side::Right ? 1 - x : side == Side::Top ? y : 1 - y;
}

} // namespace

QSize RandomBoxesTransition::cellSize(QSize frame) const
{
    // For example, a width of 1920 gives cells of 80 pixels, and the size never drops below 8.
    const int s = std::max(8, frame.width() / 24);
    return {s, s};
}

void RandomBoxesTransition::fill(CellMask &mask)
{
    for (int r = 0; r < mask.rows(); ++r)
        for (int c = 0; c < mask.cols(); ++c)
            mask.at(c, r) = random_.unit();
}

QSize RectanglesTransition::cellSize(QSize frame) const
{
    // Roughly a 12 by 8 grid; for example, 1920×1080 gives 160×135 cells.
    return {std::max(4, frame.width() / 12), std::max(4, frame.height() / 8)};
}

void RectanglesTransition::fill(CellMask &mask)
{
    for (int r = 0; r < mask.rows(); ++r) {
        for (int c = 0; c < mask.cols(); ++c) {
            // Dividing by cols - 1 puts the first and last cells at exactly 0 and 1; the max with
            // 1 avoids division by zero for a single column.
            const double x = double(c) / std::max(1, mask.cols() - 1);
            const double y = double(r) / std::max(1, mask.rows() - 1);
            // Position weighs 0.6 and randomness 0.39, so with both terms at most 1 the value
            // stays at or below 0.99.
            mask.at(c, r) = float(alongFrom(side_, x, y) * 0.6 + random_.unit() * 0.39);
        }
    }
}

QSize SpeckleTransition::cellSize(QSize frame) const
{
    // For example, a width of 1920 gives 6-pixel speckles.
    const int s = std::max(2, frame.width() / 320);
    return {s, s};
}

void SpeckleTransition::fill(CellMask &mask)
{
    for (int r = 0; r < mask.rows(); ++r) {
        for (int c = 0; c < mask.cols(); ++c) {
            const double along = alongFrom(side_, mask.unitX(c), mask.unitY(r));
            mask.at(c, r) = float(std::min(along, 1.0) * 0.6 + random_.unit() * 0.39);
        }
    }
}

QSize ShredTransition::cellSize(QSize frame) const
{
    // For example, a height of 1080 gives s 5 and cells of 10×10.
    const int s = std::max(1, frame.height() / 216);
    return {s * 2, s * 2};
}

void ShredTransition::fill(CellMask &mask)
{
    // Strips are a few cells wide so that they read as shreds, not as noise.
    constexpr int StripCells = 2;
    // One jitter value per strip of two cells; the +1 covers a partial last strip, so 7 rows give
    // 4 entries, indexed 0 to 3.
    std::vector<double> rowJitter(size_t(mask.rows() / StripCells + 1));
    std::vector<double> colJitter(size_t(mask.cols() / StripCells + 1));
    for (double &j : rowJitter)
        j = random_.unit();
    for (double &j : colJitter)
        j = random_.unit();
    for (int r = 0; r < mask.rows(); ++r) {
        for (int c = 0; c < mask.cols(); ++c) {
            const double v = arrival(mask.unitX(c), mask.unitY(r), rowJitter[size_t(r / StripCells)],
                                     colJitter[size_t(c / StripCells)]);
            mask.at(c, r) = float(std::clamp(v, 0.0, 0.999));
        }
    }
}

// Two-axis kinds take the earlier front (min), so a cell changes when either front reaches it;
// FromCenter and Rectangular take the later one (max). For example, mix(1, 0) is 0.7 and mix(0.5,
// 0.5) is 0.5.
double ShredTransition::arrival(double x, double y, double jr, double jc) const
{
    constexpr double J = 0.3;
    // A front along one axis, ragged by the jitter of its strip.
    auto mix = [](double f, double j) { return f * (1 - J) + j * J; };
    // Distance from the centre line: 0 on it, 1 at the edges.
    auto centre = [](double v) { return std::abs(v - 0.5) * 2; };
    switch (kind_) {
    case Shred::FromLeft:
        return mix(x, jr);
    case Shred::FromRight:
        return mix(1 - x, jr);
    case Shred::FromTop:
        return mix(y, jc);
    case Shred::FromBottom:
        return mix(1 - y, jc);
    case Shred::FromTopAndLeft:
        return std::min(mix(x, jr), mix(y, jc));
    case Shred::FromTopAndRight:
        return std::min(mix(1 - x, jr), mix(y, jc));
    case Shred::FromBottomAndLeft:
        return std::min(mix(x, jr), mix(1 - y, jc));
    case Shred::FromBottomAndRight:
        return std::min(mix(1 - x, jr), mix(1 - y, jc));
    case Shred::FromHorizonAndLeft:
        return std::min(mix(x, jr), mix(centre(y), jc));
    case Shred::FromHorizonAndRight:
        return std::min(mix(1 - x, jr), mix(centre(y), jc));
    case Shred::FromTopAndVerticalCenter:
        return std::min(mix(centre(x), jr), mix(y, jc));
    case Shred::FromBottomAndVerticalCenter:
        return std::min(mix(centre(x), jr), mix(1 - y, jc));
    case Shred::ToCenter: // all four edges first
        return std::min(mix(1 - centre(x), jr), mix(1 - centre(y), jc));
    case Shred::FromCenter:
        return std::max(mix(centre(x), jr), mix(centre(y), jc));
    case Shred::InToHorizon:
        return mix(1 - centre(y), jc);
    case Shred::InToVerticalCenter:
        return mix(1 - centre(x), jr);
    case Shred::OutFromHorizon:
        return mix(centre(y), jc);
    case Shred::OutFromVerticalCenter:
        return mix(centre(x), jr);
    case Shred::Rectangular: // growing rectangles with ragged edges on all four sides
        return std::max(mix(centre(x), jr), mix(centre(y), jc));
    case Shred::TriangularToTopLeft: { // saw-toothed diagonal strips
        // For example, x 0.5 and y 0 give tooth 0 and a jitter term of 1.
        const double tooth = std::fmod((x * 16 + y * 9) * 0.5, 1.0);
        // The weights 0.85 and 0.075 × 2 keep the result at most 1 when both inputs are in 0..1;
        // fill clamps it anyway.
        return mix(1 - (x + y) / 2, std::abs(tooth - 0.5) * 2) * 0.85 + (jr + jc) * 0.075;
    }
    }
    // Any kind not listed arrives at 0.
    return 0;
}

QSize CrisscrossTransition::cellSize(QSize frame) const
{
    // For example, a height of 1080 gives 8-pixel cells.
    const int s = std::max(2, frame.height() / 135);
    return {s, s};
}

void CrisscrossTransition::fill(CellMask &mask)
{
    constexpr int Rows = 8, Cols = 10;
    // Of each bar's reach, 0.3 goes to its place in the bar order, 0.2 to the lag of alternate
    // bars and 0.5 to travel across the frame.
    constexpr double Stagger = 0.3, Lag = 0.2;
    const QPointF stagger = anchorOf(layout_.stagger);
    const bool fromBottom = stagger.y() > 0, fromRight = stagger.x() > 0;
    for (int r = 0; r < mask.rows(); ++r) {
        for (int c = 0; c < mask.cols(); ++c) {
            const double x = mask.unitX(c), y = mask.unitY(r);
            // The min keeps y or x at exactly 1 in the last bar.
            const int row = std::min(Rows - 1, int(y * Rows));
            const int col = std::min(Cols - 1, int(x * Cols));
            const Side rowSide = row % 2 ? layout_.oddRow : layout_.evenRow;
            const Side colSide = col % 2 ? layout_.oddCol : layout_.evenCol;
            const double rowDelay = double(fromBottom ? Rows - 1 - row : row) / (Rows - 1);
            const double colDelay = double(fromRight ? Cols - 1 - col : col) / (Cols - 1);
            // Every other bar runs behind its neighbours, so the bars read as a weave.
            const double rowLag = row % 2 ? Lag : 0.0, colLag = col % 2 ? 0.0 : Lag;
            // For example, even row 0, not from the bottom, from the left, at x 0.5 gives 0 + 0 +
            // 0.5 × 0.5 = 0.25; the largest reach is 0.3 + 0.2 + 0.5 = 1.
            const double rowReach =
                rowDelay * Stagger + rowLag + (rowSide == Side::Left ? x : 1 - x) * (1 - Stagger - Lag);
            const double colReach =
                colDelay * Stagger + colLag + (colSide == Side::Top ? y : 1 - y) * (1 - Stagger - Lag);
            // A cell takes the new picture from whichever of its row bar and column bar reaches it
            // first.
            mask.at(c, r) = float(std::clamp(std::min(rowReach, colReach), 0.0, 0.999));
        }
    }
}

RandomPointsTransition::RandomPointsTransition(uint32_t seed)
{
    Random random(seed);
    noise_.resize(Tile * Tile);
    // Keeps the top 16 bits of each random value, one per tile pixel.
    for (uint16_t &v : noise_)
        v = uint16_t(random.next() >> 16);
}

void RandomPointsTransition::Paint(QImage &out, const QImage &from, const QImage &to, double t,
                                   const QRect &band) const
{
    // A pixel shows the new picture once its noise value is below this level; t 0.5 gives 32768,
    // and t 1 gives 65536, above every 16-bit value.
    const uint32_t level = uint32_t(t * 65536.0);
    const int w = out.width();
    const int y1 = std::min(out.height(), band.bottom() + 1);
    for (int y = std::max(0, band.top()); y < y1; ++y) {
        // Each scan line is read as 32-bit pixels, so out, from and to must share a 32-bit format
        // and the same width.
        auto *dst = reinterpret_cast<uint32_t *>(out.scanLine(y));
        const auto *a = reinterpret_cast<const uint32_t *>(from.constScanLine(y));
        const auto *b = reinterpret_cast<const uint32_t *>(to.constScanLine(y));
        // The mask works as a modulo only because Tile is used as a power of two; the row of the
        // noise tile repeats every Tile lines.
        const uint16_t *noise = &noise_[size_t(unsigned(y) & (Tile - 1)) * Tile];
        // Whole tiles at a time, so that the noise is read in order and the loop vectorises.
        for (int x0 = 0; x0 < w; x0 += Tile) {
            // The last tile of a row may be partial.
            const int n = std::min(Tile, w - x0);
            uint32_t *d = dst + x0;
            const uint32_t *pa = a + x0, *pb = b + x0;
            for (int i = 0; i < n; ++i)
                d[i] = uint32_t(noise[i]) < level ? pb[i] : pa[i];
        }
    }
}

} // namespace kalido::transitions
