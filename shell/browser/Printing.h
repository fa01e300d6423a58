#pragma once

#include "shell/browser/PagePdf.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QPrinter;
class QWidget;
class TPrintJob;
class TPrintOptions;
class TWebBrowser;

// What a print dialog or a page setup dialog sets on a printer (the printer
// itself, the output file, the page layout, copies, pages, colour and
// duplex), copied from one printer to another. The resolution stays the
// target's own.
void CopyPrinterSettings(const QPrinter& from, QPrinter& to);

// Hands the memory that the heap keeps free back to the system: after a
// preview, the pictures of its pages leave large holes in the heap.
void ReleaseFreeMemory();

// The status line's texts of printing.
QString PrintStartedText(const QString& fileName);
// The note of a print to a PDF file whose dialog asked for more copies,
// collated copies or the last page first: a file holds the pages once, in
// their order.
QString PdfFileNote();
QString PrintFinishedText(const QString& fileName);
QString PrintFailedText(const QString& why);
QString PrintRunningText();

// The prints of a run that have not finished. The engine makes a print's
// PDF in the page's renderer and hands it over through the event loop; the
// program's end waits for them before it frees the windows, and the
// printers with them.
class TRunningPrints : public QObject
{
public:
    void Begin() { ++count_; }
    void End() { --count_; }
    int Count() const { return count_; }
    // Runs the loop, the user's input kept back, until every print has
    // ended or `timeoutMs` has passed; returns whether they all ended.
    bool Wait(int timeoutMs);

private:
    int count_ = 0;
};

// Print, print preview and page setup of one browser control's page. Each
// runs as a modal command of the control (the window that holds it waits
// for it before it closes). A print has the engine make a PDF of the page
// in the printer's page layout: a print to a PDF file writes that PDF as
// it is; a printer gets its pages drawn from it. It lasts until the file
// is written or the pages are drawn, and the status line says when it
// starts and how it ends. The preview shows that PDF, page by page.
class TPagePrinter : public QObject
{
    Q_OBJECT
public:
    TPagePrinter(TWebBrowser& control, QWebEnginePage& page, TRunningPrints& prints);
    ~TPagePrinter() override;

    // The printer that PageSetup fills and Print uses, made at the first use.
    QPrinter* Printer();
    // A print has started and not ended.
    bool Printing() const { return job_ != nullptr; }
    // The print dialog, then the print; one print at a time.
    void Print();
    // The preview, with its Print and page setup commands.
    void PrintPreview();
    // The page setup dialog, opened with `options`' margins and orientation
    // when `autoFill` is set; what the user confirms goes back to `options`.
    void PageSetup(bool autoFill, TPrintOptions& options);

signals:
    void PrintFinished(bool ok);

private:
    bool runPrintDialog(QWidget* parent);
    bool runPageSetup(bool autoFill, TPrintOptions& options, QWidget* parent);
    void startPrint();
    void endPrint(bool ok, const QString& status);

    TWebBrowser& control_;
    TPagePdfMaker maker_;
    QPointer<TRunningPrints> prints_;
    std::unique_ptr<QPrinter> printer_;
    // The print under way, a child of this object.
    TPrintJob* job_ = nullptr;
};
