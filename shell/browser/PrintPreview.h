#pragma once

#include <memory>

class QPrinter;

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
