/*
 * Shows a PDF's pages in a scrolling column and wraps that view in a preview dialog. TPdfPagesView
 * keeps each page's size in points, turns it into pixels through zoom and logical dpi, and stores
 * the top of every page in `tops_`. Painting looks pages up in `tops_`, renders only those in
 * view, and keeps recent pictures in a list whose byte total `keptBytesLimit` bounds.
 * TPrintPreviewDialog owns the TPdfBytes the view reads and switches a stacked widget between a
 * message and the pages. The view must let go of the document before `pdf_` is reset or replaced.
 */
#include "shell/browser/PrintPreview.h"

#include "shell/browser/PrintPages.h"

#include <QAction>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Grey around the pages, and between them.
constexpr int pageGap = 12;
// Zoom in multiplies by this and zoom out divides: from 1.0, two steps in give 1.5625.
constexpr double zoomStep = 1.25;
// SetZoom clamps every zoom, including one from FitWidth, to the range between this and
// zoomHighest.
constexpr double zoomLowest = 0.1;
// A page at the highest zoom takes some 30 MB drawn.
constexpr double zoomHighest = 3.0;

// The bytes of the image's pixel buffer, which the kept pictures are counted and trimmed by.
qint64 imageBytes(const QImage& image)
{
    return image.sizeInBytes();
}

} // namespace

