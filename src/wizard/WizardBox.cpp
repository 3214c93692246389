/*
 * Draws the wizard's step list into an off-screen image and copies that image to the screen on
 * paint. SetItemIndex and resizeEvent call render, which fits the image to the widget's size and
 * device-pixel ratio and runs DrawItems over it. DrawItems first calls UpdateGroups, which can
 * insert header entries into pages_ and shift itemIndex_, then paints the background, the rows and
 * the group arrows and records every visible row in rows_. A mouse press maps its height through
 * HitTest over those rows, steps from a header to the entry after it, and lets OnChanging veto
 * before it selects the entry and calls OnChange.
 */
#include "wizard/WizardBox.h"

#include "wizard/Skin.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace kalido {

namespace {

// The text before the first backslash, or the whole caption when it has none: "Disk\Format" gives
// "Disk", "Intro" gives "Intro".
QString groupOf(const QString &caption)
{
    const qsizetype slash = caption.indexOf(u'\\');
    return slash < 0 ? caption : caption.left(slash);
}

} // namespace

TxWizardBox::TxWizardBox(QWidget *parent) : QWidget(parent)
{
    // The back buffer covers every pixel, so nothing is erased before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

namespace {

// An image covering Size at the screen's device-pixel ratio, so text and arrows are drawn at
// the screen's own resolution instead of being scaled up afterwards.
void fitImage(QImage &image, const QSize &size, qreal ratio)
{
    // Physical size, at least 1x1: a 200x100 widget at ratio 1.5 needs 300x150 pixels.
    const QSize pixels = (QSizeF(size) * ratio).toSize().expandedTo(QSize(1, 1));
    // A matching image keeps its old pixels, so each caller draws over all of it.
    if (image.size() == pixels && image.devicePixelRatio() == ratio)
        return;
    image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
}

} // namespace

void TxWizardBox::SetItemIndex(int index)
{
    // The index is not range-checked; -1 draws only the background.
    itemIndex_ = index;
    render();
    update();
}

void TxWizardBox::render()
{
    // Drawing happens here, at once; update only schedules the copy to the screen.
    fitImage(buffer_, size().expandedTo(QSize(1, 1)), devicePixelRatioF());
    QPainter painter(&buffer_);
    DrawItems(painter);
}

void TxWizardBox::UpdateGroups()
{
    // The flags are rebuilt for every entry and stay index-aligned with pages_, growing with it as
    // headers are inserted.
    groupFlags_.clear();
    QString last;
    for (int i = 0; i < pages_.size(); ++i) {
        groupFlags_.append(false);
        const QString &caption = pages_[i].Caption;
        const qsizetype slash = caption.indexOf(u'\\');
        if (slash < 0)
            continue;
        const QString group = caption.left(slash);
        if (group == last)
            continue;
        last = group;
        int found = -1;
        for (int j = 0; j < pages_.size(); ++j) {
            // Headers inserted by an earlier call match here, so drawing again inserts no second
            // header.
            if (pages_[j].Caption.compare(group, Qt::CaseInsensitive) == 0) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            // Entries "Intro", "Disk\A", "Disk\B" with index 2 become "Intro", "Disk", "Disk\A",
            // "Disk\B", flags false, true, false, false, index 3; the member moves to i + 1 and is
            // skipped there as part of the last group.
            pages_.insert(i, TItem{group, nullptr});
            groupFlags_[i] = true;
            // Keeps the selection on the same step once the entries from the insertion point on
            // move down.
            if (i <= itemIndex_)
                ++itemIndex_;
        } else if (found < i) {
            // An earlier step whose caption is the group name serves as its header; a match after
            // the first member is neither flagged nor joined by a header.
            groupFlags_[found] = true;
        }
    }
}

void TxWizardBox::DrawItems(QPainter &painter)
{
    QPaintDevice *device = painter.device();
    // The painter may draw on the back buffer or another device; without one the widget's own
    // ratio and size apply.
    const qreal ratio = device ? device->devicePixelRatioF() : devicePixelRatioF();
    // The painter works in device-independent pixels.
    const QSize size = device ? (QSizeF(device->width(), device->height()) / ratio).toSize() : this->size();
    const QRect client(QPoint(0, 0), size);
    painter.setFont(font());
    // background_ is filled in full here and used twice: as the base of the whole box and as the
    // source of the selected row's tab.
    fitImage(background_, size, ratio);
    {
        QPainter bg(&background_);
        PaintSkinBackground(bg, client);
    }
    // Cleared before the early return, so HitTest finds no row while nothing is selected.
    rows_.clear();
    if (itemIndex_ < 0) {
        // Nothing selected: the box shows its background only.
        painter.drawImage(0, 0, background_);
        return;
    }

    UpdateGroups();
    // A header cannot be selected; the entry after it is used.
    if (IsGroupHeader(itemIndex_))
        ++itemIndex_;
    // The trailing backslash keeps group "Disk" from matching captions that start "Diskette\".
    const QString currentGroup =
        (itemIndex_ < pages_.size() ? groupOf(pages_[itemIndex_].Caption) : QString()) + u'\\';

    painter.drawImage(0, 0, background_);
    PaintSkinButtonFace(painter, client);

    QFont regular = font();
    regular.setBold(false);
    QFont bold = font();
    bold.setBold(true);

    // Counts only drawn rows, so folded members leave no gap and rows_[r] is the r-th row on
    // screen.
    int row = -1;
    for (int i = 0; i < pages_.size(); ++i) {
        const QString &caption = pages_[i].Caption;
        QString text = caption;
        bool member = false;
        const qsizetype slash = caption.indexOf(u'\\');
        if (slash >= 0) {
            if (!caption.startsWith(currentGroup))
                continue; // folded group
            text = caption.mid(slash + 1);
            member = true;
        }
        ++row;
        // Row 2 starts at 16 + 32 * 2 = 80.
        const int top = TopMargin + RowHeight * row;
        // Rectangle by its edges: right is the client width - 1, as the rows are laid out.
        int left = TextLeft + (member ? GroupIndent : 0);
        int right = client.width() - 1;
        int rowTop = top;
        int rowBottom = top + RowHeight;
        const bool header = IsGroupHeader(i);
        QColor color;
        bool isBold;
        if (i == itemIndex_) {
            // The tab reaches 8 pixels further left and to the widget's right edge, 1 pixel in
            // from the row's top and bottom; left is reset afterwards so its text lines up with
            // the other rows.
            left -= 8;
            right += 1;
            rowTop += 1;
            rowBottom -= 1;
            // The selected row shows the page background and runs into the page area.
            const QRect cut(QPoint(left, rowTop), QPoint(right - 1, rowBottom - 1));
            painter.drawImage(cut.topLeft(), background_,
                              QRectF(QPointF(cut.topLeft()) * ratio, QSizeF(cut.size()) * ratio));
            left += 8;
            isBold = true;
            color = activeColor_;
        } else {
            isBold = header;
            color = inactiveColor_;
        }
        // Edges are inclusive, hence the -1 on right and bottom.
        const QRect textRect(QPoint(left, rowTop), QPoint(right - 1, rowBottom - 1));
        painter.setFont(isBold ? bold : regular);
        painter.setPen(color);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);

        TDrawnRow drawn{i, text, textRect, isBold, TArrow::None};
        if (header) {
            // The arrow sits 8 pixels after the end of the caption's text.
            const int x = left + painter.fontMetrics().horizontalAdvance(text) + 8;
            // Both arrows are centred on the row's text line.
            const int middle = top + RowHeight / 2;
            const int downTop = middle - ArrowSize / 2;
            QPolygon triangle;
            // Expanded group: a down triangle 2 × ArrowSize wide; folded: a right-pointing one 2 ×
            // ArrowSize tall.
            if (caption + u'\\' == currentGroup) {
                triangle << QPoint(x - ArrowSize, downTop) << QPoint(x + ArrowSize, downTop)
                         << QPoint(x, downTop + ArrowSize);
                drawn.Arrow = TArrow::Down;
            } else {
                triangle << QPoint(x, middle - ArrowSize) << QPoint(x, middle + ArrowSize)
                         << QPoint(x + ArrowSize, middle);
                drawn.Arrow = TArrow::Right;
            }
            // Saved and restored so the antialiasing and brush do not reach the next row's text.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(triangle);
            painter.restore();
        }
        rows_.append(drawn);
    }
}

