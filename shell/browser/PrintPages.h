#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QPageRanges>
#include <QPdfDocument>

class QPainter;
class QPrinter;

// The pages of a document of `pageCount` pages that `ranges` (1-based, as
// the print dialog gives them) choose, 0-based and ascending; every page
// when `ranges` is empty. Pages the document does not have are left out.
QList<int> ChosenPages(const QPageRanges& ranges, int pageCount);

// The 1-based ranges of 0-based pages.
QPageRanges RangesOf(const QList<int>& pages);

// The order in which `pages` go to the printer: `copies` times over (one
// copy of the document after the other when `collate` is set, each page
// that many times in a row otherwise), the last page first when
// `lastPageFirst` is set.
QList<int> PrintSequence(const QList<int>& pages, int copies, bool collate, bool lastPageFirst);

// The resolution a printer's pages are drawn at: the printer's own, at most
// 600 dots per inch (finer costs memory and time, and shows nothing more).
int PrintDotsPerInch(int printerResolution);

// A PDF held in memory and opened for reading its pages.
class TPdfBytes
{
public:
    explicit TPdfBytes(const QByteArray& pdf);
    TPdfBytes(const TPdfBytes&) = delete;
    TPdfBytes& operator=(const TPdfBytes&) = delete;

    // Whether the bytes are a PDF that could be read.
    bool IsReady() const { return document_.status() == QPdfDocument::Status::Ready; }
    int PageCount() const { return IsReady() ? document_.pageCount() : 0; }
    QPdfDocument& Document() { return document_; }
    const QByteArray& Bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    QBuffer buffer_;
    QPdfDocument document_;
};

// Draws pages of a PDF onto a printer's sheets, one page a call, each a
// picture at PrintDotsPerInch of the printer's resolution, fitted to the
// whole sheet (the PDF's pages carry their margins). A page is drawn in
// bands, so that a sheet at 600 dpi never needs a picture of the whole
// sheet in memory.
class TPdfPageDrawer
{
public:
    // `printer` is set to draw on the whole sheet.
    TPdfPageDrawer(QPdfDocument& document, QPrinter& printer, QList<int> sequence);
    ~TPdfPageDrawer();
    TPdfPageDrawer(const TPdfPageDrawer&) = delete;
    TPdfPageDrawer& operator=(const TPdfPageDrawer&) = delete;

    // Opens the printer; false when it cannot be.
    bool Begin();
    // Draws the next page of the sequence; false when the printer failed.
    bool DrawNext();
    bool Done() const { return next_ >= sequence_.size(); }
    int Drawn() const { return next_; }
    int Count() const { return int(sequence_.size()); }
    // Closes the printer's document: false when the printer failed. A
    // drawer that goes before its end drops the print.
    bool End();

private:
    QPdfDocument& document_;
    QPrinter& printer_;
    QList<int> sequence_;
    int next_ = 0;
    QPainter* painter_ = nullptr;
};