TPdfPagesView::TPdfPagesView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("PreviewPages"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    // The area around the pages is filled with this grey by the viewport's own background, before
    // paintEvent draws anything.
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    viewport()->setPalette(colours);
    // The pages' width is fitted to the view: the scroll bar that a long
    // document needs takes no width from them once they are laid out.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Arrows and wheel move 40 pixels a step, at any zoom.
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

// Page sizes are read once here, so layout and painting need not ask the document. Kept pictures
// belong to the old document and go; `current_` goes back to -1, so the next paint always sends
// CurrentPageChanged. A null document gives no pages and an empty layout.
void TPdfPagesView::SetDocument(QPdfDocument* document)
{
    document_ = document;
    kept_.clear();
    drawn_ = 0;
    current_ = -1;
    points_.clear();
    const int count = document_ ? document_->pageCount() : 0;
    points_.reserve(count);
    for (int page = 0; page < count; ++page)
        points_.append(document_->pagePointSize(page));
    relayout();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// A point is 1/72 inch: at zoom 1 and 96 logical dpi a point is 1.333 pixels, so a page 595 points
// wide is about 793 pixels.
double TPdfPagesView::pixelsPerPoint() const
{
    return zoom_ * logicalDpiY() / 72.0;
}

// Each side is at least 1 pixel, however small the zoom.
QSize TPdfPagesView::pageSize(int page) const
{
    const QSizeF points = points_.at(page);
    const double scale = pixelsPerPoint();
    return QSize(qMax(1, qRound(points.width() * scale)), qMax(1, qRound(points.height() * scale)));
}

// Any zoom set from outside leaves fit-width mode; FitWidth sets it again after its own call. The
// page in view is taken before the relayout so the view stays on it at the new size.
void TPdfPagesView::SetZoom(double zoom)
{
    fitWidth_ = false;
    zoom = qBound(zoomLowest, zoom, zoomHighest);
    if (qFuzzyCompare(zoom, zoom_))
        return;
    const int page = CurrentPage();
    zoom_ = zoom;
    kept_.clear(); // drawn at the old size
    relayout();
    if (page >= 0)
        ShowPage(page);
    viewport()->update();
}

// The widest page is fitted, with a gap each side and at least 50 pixels of room. With a viewport
// 817 wide and a page of 595 points at 96 dpi: room 793, zoom 793 / 793.3, about 1.0. The flag is
// set after SetZoom, which clears it, and also when SetZoom returns early on an equal zoom.
void TPdfPagesView::FitWidth()
{
    double widest = 0;
    for (const QSizeF& points : std::as_const(points_))
        widest = qMax(widest, points.width());
    if (widest <= 0)
        return;
    const double room = qMax(50, viewport()->width() - 2 * pageGap);
    SetZoom(room / (widest * logicalDpiY() / 72.0));
    fitWidth_ = true;
}

// `tops_` ends with one more entry than there are pages: the bottom of the last page plus a gap.
// Two pages 100 pixels high give 12, 124, 236. Heights are summed in 64 bits and the scroll range
// is capped at half the int range. Each range is the content less the viewport, and 0 when it all
// fits.
void TPdfPagesView::relayout()
{
    tops_.clear();
    widest_ = 0;
    qint64 y = pageGap;
    for (int page = 0; page < points_.size(); ++page) {
        const QSize size = pageSize(page);
        tops_.append(y);
        y += size.height() + pageGap;
        widest_ = qMax(widest_, size.width());
    }
    tops_.append(y);
    const int height = int(qMin<qint64>(y, std::numeric_limits<int>::max() / 2));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, qMax(0, height - viewport()->height()));
    const int width = widest_ + 2 * pageGap;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
}

// With no pages the answer is -1; otherwise it is always a valid page.
int TPdfPagesView::CurrentPage() const
{
    if (points_.isEmpty())
        return -1;
    // The last page whose top is above the view's middle.
    const qint64 middle = verticalScrollBar()->value() + viewport()->height() / 2;
    // The search leaves out the final bottom entry. With tops 12, 124, 236 a middle of 130 gives
    // page 1, 50 gives page 0, and 5 lands before every top and is bounded to page 0.
    const auto it = std::upper_bound(tops_.begin(), tops_.end() - 1, middle);
    return int(qBound<qint64>(0, (it - tops_.begin()) - 1, points_.size() - 1));
}

void TPdfPagesView::ShowPage(int page)
{
    if (page < 0 || page >= points_.size())
        return;
    // The page's top sits one gap below the view's top; the scroll bar clamps values past its
    // range.
    verticalScrollBar()->setValue(int(tops_.at(page) - pageGap));
}

qint64 TPdfPagesView::KeptBytes() const
{
    qint64 bytes = 0;
    for (const TKept& kept : kept_)
        bytes += imageBytes(kept.image);
    return bytes;
}

// A kept picture is moved to the front, so the list runs from the most recently used to the least.
QImage TPdfPagesView::pageImage(int page, const QList<int>& inView)
{
    for (int i = 0; i < kept_.size(); ++i)
        if (kept_[i].page == page) {
            kept_.move(i, 0);
            return kept_.first().image;
        }
    // The picture is rendered in device pixels and tagged with the ratio, so drawImage places it
    // at the page's logical size and it stays sharp on high-density screens.
    const qreal ratio = devicePixelRatioF();
    const QSize size = pageSize(page);
    QImage image = document_->render(page, (QSizeF(size) * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    ++drawn_;
    kept_.prepend({page, image});
    // The oldest go first; the pages in view stay whatever they take.
    qint64 bytes = KeptBytes();
    // Index 0, the picture just drawn, is never removed; pages in view are skipped, so the total
    // can stay above the limit when they alone exceed it.
    for (int i = int(kept_.size()) - 1; i > 0 && bytes > keptBytesLimit; --i) {
        if (inView.contains(kept_[i].page))
            continue;
        bytes -= imageBytes(kept_[i].image);
        kept_.removeAt(i);
    }
    return image;
}

// Only pages whose rectangle meets the exposed area are drawn; the rest keep the viewport's grey.
void TPdfPagesView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    if (!document_ || points_.isEmpty())
        return;
    const qint64 top = verticalScrollBar()->value();
    const qint64 bottom = top + viewport()->height();
    // Pages are centred when the widest fits with its gaps; otherwise they start one gap in, moved
    // by the horizontal scroll.
    const int left = widest_ + 2 * pageGap <= viewport()->width()
                         ? (viewport()->width() - widest_) / 2
                         : pageGap - horizontalScrollBar()->value();
    // The first page whose bottom reaches the view's top: the last page whose top is at or above
    // it.
    const auto first = std::upper_bound(tops_.begin(), tops_.end() - 1, top);
    int page = int(qMax<qint64>(0, (first - tops_.begin()) - 1));
    // Every page in view is listed before any is drawn, so rendering one never evicts another
    // still on screen.
    QList<int> inView;
    for (int p = page; p < points_.size() && tops_.at(p) < bottom; ++p)
        inView.append(p);
    for (int p : std::as_const(inView)) {
        const QSize size = pageSize(p);
        const QRect rect(left + (widest_ - size.width()) / 2, int(tops_.at(p) - top), size.width(),
                         size.height());
        if (!rect.intersects(event->rect()))
            continue;
        // A dark shadow 3 pixels down and right, then the white page, which stays blank when the
        // picture is null.
        painter.fillRect(rect.translated(3, 3), QColor(0x50, 0x50, 0x50));
        painter.fillRect(rect, Qt::white);
        const QImage image = pageImage(p, inView);
        if (!image.isNull())
            painter.drawImage(rect.topLeft(), image);
    }
    // The current page is checked at every paint; scrolling always repaints through
    // scrollContentsBy.
    const int current = CurrentPage();
    if (current != current_) {
        current_ = current;
        emit CurrentPageChanged(current);
    }
}

// In fit-width mode a resize refits the zoom to the new width and returns to the page that was in
// view; otherwise only the scroll ranges follow the new size.
void TPdfPagesView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (fitWidth_ && !points_.isEmpty()) {
        const int page = CurrentPage();
        FitWidth();
        ShowPage(page);
    } else {
        relayout();
    }
}

// Positions come from the scroll values at paint time, so the viewport is repainted whole instead
// of its pixels being moved.
void TPdfPagesView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Starts on the preparing message with every command off, until ShowPdf turns them on.
TPrintPreviewDialog::TPrintPreviewDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("ตัวอย่างก่อนพิมพ์"));
    resize(820, 900);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(this);
    print_ = tools->addAction(QStringLiteral("พิมพ์"));
    print_->setObjectName(QStringLiteral("PreviewPrint"));
    pageSetup_ = tools->addAction(QStringLiteral("ตั้งค่าเครื่องพิมพ์"));
    pageSetup_->setObjectName(QStringLiteral("PreviewPageSetup"));
    tools->addSeparator();
    zoomOut_ = tools->addAction(QStringLiteral("ย่อ"));
    zoomIn_ = tools->addAction(QStringLiteral("ขยาย"));
    fitWidth_ = tools->addAction(QStringLiteral("พอดีความกว้าง"));
    tools->addSeparator();
    pageLabel_ = new QLabel(tools);
    tools->addWidget(pageLabel_);
    tools->addSeparator();
    QAction* close = tools->addAction(QStringLiteral("ปิด"));
    layout->addWidget(tools);

    stack_ = new QStackedWidget(this);
    message_ = new QLabel(stack_);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    pages_ = new TPdfPagesView(stack_);
    stack_->addWidget(message_);
    stack_->addWidget(pages_);
    layout->addWidget(stack_, 1);

    connect(print_, &QAction::triggered, this, &TPrintPreviewDialog::PrintRequested);
    connect(pageSetup_, &QAction::triggered, this, &TPrintPreviewDialog::PageSetupRequested);
    connect(zoomIn_, &QAction::triggered, this,
            [this] { pages_->SetZoom(pages_->Zoom() * zoomStep); });
    connect(zoomOut_, &QAction::triggered, this,
            [this] { pages_->SetZoom(pages_->Zoom() / zoomStep); });
    connect(fitWidth_, &QAction::triggered, pages_, &TPdfPagesView::FitWidth);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(pages_, &TPdfPagesView::CurrentPageChanged, this,
            &TPrintPreviewDialog::updatePageLabel);
    ShowPreparing();
}

