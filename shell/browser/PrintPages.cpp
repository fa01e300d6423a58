#include "shell/browser/PrintPages.h"

#include <QImage>
#include <QPainter>
#include <QPdfDocumentRenderOptions>
#include <QPrinter>

#include <algorithm>

namespace {

// The most a band of a page takes while it is drawn.
constexpr qint64 bandBytes = 8 * 1024 * 1024;

} // namespace

QList<int> ChosenPages(const QPageRanges& ranges, int pageCount)
{
    QList<int> pages;
    for (int page = 1; page <= pageCount; ++page)
        if (ranges.isEmpty() || ranges.contains(page))
            pages.append(page - 1);
    return pages;
}

QPageRanges RangesOf(const QList<int>& pages)
{
    QPageRanges ranges;
    for (int page : pages)
        ranges.addPage(page + 1);
    return ranges;
}

QList<int> PrintSequence(const QList<int>& pages, int copies, bool collate, bool lastPageFirst)
{
    QList<int> ordered = pages;
    if (lastPageFirst)
        std::reverse(ordered.begin(), ordered.end());
    copies = qMax(1, copies);
    QList<int> sequence;
    sequence.reserve(ordered.size() * copies);
    if (collate) {
        for (int copy = 0; copy < copies; ++copy)
            sequence.append(ordered);
    } else {
        for (int page : std::as_const(ordered))
            for (int copy = 0; copy < copies; ++copy)
                sequence.append(page);
    }
    return sequence;
}

int PrintDotsPerInch(int printerResolution)
{
    if (printerResolution <= 0)
        return 300;
    return qMin(printerResolution, 600);
}

TPdfBytes::TPdfBytes(const QByteArray& pdf) : bytes_(pdf), buffer_(&bytes_)
{
    // The document reads its pages from the buffer for as long as it is
    // open: both live as long as this object. Bytes that are no PDF are
    // not handed to the reader, which keeps some of what it took for a
    // document it could not open.
    if (bytes_.startsWith("%PDF-") && buffer_.open(QIODevice::ReadOnly))
        document_.load(&buffer_);
}

TPdfPageDrawer::TPdfPageDrawer(QPdfDocument& document, QPrinter& printer, QList<int> sequence)
    : document_(document), printer_(printer), sequence_(std::move(sequence))
{}

TPdfPageDrawer::~TPdfPageDrawer()
{
    if (!painter_)
        return;
    if (painter_->isActive()) {
        printer_.abort();
        painter_->end();
    }
    delete painter_;
}

bool TPdfPageDrawer::Begin()
{
    // The PDF's pages are whole sheets, their margins inside them.
    printer_.setFullPage(true);
    painter_ = new QPainter;
    return painter_->begin(&printer_);
}

bool TPdfPageDrawer::DrawNext()
{
    if (!painter_ || !painter_->isActive() || Done())
        return false;
    if (next_ > 0 && !printer_.newPage())
        return false;
    const int page = sequence_.at(next_++);
    const QSizeF points = document_.pagePointSize(page);
    if (points.isEmpty())
        return true; // a page the document cannot size stays blank
    const int dpi = PrintDotsPerInch(printer_.resolution());
    const QSize pixels(qMax(1, qRound(points.width() * dpi / 72.0)),
                       qMax(1, qRound(points.height() * dpi / 72.0)));
    // The page fitted to the sheet, in the printer's own units.
    const QRectF sheet(QPointF(0, 0), printer_.paperRect(QPrinter::DevicePixel).size());
    const double scale = qMin(sheet.width() / pixels.width(), sheet.height() / pixels.height());
    const QPointF origin(sheet.x() + (sheet.width() - pixels.width() * scale) / 2,
                         sheet.y() + (sheet.height() - pixels.height() * scale) / 2);
    const int rows =
        int(qBound(qint64(1), bandBytes / (qint64(pixels.width()) * 4), qint64(pixels.height())));
    for (int top = 0; top < pixels.height(); top += rows) {
        const int height = qMin(rows, pixels.height() - top);
        QPdfDocumentRenderOptions options;
        options.setScaledSize(pixels);
        options.setScaledClipRect(QRect(0, top, pixels.width(), height));
        const QImage band = document_.render(page, QSize(pixels.width(), height), options);
        if (band.isNull())
            continue;
        const QRectF target(origin.x(), origin.y() + top * scale, pixels.width() * scale,
                            height * scale);
        painter_->drawImage(target, band);
    }
    return true;
}

bool TPdfPageDrawer::End()
{
    if (!painter_ || !painter_->isActive())
        return false;
    return painter_->end();
}
