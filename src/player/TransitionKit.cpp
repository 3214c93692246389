/*
 * Holds the shared drawing and copying helpers that the transition families build on. Rectangles
 * are snapped to whole pixels by rounding each edge. drawScaled picks every output pixel's source
 * from that pixel's own frame position, so a frame painted in bands matches one painted whole. The
 * row copies and fills work straight on scan lines. CellMask is rebuilt only when the size or cell
 * size changes, and compose then reads its thresholds one cell row at a time.
 */
#include "player/TransitionKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalido::transitions {

// The strip is measured inward from the given side. For Right with width 800, a = 100 and b = 300,
// it spans x 500..700, 200 wide and the full height.
QRectF stripFromSide(Side side, QSizeF size, double a, double b)
{
    const double w = size.width();
    const double h = size.height();
    switch (side) {
    case Side::Left:
        return QRectF(a, 0, b - a, h);
    case Side::Right:
        return QRectF(w - b, 0, b - a, h);
    case Side::Top:
        return QRectF(0, a, w, b - a);
    case Side::Bottom:
        return QRectF(0, h - b, w, b - a);
    }
    // Reached only if side holds a value outside the four enumerators; gives an empty rectangle.
    return {};
}

// Each edge is rounded on its own rather than the size, so rectangles that meet at a shared
// fractional edge meet at the same pixel with no gap or overlap. For example, left 10.4 and right
// 30.7 become 10 and 31, width 21.
QRect pixelRect(const QRectF &r)
{
    const QRectF n = r.normalized();
    const int x0 = int(std::lround(n.left())), y0 = int(std::lround(n.top()));
    const int x1 = int(std::lround(n.right())), y1 = int(std::lround(n.bottom()));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

void copyRect(QPainter &p, const QImage &image, const QRectF &r)
{
    // Clamping to the image keeps the source part inside the picture; drawing at the part's own
    // top left keeps it unscaled.
    const QRect whole = pixelRect(r) & image.rect();
    if (!whole.isEmpty())
        p.drawImage(whole.topLeft(), image, whole);
}

void drawScaled(QImage &out, const QRect &clip, const QRectF &target, const QImage &image,
                const QRectF &source)
{
    // The target is snapped as a whole before clipping, so the scale depends only on the target
    // and never on the band.
    const QRect whole = pixelRect(target);
    if (whole.isEmpty() || source.width() < 1 || source.height() < 1 || image.isNull())
        return;
    const QRect area = whole & clip & out.rect();
    if (area.isEmpty())
        return;
    // Source units per output pixel: a 100-pixel source in a 200-pixel target gives sx = 0.5.
    const double sx = source.width() / whole.width(), sy = source.height() / whole.height();
    // A sample that falls exactly on a pixel edge takes the pixel before it, as QPainter does.
    const int n = area.width();
    std::vector<int> columns(static_cast<size_t>(n));
    bool straight = true;
    for (int i = 0; i < n; ++i) {
        // Samples are taken at pixel centres measured from the target's left edge, not the clipped
        // area's. With sx = 0.5, output pixels 0, 1 and 2 sample 0.25, 0.75 and 1.25, which gives
        // columns 0, 0 and 1.
        const double at = source.left() + (area.left() + i - whole.left() + 0.5) * sx;
        columns[size_t(i)] = std::clamp(int(std::ceil(at)) - 1, 0, image.width() - 1);
        // True when the chosen columns run consecutively, so each row can be one memcpy instead of
        // a gather.
        straight = straight && columns[size_t(i)] == columns[0] + i;
    }
    const uint32_t *previous = nullptr;
    int previousRow = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const double at = source.top() + (y - whole.top() + 0.5) * sy;
        const int row = std::clamp(int(std::ceil(at)) - 1, 0, image.height() - 1);
        auto *dst = reinterpret_cast<uint32_t *>(out.scanLine(y)) + area.left();
        // previous points at the output row just written, which holds exactly this source row
        // already.
        if (row == previousRow) {
            // Enlarged pictures repeat rows: copy the one just made.
            std::memcpy(dst, previous, size_t(n) * 4);
            continue;
        }
        const auto *src = reinterpret_cast<const uint32_t *>(image.constScanLine(row));
        if (straight) {
            std::memcpy(dst, src + columns[0], size_t(n) * 4);
        } else {
            const int *column = columns.data();
            for (int i = 0; i < n; ++i)
                dst[i] = src[column[i]];
        }
        previous = dst;
        previousRow = row;
    }
}