TPrintPreviewDialog::~TPrintPreviewDialog()
{
    // The view reads the document while it paints: it lets go first.
    pages_->SetDocument(nullptr);
}

// The view is detached before `pdf_` goes, since it holds a pointer into that document. The page
// label empties because PageCount is then 0.
void TPrintPreviewDialog::showMessage(const QString& text)
{
    pages_->SetDocument(nullptr);
    pdf_.reset();
    message_->setText(text);
    stack_->setCurrentWidget(message_);
    for (QAction* action : {print_, pageSetup_, zoomIn_, zoomOut_, fitWidth_})
        action->setEnabled(false);
    updatePageLabel();
}

void TPrintPreviewDialog::ShowPreparing()
{
    showMessage(QStringLiteral("กำลังเตรียมตัวอย่างก่อนพิมพ์..."));
}

void TPrintPreviewDialog::ShowFailure(const QString& message)
{
    showMessage(message);
    // The page setup may still be changed, and the preview made again.
    pageSetup_->setEnabled(true);
}

// The view is detached first because assigning `pdf_` destroys the TPdfBytes it may be reading.
// PageCount is 0 both for bytes that are not a readable PDF and for a PDF without pages, and both
// become a failure message.
void TPrintPreviewDialog::ShowPdf(const QByteArray& pdf)
{
    pages_->SetDocument(nullptr);
    pdf_ = std::make_unique<TPdfBytes>(pdf);
    if (pdf_->PageCount() == 0) {
        ShowFailure(QStringLiteral("ไม่มีหน้าให้แสดง"));
        return;
    }
    pages_->SetDocument(&pdf_->Document());
    stack_->setCurrentWidget(pages_);
    pages_->FitWidth();
    for (QAction* action : {print_, pageSetup_, zoomIn_, zoomOut_, fitWidth_})
        action->setEnabled(true);
    updatePageLabel();
}

int TPrintPreviewDialog::PageCount() const
{
    return pdf_ ? pdf_->PageCount() : 0;
}

// Outside the shown pages this is an empty size.
QSizeF TPrintPreviewDialog::PageSize(int page) const
{
    return page >= 0 && page < PageCount() ? pdf_->Document().pagePointSize(page) : QSizeF();
}

// Empty while the pages are shown.
QString TPrintPreviewDialog::Message() const
{
    return stack_->currentWidget() == message_ ? message_->text() : QString();
}

// A current page of -1 counts as the first; index 2 of 5 pages reads as 3 / 5. With no pages the
// label is empty.
void TPrintPreviewDialog::updatePageLabel()
{
    const int count = PageCount();
    pageLabel_->setText(
        count == 0
            ? QString()
            : QStringLiteral("หน้า %1 / %2").arg(qMax(0, pages_->CurrentPage()) + 1).arg(count));
}