int TxWizardBox::HitTest(int y) const
{
    // Truncation towards zero puts the top margin into the first row.
    const int r = (y - TopMargin) / RowHeight;
    // Uses rows_ from the last drawing: y = 10 gives (10 - 16) / 32 = 0, y = 48 gives 1, y = -20
    // gives -1.
    if (r < 0 || r >= rows_.size())
        return -1;
    return rows_[r].Index;
}

void TxWizardBox::paintEvent(QPaintEvent *)
{
    // Moved to a screen of another resolution: draw anew for it.
    if (!buffer_.isNull() && buffer_.devicePixelRatio() != devicePixelRatioF())
        render();
    QPainter painter(this);
    if (buffer_.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawImage(0, 0, buffer_);
}

void TxWizardBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Redraws at the new size with the selection unchanged.
    SetItemIndex(itemIndex_);
}

void TxWizardBox::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    int index = HitTest(qRound(event->position().y()));
    // Clicking empty space or the current row does nothing.
    if (index < 0 || index == itemIndex_)
        return;
    bool allow = true;
    if (IsGroupHeader(index))
        ++index;
    // A header in the last place has no entry after it.
    if (index >= pages_.size())
        return;
    // OnChanging sees the adjusted index, that of the entry after a clicked header.
    if (OnChanging)
        OnChanging(itemIndex_, index, allow);
    if (!allow)
        return;
    SetItemIndex(index);
    // OnChange runs after the redraw and can read the new ItemIndex.
    if (OnChange)
        OnChange();
}

} // namespace kalido
