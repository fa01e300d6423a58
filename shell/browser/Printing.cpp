/*
 * Prints a web control's page and runs its preview and page setup, all from one lazily made
 * QPrinter whose settings the dialogs edit. Print runs the print dialog and starts a TPrintJob on
 * a copy of those settings. The job asks TPagePdfMaker for the page's PDF, then either writes it
 * to a file (asking again for just the chosen pages when needed) or draws it on the printer one
 * sheet per event-loop turn through TPdfPageDrawer. It reports once, through a callback, to
 * endPrint, which schedules its deletion. TRunningPrints counts jobs between Begin and End, and
 * its Wait runs the event loop until they end. A TPagePrinter runs one job at a time; `job_` is
 * checked before and after each dialog.
 */
#include "shell/browser/Printing.h"

#include "shell/browser/PrintPages.h"
#include "shell/browser/PrintPreview.h"
#include "shell/browser/WebBrowser.h"
#include "toolkit/GuardedDialog.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTimer>

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The output format is set first, so the printer name set after it stands; a name is copied only
// for native printing.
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

// On glibc, memory already freed is handed back to the system; elsewhere nothing happens.
void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// An empty file name means a printer.
QString PrintStartedText(const QString& fileName)
{
    return fileName.isEmpty() ? QStringLiteral("กำลังพิมพ์...")
                              : QStringLiteral("กำลังพิมพ์ลงแฟ้ม %1...").arg(fileName);
}

// Added to the start text when a PDF file is printed with more than one copy or last page first.
QString PdfFileNote()
{
    return QStringLiteral("(แฟ้ม PDF เก็บแต่ละหน้าไว้หนึ่งครั้งตามลำดับ: "
                          "ไม่ใช้จำนวนชุด การเรียงชุด และลำดับหน้าที่เลือกไว้)");
}

QString PrintFinishedText(const QString& fileName)
{
    return fileName.isEmpty() ? QStringLiteral("พิมพ์เสร็จแล้ว")
                              : QStringLiteral("พิมพ์ลงแฟ้ม %1 เสร็จแล้ว").arg(fileName);
}

QString PrintFailedText(const QString& why)
{
    return QStringLiteral("พิมพ์ไม่สำเร็จ: ") + why;
}

QString PrintRunningText()
{
    return QStringLiteral("กำลังพิมพ์งานก่อนหน้าอยู่ รอให้เสร็จก่อน");
}

