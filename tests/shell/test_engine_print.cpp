// Printing and the print preview of the control on the real engine,
// offscreen: a print is the engine's PDF of the page (text, not pictures),
// written as it is to a file, or drawn page by page for a printer; the
// preview shows that PDF, drawing only the pages in view; a renderer that
// ends during a print fails it with a word in the status line.
#include "EngineTestMain.h"
#include "LoopbackHttp.h"
#include "ModalWindow.h"

#include "shell/browser/BrowserProfile.h"
#include "shell/browser/PrintPages.h"
#include "shell/browser/PrintPreview.h"
#include "shell/browser/Printing.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <memory>

class TestEnginePrint : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    LoopbackHttp http_;

    static constexpr int timeout = 120000;
    static constexpr int sections = 12;

    // The widest picture in a PDF file, in pixels; 0 when it has none.
    static int widestImage(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QString text = QString::fromLatin1(file.readAll());
        int widest = 0;
        static const QRegularExpression width(QStringLiteral("/Width (\\d+)"));
        for (auto it = width.globalMatch(text); it.hasNext();)
            widest = qMax(widest, it.next().captured(1).toInt());
        return widest;
    }

    static QString pageText(QPdfDocument& document, int page)
    {
        return document.getAllText(page).text().simplified();
    }

    // A control showing `path`.
    std::unique_ptr<TEmbeddedWB> showing(const QByteArray& path)
    {
        auto browser = std::make_unique<TEmbeddedWB>();
        browser->resize(600, 400);
        browser->show();
        QSignalSpy done(browser.get(), &TWebBrowser::DocumentComplete);
        browser->Navigate(http_.url(path));
        if (!done.wait(60000) && done.isEmpty())
            qWarning("the page did not load");
        return browser;
    }

    // Runs the control's Print with the print dialog confirmed as it is.
    static void printConfirmed(TEmbeddedWB& browser)
    {
        OnModal([](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            QVERIFY(dialog);
            dialog->accept();
        });
        browser.Print();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("BREVANT_REGISTRY", dir_.filePath(QStringLiteral("registry.reg")).toUtf8());
        QByteArray sectioned = "<html><head><meta charset='utf-8'><style>"
                               "section { break-after: page; }"
                               "section:last-child { break-after: auto; }</style></head><body>";
        for (int i = 1; i <= sections; ++i)
            sectioned += "<section><h1>Section " + QByteArray::number(i) +
                         "</h1><p>ข้อความภาษาไทย of section " + QByteArray::number(i) +
                         "</p></section>";
        http_.addPage("/sections.html", sectioned + "</body></html>");
        QByteArray longPage = "<html><body>";
        for (int i = 0; i < 4000; ++i)
            longPage += "<p>Paragraph " + QByteArray::number(i) +
                        " of a long page, printed on many sheets of paper.</p>";
        http_.addPage("/long.html", longPage + "</body></html>");
        QByteArray longer = "<html><body>";
        for (int i = 0; i < 12000; ++i)
            longer += "<p>Paragraph " + QByteArray::number(i) +
                      " of a longer page, printed on many sheets of paper.</p>";
        http_.addPage("/longer.html", longer + "</body></html>");
    }

    // A print to a PDF file writes the engine's PDF as it is: its pages
    // carry their text, the file holds no pictures and stays small. Pages
    // chosen in the print dialog are the pages of the file; copies and the
    // page order do not apply to a file, and the status line says so; pages
    // the page does not have fail the print, and no file is written.
    void aPrintToAFileIsTheEnginesPdf_data()
    {
        QTest::addColumn<QString>("ranges"); // as the print dialog takes them
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("lastFirst");
        QTest::addColumn<QList<int>>("pages"); // 1-based sections in the file; none: it fails
        QList<int> all;
        for (int i = 1; i <= sections; ++i)
            all << i;
        QTest::newRow("every page") << QString() << 1 << false << all;
        QTest::newRow("pages 2 to 3") << QStringLiteral("2-3") << 1 << false << QList<int>{2, 3};
        QTest::newRow("pages 11 to 20 of 12")
            << QStringLiteral("11-20") << 1 << false << QList<int>{11, 12};
        QTest::newRow("pages 30 to 40 of 12")
            << QStringLiteral("30-40") << 1 << false << QList<int>{};
        QTest::newRow("three copies, last page first") << QString() << 3 << true << all;
    }
    void aPrintToAFileIsTheEnginesPdf()
    {
        QFETCH(QString, ranges);
        QFETCH(int, copies);
        QFETCH(bool, lastFirst);
        QFETCH(QList<int>, pages);
        auto browser = showing("/sections.html");
        const QString pdf =
            dir_.filePath(QStringLiteral("printed %1.pdf").arg(QTest::currentDataTag()));
        QPrinter* printer = browser->Printer();
        printer->setOutputFileName(pdf);
        printer->setPrintRange(ranges.isEmpty() ? QPrinter::AllPages : QPrinter::PageRange);
        printer->setPageRanges(QPageRanges::fromString(ranges));
        printer->setCopyCount(copies);
        printer->setPageOrder(lastFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        QSignalSpy status(browser.get(), &TWebBrowser::StatusTextChange);
        QSignalSpy finished(browser.get(), &TEmbeddedWB::PrintFinished);
        TRunningPrints& prints = TBrowserProfile::Current().Prints();

        printConfirmed(*browser);
        // The print goes on after the dialog, as a modal command.
        QVERIFY(finished.isEmpty());
        QVERIFY(browser->InModalCommand());
        QCOMPARE(prints.Count(), 1);
        QVERIFY(!status.isEmpty());
        const QString started = status.first().first().toString();
        QVERIFY2(started.startsWith(PrintStartedText(pdf)), qPrintable(started));
        QCOMPARE(started.contains(PdfFileNote()), copies > 1 || lastFirst);

        QVERIFY(finished.wait(timeout));
        QCOMPARE(finished.first().first().toBool(), !pages.isEmpty());
        QTRY_VERIFY(!browser->InModalCommand());
        QCOMPARE(prints.Count(), 0);
        const QString last = status.last().first().toString();
        if (pages.isEmpty()) {
            QCOMPARE(last, PrintFailedText(
                               QStringLiteral("หน้าเว็บนี้มี %1 หน้า ไม่มีหน้าที่เลือกไว้").arg(sections)));
            QVERIFY(!QFileInfo::exists(pdf));
            return;
        }
        QCOMPARE(last, PrintFinishedText(pdf));
        // A document of a few kilobytes, with text and no pictures.
        QVERIFY2(QFileInfo(pdf).size() < 200 * 1024,
                 qPrintable(QString::number(QFileInfo(pdf).size())));
        QCOMPARE(widestImage(pdf), 0);
        QPdfDocument document;
        QCOMPARE(document.load(pdf), QPdfDocument::Error::None);
        QCOMPARE(document.pageCount(), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            const QString text = pageText(document, i);
            QVERIFY2(text.contains(QStringLiteral("Section %1").arg(pages[i])), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("ข้อความภาษาไทย")), qPrintable(text));
        }
        // The page layout is the printer's.
        const QSizeF paper = printer->pageLayout().fullRectPoints().size();
        QVERIFY(qAbs(document.pagePointSize(0).width() - paper.width()) < 2);
        QVERIFY(qAbs(document.pagePointSize(0).height() - paper.height()) < 2);
    }

    // A printer gets the engine's PDF drawn page by page at its own
    // resolution, but never finer than 600 dpi, in the order and number
    // of copies asked for.
    void aPrinterGetsThePagesDrawnAtMost600Dpi()
    {
        auto browser = showing("/sections.html");
        TPagePdfMaker maker(*browser->Page());
        QPageLayout layout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                           QPageLayout::Millimeter);
        QByteArray made;
        bool answered = false;
        maker.Make(layout, {}, [&](const QByteArray& pdf, const QString& failure) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            made = pdf;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, timeout);
        TPdfBytes pdf(made);
        QVERIFY(pdf.IsReady());
        QVERIFY(pdf.PageCount() >= sections);

        // A printer at 1200 dpi, its sheets going to a file to look at.
        QPrinter printer(QPrinter::HighResolution);
        QCOMPARE(printer.resolution(), 1200);
        const QString out = dir_.filePath(QStringLiteral("drawn.pdf"));
        printer.setOutputFileName(out);
        printer.setPageLayout(layout);
        const QList<int> sequence = PrintSequence({0, 1}, 2, true, true);
        QCOMPARE(sequence, (QList<int>{1, 0, 1, 0}));
        TPdfPageDrawer drawer(pdf.Document(), printer, sequence);
        QVERIFY(drawer.Begin());
        while (!drawer.Done())
            QVERIFY(drawer.DrawNext());
        QVERIFY(drawer.End());

        QPdfDocument drawn;
        QCOMPARE(drawn.load(out), QPdfDocument::Error::None);
        QCOMPARE(drawn.pageCount(), 4);
        const int at600 = qRound(pdf.Document().pagePointSize(1).width() / 72.0 * 600);
        QVERIFY2(
            qAbs(widestImage(out) - at600) <= 2,
            qPrintable(QStringLiteral("%1 px, %2 at 600 dpi").arg(widestImage(out)).arg(at600)));
        // Page 2 first: its heading is drawn where the first page's is.
        const QImage second = drawn.render(0, QSize(200, 280));
        const QImage first = drawn.render(1, QSize(200, 280));
        const QImage original = pdf.Document().render(1, QSize(200, 280));
        QVERIFY(second != first);
        int differing = 0;
        for (int y = 0; y < 280; ++y)
            for (int x = 0; x < 200; ++x)
                if (qAbs(qGray(second.pixel(x, y)) - qGray(original.pixel(x, y))) > 96)
                    ++differing;
        QVERIFY2(differing < 200 * 280 / 50, qPrintable(QString::number(differing)));
    }

    // The preview shows the engine's PDF of a long page: the pages in view
    // are drawn, and only a bounded number stay drawn as the user goes
    // through all of them. Its page setup makes the pages again in the new
    // layout; its Print prints through the print dialog, as the Print
    // command does.
    void thePreviewDrawsOnlyThePagesInView()
    {
        auto browser = showing("/long.html");
        const QString pdf = dir_.filePath(QStringLiteral("from the preview.pdf"));
        browser->Printer()->setOutputFileName(pdf);
        browser->Printer()->setPageOrientation(QPageLayout::Portrait);
        QSignalSpy finished(browser.get(), &TEmbeddedWB::PrintFinished);
        int pageCount = 0;
        int drawnAtFirst = 0;
        int keptMost = 0;
        qint64 keptBytesMost = 0;
        bool landscape = false;
        bool asked = false;
        OnModal(
            [&](QWidget* modal) {
                auto* preview = qobject_cast<TPrintPreviewDialog*>(modal);
                QVERIFY(preview);
                QVERIFY(QTest::qWaitFor([&] { return preview->PageCount() > 0; }, timeout));
                QVERIFY(QTest::qWaitForWindowExposed(preview));
                pageCount = preview->PageCount();
                QCOMPARE(preview->property("pageCount").toInt(), pageCount);
                TPdfPagesView* pages = preview->Pages();
                QTRY_VERIFY(pages->PagesDrawn() > 0);
                drawnAtFirst = pages->PagesDrawn();
                // Through every page, as the user scrolls.
                for (int page = 0; page < pageCount; page += 3) {
                    pages->ShowPage(page);
                    pages->viewport()->repaint();
                    keptMost = qMax(keptMost, pages->KeptPages());
                    keptBytesMost = qMax(keptBytesMost, pages->KeptBytes());
                }
                QVERIFY(pages->PagesDrawn() >= pageCount / 3);

                // The page setup: landscape, and the pages are made again.
                QVERIFY(preview->PageSetupAction()->isEnabled());
                OnModal([&](QWidget* box) {
                    auto* setup = qobject_cast<QPageSetupDialog*>(box);
                    QVERIFY(setup);
                    auto* turn = setup->findChild<QRadioButton*>(QStringLiteral("landscape"));
                    QVERIFY(turn);
                    turn->click();
                    setup->accept();
                });
                preview->PageSetupAction()->trigger();
                QVERIFY(QTest::qWaitFor(
                    [&] { return preview->PageCount() > 0 && preview->Pages()->PagesDrawn() > 0; },
                    timeout));
                const QSizeF size = preview->PageSize(0);
                landscape = size.width() > size.height();

                // Print, confirmed in the print dialog: the preview closes.
                QVERIFY(preview->PrintAction()->isEnabled());
                OnModal([&](QWidget* box) {
                    auto* dialog = qobject_cast<QPrintDialog*>(box);
                    QVERIFY(dialog);
                    asked = true;
                    dialog->accept();
                });
                preview->PrintAction()->trigger();
            },
            std::chrono::milliseconds(timeout));
        browser->PrintPreview();
        QVERIFY(pageCount > 100);
        // The pages in view at first, not every page.
        QVERIFY2(drawnAtFirst <= 4, qPrintable(QString::number(drawnAtFirst)));
        QVERIFY2(keptMost < 30, qPrintable(QString::number(keptMost)));
        QVERIFY(keptBytesMost <= TPdfPagesView::keptBytesLimit + 8 * 1024 * 1024);
        QCOMPARE(browser->PrintOptions()->Orientation, TPrintOptions::poLandscape);
        QVERIFY(landscape);
        QVERIFY(asked);
        QVERIFY(finished.wait(timeout) || !finished.isEmpty());
        QCOMPARE(finished.first().first().toBool(), true);
        QPdfDocument printed;
        QCOMPARE(printed.load(pdf), QPdfDocument::Error::None);
        QVERIFY(printed.pagePointSize(0).width() > printed.pagePointSize(0).height());
        QVERIFY(pageText(printed, 0).contains(QStringLiteral("Paragraph 0 ")));
    }

    // The page's renderer ends while the engine makes the print's PDF: the
    // engine never answers, so the print fails at once with a word in the
    // status line, writes nothing and leaves no command or print running.
    void aRendererThatEndsDuringAPrintFailsIt()
    {
        auto browser = showing("/longer.html");
        const QString pdf = dir_.filePath(QStringLiteral("never.pdf"));
        browser->Printer()->setOutputFileName(pdf);
        QSignalSpy status(browser.get(), &TWebBrowser::StatusTextChange);
        QSignalSpy finished(browser.get(), &TEmbeddedWB::PrintFinished);
        printConfirmed(*browser);
        QVERIFY(browser->InModalCommand());
        const qint64 pid = browser->Page()->renderProcessPid();
        QVERIFY(pid > 0);
        QTest::qWait(300); // the engine is at it
        QVERIFY(finished.isEmpty());
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(finished.wait(timeout) || !finished.isEmpty());
        QCOMPARE(finished.first().first().toBool(), false);
        QStringList texts;
        for (const QList<QVariant>& args : std::as_const(status))
            texts << args.first().toString();
        QVERIFY2(texts.contains(PrintFailedText(PageStoppedWhilePrinting())),
                 qPrintable(texts.join(u'\n')));
        QTRY_VERIFY(!browser->InModalCommand());
        QCOMPARE(TBrowserProfile::Current().Prints().Count(), 0);
        QVERIFY(browser->PageStopped());
        QVERIFY(!QFileInfo::exists(pdf));
        // Reloaded, the page prints again.
        QSignalSpy done(browser.get(), &TWebBrowser::DocumentComplete);
        browser->Refresh();
        QVERIFY(done.wait(60000) || !done.isEmpty());
        finished.clear();
        printConfirmed(*browser);
        QVERIFY(finished.wait(timeout));
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(QFileInfo(pdf).size() > 0);
    }
};

BREVANT_ENGINE_TEST_MAIN(TestEnginePrint)
#include "test_engine_print.moc"
