#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QPrinter;
class QWebEngineView;
class TPrintOptions;
class TWebBrowser;

// What a print dialog or a page setup dialog sets on a printer (the printer
// itself, the output file, the page layout, copies, pages, colour and
// duplex), copied from one printer to another. The resolution stays the
// target's own.
void CopyPrinterSettings(const QPrinter& from, QPrinter& to);

// A printer for a print preview made like `printer`, at the screen's
// resolution: the preview keeps a picture of every page, which at a
// printer's resolution takes hundreds of megabytes a page.
std::unique_ptr<QPrinter> MakePreviewPrinter(const QPrinter& printer);

// Whether a preview is painting into `printer` now (its pages become the
// preview's pictures), rather than a print going to paper or a file.
bool PaintsPreview(QPrinter* printer);

// Hands the memory that the heap keeps free back to the system: after a
// preview, the pictures of its pages leave large holes in the heap.
void ReleaseFreeMemory();

// The prints of a run that the engine has not finished. The engine prints
// from a thread of its own into a control's printer after the print dialog,
// and reports the end through the event loop; the program's end waits for
// them before it frees the windows, and the printers with them.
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
// for it before it closes), and a print lasts until the engine has finished
// it.
class TPagePrinter : public QObject
{
public:
    TPagePrinter(TWebBrowser& control, QWebEngineView& view, TRunningPrints& prints);
    ~TPagePrinter() override;

    // The printer that PageSetup fills and Print uses, made at the first use.
    QPrinter* Printer();
    // The print dialog, then the print. The engine takes one print at a
    // time, and would drop another without a word: none starts while one
    // runs.
    void Print();
    // The preview paints at the screen's resolution into a printer of its
    // own, made like the control's and gone with the preview; its own Print
    // button prints through the control's printer.
    void PrintPreview();
    // The page setup dialog, opened with `options`' margins and orientation
    // when `autoFill` is set; what the user confirms goes back to `options`.
    void PageSetup(bool autoFill, TPrintOptions& options);

private:
    // Has the engine print into `printer`, one print at a time.
    void printInto(QPrinter* printer);
    void beginPrint();
    void endPrint();

    TWebBrowser& control_;
    QWebEngineView& view_;
    QPointer<TRunningPrints> prints_;
    std::unique_ptr<QPrinter> printer_;
    // The engine prints into printer_ now.
    bool printing_ = false;
};