// True at once when nothing runs. Otherwise the count is polled every 20 ms and the loop quits
// when it reaches 0 or the deadline passes; a negative timeout never expires. The result tells
// whether every print ended.
bool TRunningPrints::Wait(int timeoutMs)
{
    if (count_ == 0)
        return true;
    // The engine hands a print's PDF over through the event loop, and the
    // pages are drawn from it; the user's input waits.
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

// --- one print ---

// One print, from the engine's PDF to the file or the printer, with the
// printer's settings as the print dialog left them. It holds a modal
// command of the control until it ends, and ends once, through `finished`.
class TPrintJob : public QObject
{
public:
    using TFinished = std::function<void(bool ok, const QString& status)>;

    // The job prints from its own high-resolution printer, so later dialogs on the shared printer
    // leave a running print alone. No ranges, unless a page range was chosen, means every page.
    // `command_` holds the control's modal command for the job's whole life.
    TPrintJob(TWebBrowser& control, TPagePdfMaker& maker, const QPrinter& settings,
              TFinished finished, QObject* parent)
        : QObject(parent), control_(control), maker_(maker), command_(&control),
          printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
          finished_(std::move(finished))
    {
        CopyPrinterSettings(settings, *printer_);
        toFile_ = printer_->outputFormat() == QPrinter::PdfFormat;
        if (printer_->printRange() == QPrinter::PageRange)
            ranges_ = printer_->pageRanges();
        layout_ = printer_->pageLayout();
    }

    // The maker is asked to cancel a request still pending, which holds `this` in its callback.
    ~TPrintJob() override
    {
        // Pages not drawn yet are dropped with the printer's document.
        drawer_.reset();
        if (request_)
            maker_.Cancel(request_);
    }

    // A file print with no file name fails before any PDF is asked for. The status text goes out
    // first, so failure text follows it.
    void Start()
    {
        const QString fileName = toFile_ ? printer_->outputFileName() : QString();
        QString started = PrintStartedText(fileName);
        if (toFile_ &&
            (printer_->copyCount() > 1 || printer_->pageOrder() == QPrinter::LastPageFirst))
            started += QLatin1Char(' ') + PdfFileNote();
        emit control_.StatusTextChange(started);
        if (toFile_ && fileName.isEmpty()) {
            fail(QStringLiteral("ไม่ได้ระบุชื่อแฟ้มที่จะพิมพ์ลง"));
            return;
        }
        // The whole page first: its pages tell which of the chosen ones it
        // has (the engine prints every page for ranges it has none of).
        request_ = maker_.Make(layout_, {}, [this](const QByteArray& pdf, const QString& failure) {
            // Cleared first, so that end does not cancel a request already answered.
            request_ = 0;
            if (!failure.isEmpty())
                fail(failure);
            else
                made(pdf);
        });
    }

private:
    // A print reads the pages from this PDF. A file gets it unchanged when every page is chosen,
    // or else the engine's PDF of only the chosen pages; `pdf_` is freed while that is made.
    void made(const QByteArray& pdf)
    {
        pdf_ = std::make_unique<TPdfBytes>(pdf);
        if (!pdf_->IsReady()) {
            fail(QStringLiteral("อ่านเอกสารที่เครื่องมือแสดงเว็บสร้างไม่ได้"));
            return;
        }
        const int count = pdf_->PageCount();
        const QList<int> chosen = ChosenPages(ranges_, count);
        // Ranges of pages the document lacks, such as 5-6 of 3 pages, leave nothing to print.
        if (chosen.isEmpty()) {
            fail(QStringLiteral("หน้าเว็บนี้มี %1 หน้า ไม่มีหน้าที่เลือกไว้").arg(count));
            return;
        }
        if (!toFile_) {
            draw(chosen);
            return;
        }
        if (chosen.size() == count) {
            write(pdf);
            return;
        }
        // The chosen pages only, made by the engine, so the file keeps its
        // text and links.
        pdf_.reset();
        request_ = maker_.Make(layout_, RangesOf(chosen),
                               [this](const QByteArray& ranged, const QString& failure) {
                                   request_ = 0;
                                   if (!failure.isEmpty())
                                       fail(failure);
                                   else
                                       write(ranged);
                               });
    }

    // QSaveFile writes beside the target and replaces it only on commit, so a failed open, short
    // write or commit leaves any old file as it was.
    void write(const QByteArray& pdf)
    {
        const QString fileName = printer_->outputFileName();
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
            fail(QStringLiteral("เขียนแฟ้ม %1 ไม่ได้: %2").arg(fileName, file.errorString()));
            return;
        }
        succeed(fileName);
    }

    // Pages [0, 1], two copies, collated, go 0, 1, 0, 1; uncollated 0, 0, 1, 1.
    void draw(const QList<int>& chosen)
    {
        // A printer that cannot make copies itself gets every copy drawn.
        const int copies = printer_->supportsMultipleCopies() ? 1 : printer_->copyCount();
        drawer_ = std::make_unique<TPdfPageDrawer>(
            pdf_->Document(), *printer_,
            PrintSequence(chosen, copies, printer_->collateCopies(),
                          printer_->pageOrder() == QPrinter::LastPageFirst));
        // The drawer is dropped before fail, which would drop it anyway.
        if (!drawer_->Begin()) {
            drawer_.reset();
            fail(QStringLiteral("เปิดเครื่องพิมพ์ %1 ไม่ได้").arg(printer_->printerName()));
            return;
        }
        // A sheet a turn of the event loop: the program stays with the user.
        auto* turn = new QTimer(this);
        turn->setInterval(0);
        connect(turn, &QTimer::timeout, this, [this, turn] {
            if (!drawer_->Done()) {
                if (!drawer_->DrawNext()) {
                    turn->stop();
                    drawer_.reset();
                    fail(QStringLiteral("เครื่องพิมพ์ไม่รับหน้าที่ส่งไป"));
                    return;
                }
                emit control_.StatusTextChange(QStringLiteral("กำลังพิมพ์หน้า %1 จาก %2...")
                                                   .arg(drawer_->Drawn())
                                                   .arg(drawer_->Count()));
                return;
            }
            turn->stop();
            const bool ended = drawer_->End();
            drawer_.reset();
            if (ended)
                succeed(QString());
            else
                fail(QStringLiteral("เครื่องพิมพ์ไม่รับงานพิมพ์"));
        });
        turn->start();
    }

    void succeed(const QString& fileName) { end(true, PrintFinishedText(fileName)); }
    void fail(const QString& why) { end(false, PrintFailedText(why)); }
    // Only the first end reaches the callback, since `finished_` is emptied on the way. A pending
    // request is cancelled and the printer's document and the PDF are freed before the callback,
    // which may schedule the job's deletion.
    void end(bool ok, const QString& status)
    {
        if (request_)
            maker_.Cancel(std::exchange(request_, 0));
        drawer_.reset();
        pdf_.reset();
        if (const TFinished finished = std::exchange(finished_, nullptr))
            finished(ok, status);
    }

    TWebBrowser& control_;
    TPagePdfMaker& maker_;
    const TWebBrowser::TModalCommand command_;
    std::unique_ptr<QPrinter> printer_;
    TFinished finished_;
    bool toFile_ = false;
    QPageRanges ranges_;
    QPageLayout layout_;
    int request_ = 0;
    std::unique_ptr<TPdfBytes> pdf_;
    std::unique_ptr<TPdfPageDrawer> drawer_;
};

// --- the control's printing ---

