#include "shell/browser/Printing.h"

#include "shell/browser/WebBrowser.h"
#include "toolkit/GuardedDialog.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebEngineView>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void CopyPrinterSettings(const QPrinter& from, QPrinter& to)
{
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat)
        to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
    to.setDocName(from.docName());
    to.setCreator(from.creator());
    to.setPageLayout(from.pageLayout());
    to.setFullPage(from.fullPage());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setPageOrder(from.pageOrder());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setPrintRange(from.printRange());
    to.setPageRanges(from.pageRanges());
}

std::unique_ptr<QPrinter> MakePreviewPrinter(const QPrinter& printer)
{
    auto preview = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    CopyPrinterSettings(printer, *preview);
    return preview;
}

bool PaintsPreview(QPrinter* printer)
{
    // The preview swaps the printer's engine for one that records pictures
    // while it paints.
    QPaintEngine* engine = printer ? printer->paintEngine() : nullptr;
    return engine && engine->type() == QPaintEngine::Picture;
}

void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool TRunningPrints::Wait(int timeoutMs)
{
    if (count_ == 0)
        return true;
    // The engine reports the end of a print through the event loop; the
    // user's input waits.
    QEventLoop loop;
    QDeadlineTimer deadline(timeoutMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (count_ == 0 || deadline.hasExpired())
            loop.quit();
    });
    poll.start(20);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return count_ == 0;
}

TPagePrinter::TPagePrinter(TWebBrowser& control, QWebEngineView& view, TRunningPrints& prints)
    : control_(control), view_(view), prints_(&prints)
{}

TPagePrinter::~TPagePrinter()
{
    // A print the engine has not finished counts no more: its control goes.
    if (printing_)
        endPrint();
}

void TPagePrinter::beginPrint()
{
    printing_ = true;
    if (prints_)
        prints_->Begin();
}

void TPagePrinter::endPrint()
{
    printing_ = false;
    if (prints_)
        prints_->End();
}

QPrinter* TPagePrinter::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printer_.get();
}

void TPagePrinter::Print()
{
    if (printing_)
        return;
    // The engine prints after the dialog, into the control's printer.
    const TWebBrowser::TModalCommand command(&control_);
    QPrinter* printer = Printer();
    TGuardedDialog<QPrintDialog> dialog(printer, &control_);
    if (dialog.exec() != QDialog::Accepted || printing_)
        return;
    printInto(printer);
}

void TPagePrinter::printInto(QPrinter* printer)
{
    // The engine prints from a thread of its own: the command lasts until
    // it has finished.
    auto command = std::make_shared<TWebBrowser::TModalCommand>(&control_);
    beginPrint();
    connect(
        &view_, &QWebEngineView::printFinished, this,
        [this, command]() mutable {
            endPrint();
            command.reset();
        },
        Qt::SingleShotConnection);
    view_.print(printer);
}

void TPagePrinter::PrintPreview()
{
    const TWebBrowser::TModalCommand command(&control_);
    // The preview paints at the screen's resolution into a printer of its
    // own, made like the control's and gone with the preview.
    std::unique_ptr<QPrinter> preview = MakePreviewPrinter(*Printer());
    {
        TGuardedDialog<QPrintPreviewDialog> dialog(preview.get(), &control_);
        connect(dialog.get(), &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter* printer) {
                    if (printing_)
                        return; // while a print runs the preview stays blank
                    if (!PaintsPreview(printer)) {
                        // The preview's own Print button: the print goes
                        // through the control's printer, at its resolution,
                        // as the print dialog over the preview set it up.
                        CopyPrinterSettings(*printer, *Printer());
                        printInto(Printer());
                        return;
                    }
                    // The preview paints synchronously; the engine prints
                    // asynchronously, into the printer until it reports
                    // the end.
                    beginPrint();
                    QEventLoop loop;
                    connect(&view_, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
                    view_.print(printer);
                    loop.exec();
                    endPrint();
                });
        dialog.exec();
    }
    preview.reset();
    ReleaseFreeMemory();
}

void TPagePrinter::PageSetup(bool autoFill, TPrintOptions& options)
{
    const TWebBrowser::TModalCommand command(&control_);
    QPrinter* printer = Printer();
    TMargins* m = options.Margins();
    if (autoFill) {
        // The dialog opens with the print options' margins and orientation.
        QPageLayout layout = printer->pageLayout();
        layout.setOrientation(options.Orientation == TPrintOptions::poLandscape
                                  ? QPageLayout::Landscape
                                  : QPageLayout::Portrait);
        layout.setUnits(QPageLayout::Millimeter);
        layout.setMargins(QMarginsF(m->Left, m->Top, m->Right, m->Bottom));
        printer->setPageLayout(layout);
    }
    TGuardedDialog<QPageSetupDialog> dialog(printer, &control_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // What the user chose is what the next print uses.
    const QPageLayout chosen = printer->pageLayout();
    const QMarginsF margins = chosen.margins(QPageLayout::Millimeter);
    m->Left = margins.left();
    m->Top = margins.top();
    m->Right = margins.right();
    m->Bottom = margins.bottom();
    options.Orientation = chosen.orientation() == QPageLayout::Landscape
                              ? TPrintOptions::poLandscape
                              : TPrintOptions::poPortrait;
}