void copyInto(QImage &out, const QImage &src)
{
    // A differing size, format or stride cannot take a raw copy, so out gets a fresh deep copy
    // instead.
    if (out.size() != src.size() || out.format() != src.format() ||
        out.bytesPerLine() != src.bytesPerLine()) {
        out = src.copy();
        return;
    }
    // When both images share the same pixel buffer there is nothing to copy.
    if (out.constBits() == src.constBits())
        return;
    std::memcpy(out.bits(), src.constBits(), size_t(src.sizeInBytes()));
}

void copyRows(QImage &out, const QImage &src, const QRect &band)
{
    // band.bottom() is inclusive, hence the +1; rows outside the image are dropped.
    const int y0 = std::max(0, band.top()), y1 = std::min(out.height(), band.bottom() + 1);
    if (y1 <= y0)
        return;
    // With equal strides the rows are contiguous in both images, so the whole band moves in one
    // copy.
    if (out.bytesPerLine() == src.bytesPerLine()) {
        std::memcpy(out.scanLine(y0), src.constScanLine(y0), size_t(out.bytesPerLine()) * size_t(y1 - y0));
        return;
    }
    const size_t line = size_t(out.width()) * 4;
    for (int y = y0; y < y1; ++y)
        std::memcpy(out.scanLine(y), src.constScanLine(y), line);
}

void fillRows(QImage &out, const QRect &band, QRgb colour)
{
    const int y0 = std::max(0, band.top()), y1 = std::min(out.height(), band.bottom() + 1);
    for (int y = y0; y < y1; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        std::fill(line, line + out.width(), colour);
    }
}

bool CellMask::setup(QSize size, int cellWidth, int cellHeight)
{
    // Cells are at least one pixel, which keeps the divisions below and in compose away from zero.
    cellWidth = std::max(1, cellWidth);
    cellHeight = std::max(1, cellHeight);
    // An unchanged grid keeps its filled thresholds; false tells the owner not to refill.
    if (size == size_ && cellWidth == cellW_ && cellHeight == cellH_ && !thresholds_.empty())
        return false;
    size_ = size;
    cellW_ = cellWidth;
    cellH_ = cellHeight;
    // Counts round up so a partial cell covers the right and bottom remainder. For 1000×600 with
    // 64-pixel cells that is 16 columns and 10 rows.
    cols_ = (size.width() + cellW_ - 1) / cellW_;
    rows_ = (size.height() + cellH_ - 1) / cellH_;
    // Every threshold starts at zero until the owner fills the grid.
    thresholds_.assign(size_t(cols_) * rows_, 0.0f);
    return true;
}

void CellMask::compose(QImage &out, const QImage &from, const QImage &to, double t, const QRect &band) const
{
    const int w = size_.width();
    struct Run
    {
        int x0, x1;
        bool fresh;
    };
    std::vector<Run> runs;
    runs.reserve(size_t(cols_));
    // A cell shows the new picture only when its threshold is strictly below t, so at t = 0 even
    // zero thresholds still show the old picture.
    const float level = float(t);
    int runsRow = -1;
    // Rows past the mask's own height are skipped even if the band reaches further.
    const int y1 = std::min(band.bottom() + 1, size_.height());
    for (int y = std::max(0, band.top()); y < y1; ++y) {
        const int row = y / cellH_;
        // Runs are rebuilt only when the scan line enters a new cell row; every line inside that
        // row reuses them.
        if (row != runsRow) {
            runsRow = row;
            runs.clear();
            const float *cells = &thresholds_[size_t(row) * cols_];
            for (int col = 0; col < cols_; ++col) {
                const bool fresh = cells[col] < level;
                const int x0 = col * cellW_;
                // The last column is cut at the frame width, because its cell may stick out past
                // the edge.
                const int x1 = std::min(w, x0 + cellW_);
                // Neighbouring cells that take the same picture are merged into one run, so a scan
                // line needs one copy per change of picture.
                if (!runs.empty() && runs.back().fresh == fresh)
                    runs.back().x1 = x1;
                else
                    runs.push_back({x0, x1, fresh});
            }
        }
        auto *dst = reinterpret_cast<uint32_t *>(out.scanLine(y));
        const auto *a = reinterpret_cast<const uint32_t *>(from.constScanLine(y));
        const auto *b = reinterpret_cast<const uint32_t *>(to.constScanLine(y));
        for (const Run &run : runs)
            std::memcpy(dst + run.x0, (run.fresh ? b : a) + run.x0, size_t(run.x1 - run.x0) * 4);
    }
}

} // namespace kalido::transitions
