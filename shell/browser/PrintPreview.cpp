#include "shell/browser/PrintPreview.h"

#include <QPaintEngine>
#include <QPrinter>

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