TPagePrinter::TPagePrinter(TWebBrowser& control, QWebEnginePage& page, TRunningPrints& prints)
    : control_(control), maker_(page), prints_(&prints)
{}

// The job's destructor never calls its callback, so End is called here to keep the count right.
TPagePrinter::~TPagePrinter()
{
    // A print not finished counts no more: its control goes.
    if (job_) {
        delete job_;
        job_ = nullptr;
        if (prints_)
            prints_->End();
    }
}

// Made on first use and kept: every dialog edits it, and each job copies it.
QPrinter* TPagePrinter::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printer_.get();
}

// The dialog edits the shared printer in place, so accepted settings stay for the next print.
bool TPagePrinter::runPrintDialog(QWidget* parent)
{
    TGuardedDialog<QPrintDialog> dialog(Printer(), parent);
    return dialog.exec() == QDialog::Accepted;
}

void TPagePrinter::Print()
{
    if (job_) {
        emit control_.StatusTextChange(PrintRunningText());
        return;
    }
    // The control's modal command is held while the print dialog is open.
    const TWebBrowser::TModalCommand command(&control_);
    if (!runPrintDialog(&control_))
        return;
    if (job_) { // one started from elsewhere while the dialog was up
        emit control_.StatusTextChange(PrintRunningText());
        return;
    }
    startPrint();
}

// Begin comes before Start, since Start can end the job at once (a missing file name), which calls
// End. The callback goes through a QPointer, so a job ending after this printer is destroyed
// reaches nothing.
void TPagePrinter::startPrint()
{
    QPointer<TPagePrinter> self(this);
    job_ = new TPrintJob(
        control_, maker_, *Printer(),
        [self](bool ok, const QString& status) {
            if (self)
                self->endPrint(ok, status);
        },
        this);
    if (prints_)
        prints_->Begin();
    job_->Start();
}

// A second call, or one after the destructor deleted the job, does nothing.
void TPagePrinter::endPrint(bool ok, const QString& status)
{
    if (!job_)
        return;
    // The job ends inside its own call: it goes once that has returned,
    // and its modal command with it.
    job_->deleteLater();
    job_ = nullptr;
    if (prints_)
        prints_->End();
    // A handler of the status text may destroy this printer; PrintFinished is sent only if it
    // still exists.
    QPointer<TPagePrinter> self(this);
    emit control_.StatusTextChange(status);
    if (self)
        emit PrintFinished(ok);
}

// The dialog lives in an inner block, so it and its pages are gone before memory is trimmed. The
// lambdas capture locals by reference and run only while exec runs; after it the pending request
// is cancelled. A PDF arriving after the preview closes is ignored through the QPointer.
void TPagePrinter::PrintPreview()
{
    const TWebBrowser::TModalCommand command(&control_);
    {
        TGuardedDialog<TPrintPreviewDialog> dialog(&control_);
        const QPointer<TPrintPreviewDialog> preview = dialog.get();
        int request = 0;
        const auto make = [&] {
            maker_.Cancel(request);
            preview->ShowPreparing();
            request = maker_.Make(Printer()->pageLayout(), {},
                                  [preview](const QByteArray& pdf, const QString& failure) {
                                      if (!preview)
                                          return;
                                      if (failure.isEmpty())
                                          preview->ShowPdf(pdf);
                                      else
                                          preview->ShowFailure(failure);
                                  });
        };
        // The page setup changes the pages: they are made again.
        connect(preview, &TPrintPreviewDialog::PageSetupRequested, preview, [&] {
            // The dialog opens on the printer's current layout, not the print options; the preview
            // may close meanwhile, so it is checked before being made again.
            if (runPageSetup(false, *control_.PrintOptions(), preview) && preview)
                make();
        });
        connect(preview, &TPrintPreviewDialog::PrintRequested, preview, [&] {
            if (job_) {
                emit control_.StatusTextChange(PrintRunningText());
                return;
            }
            // The preview closes before the job starts; a job started while the print dialog was
            // up stops this one.
            if (!runPrintDialog(preview) || !preview || job_)
                return;
            preview->accept();
            startPrint();
        });
        make();
        dialog.exec();
        maker_.Cancel(request);
    }
    // The preview's pages have gone with it.
    ReleaseFreeMemory();
}

// Holds the control's modal command while the page setup dialog is open.
void TPagePrinter::PageSetup(bool autoFill, TPrintOptions& options)
{
    const TWebBrowser::TModalCommand command(&control_);
    runPageSetup(autoFill, options, &control_);
}

// With `autoFill`, the printer's layout takes the options' orientation and millimetre margins
// before the dialog; options of 10, 15, 10, 15 mm and landscape open it that way. Only on accept
// are the chosen margins, in millimetres, and orientation written back; a cancel leaves the
// options unchanged but keeps the filled-in layout.
bool TPagePrinter::runPageSetup(bool autoFill, TPrintOptions& options, QWidget* parent)
{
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
    TGuardedDialog<QPageSetupDialog> dialog(printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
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
    return true;
}
