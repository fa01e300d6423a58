// The rules of printing a PDF's pages (which pages, in what order, how
// many copies, at what resolution), from tables; and the preview's page
// view on a long PDF made here: it draws the pages in view and keeps only
// a bounded number drawn.
#include "shell/browser/PrintPages.h"
#include "shell/browser/PrintPreview.h"

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

class TestPrintPages : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a range string as a user types it, with 1-based page numbers, and the 0-based
    // page indices expected back, in ascending order whatever order the ranges came in; for
    // example "4,1-2" on 5 pages gives pages 1, 2 and 4, which are indices 0, 1 and 3.
    void chosenPages_data()
    {
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<QList<int>>("chosen");
        // A null range string selects every page, so 4 pages give indices 0 to 3.
        QTest::newRow("none: every page") << QString() << 4 << QList<int>{0, 1, 2, 3};
        QTest::newRow("a range") << QStringLiteral("2-3") << 4 << QList<int>{1, 2};
        QTest::newRow("ranges out of order") << QStringLiteral("4,1-2") << 5 << QList<int>{0, 1, 3};
        // Only pages past the page count are dropped: with "3-9" on 4 pages, pages 3 and 4 stay
        // and become indices 2 and 3.
        QTest::newRow("past the end, cut") << QStringLiteral("3-9") << 4 << QList<int>{2, 3};
        QTest::newRow("all past the end") << QStringLiteral("7-9") << 4 << QList<int>{};
        QTest::newRow("an empty document") << QString() << 0 << QList<int>{};
    }
    void chosenPages()
    {
        QFETCH(QString, ranges);
        QFETCH(int, pageCount);
        QFETCH(QList<int>, chosen);
        QCOMPARE(ChosenPages(QPageRanges::fromString(ranges), pageCount), chosen);
        // The chosen indices are turned back into ranges and must give the same pages. An empty
        // selection is skipped, because empty ranges already mean every page, as the first row
        // shows.
        if (!chosen.isEmpty())
            QCOMPARE(ChosenPages(RangesOf(chosen), pageCount), chosen);
    }

    // Collated copies repeat the whole page list, and uncollated copies repeat each page in place.
    // Last-first reverses the page order within each pass, not the order of the passes.
    void printSequence_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<bool>("lastFirst");
        QTest::addColumn<QList<int>>("sequence");
        const QList<int> three{0, 1, 2};
        QTest::newRow("one copy") << three << 1 << false << false << three;
        QTest::newRow("one copy, last first") << three << 1 << false << true << QList<int>{2, 1, 0};
        QTest::newRow("two collated")
            << three << 2 << true << false << QList<int>{0, 1, 2, 0, 1, 2};
        QTest::newRow("two not collated")
            << three << 2 << false << false << QList<int>{0, 0, 1, 1, 2, 2};
        QTest::newRow("two collated, last first")
            << three << 2 << true << true << QList<int>{2, 1, 0, 2, 1, 0};
        // A copy count of 0 still prints the pages once, the same as a count of 1.
        QTest::newRow("no copies asked: one") << three << 0 << true << false << three;
        QTest::newRow("no pages") << QList<int>{} << 3 << true << false << QList<int>{};
    }
    void printSequence()
    {
        QFETCH(QList<int>, pages);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(bool, lastFirst);
        QFETCH(QList<int>, sequence);
        QCOMPARE(PrintSequence(pages, copies, collate, lastFirst), sequence);
    }

    // The printer's resolution is capped at 600 dots per inch for drawing, so 1200 gives 600,
    // while 300 is kept as it is. A resolution of 0 is taken as unknown and gives 300.
    void printDotsPerInch_data()
    {
        QTest::addColumn<int>("printer");
        QTest::addColumn<int>("drawn");
        QTest::newRow("1200 dpi") << 1200 << 600;
        QTest::newRow("600 dpi") << 600 << 600;
        QTest::newRow("300 dpi") << 300 << 300;
        QTest::newRow("unknown") << 0 << 300;
    }
    void printDotsPerInch()
    {
        QFETCH(int, printer);
        QFETCH(int, drawn);
        QCOMPARE(PrintDotsPerInch(printer), drawn);
    }

    // Bytes that are no PDF open as a document with no pages.
    void notAPdf()
    {
        TPdfBytes pdf(QByteArray("<html>not a pdf</html>"));
        // Bytes that fail to open are not an error for the caller: the document is simply not
        // ready and has 0 pages.
        QVERIFY(!pdf.IsReady());
        QCOMPARE(pdf.PageCount(), 0);
    }

    void theViewKeepsABoundedNumberOfPages()
    {
        // A PDF of 400 pages, each a number on its own colour.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pages.pdf"));
        {
            // The writer and painter live only in this block. Leaving it ends the painting and
            // finishes the file before it is read below.
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            // At 72 dots per inch, drawing units are points, so the 400 by 200 box at 50,50 fits
            // inside an A4 page of about 595 by 842 points.
            writer.setResolution(72);
            QPainter painter(&writer);
            for (int page = 0; page < 400; ++page) {
                if (page > 0)
                    writer.newPage();
                // The hue follows the page number, so neighbouring pages look different.
                painter.fillRect(QRect(50, 50, 400, 200), QColor::fromHsv(page % 360, 200, 230));
                painter.drawText(QPoint(100, 150), QString::number(page + 1));
            }
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TPdfBytes pdf(file.readAll());
        QCOMPARE(pdf.PageCount(), 400);

        TPdfPagesView view;
        view.resize(600, 800);
        view.show();
        // The view must be on screen before repaint can draw anything, or the counters below would
        // stay at zero.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.SetDocument(&pdf.Document());
        view.FitWidth();
        // Repaint paints at once, unlike update, so PagesDrawn is current when it is checked on
        // the next lines.
        view.viewport()->repaint();
        // The pages in view, not the document.
        QVERIFY(view.PagesDrawn() >= 1);
        // Fitted to about 600 pixels of width, an A4 page is about 850 pixels tall, more than the
        // 800-pixel view. So only one page, or the edges of two, are in view.
        QVERIFY2(view.PagesDrawn() <= 2, qPrintable(QString::number(view.PagesDrawn())));
        QCOMPARE(view.CurrentPage(), 0);

        int keptMost = 0;
        for (int page = 0; page < 400; ++page) {
            view.ShowPage(page);
            view.viewport()->repaint();
            QCOMPARE(view.CurrentPage(), page);
            // keptMost records the largest number of page pictures kept at any point in the walk
            // through all 400 pages.
            keptMost = qMax(keptMost, view.KeptPages());
            QVERIFY(view.KeptBytes() <= TPdfPagesView::keptBytesLimit);
        }
        // Every page was brought into view once, so each was drawn at least once.
        QVERIFY(view.PagesDrawn() >= 400);
        QVERIFY2(keptMost < 40, qPrintable(QString::number(keptMost)));
        // Going back draws again only what is no longer kept.
        const int drawn = view.PagesDrawn();
        // Page 399 was the last one shown, so its picture is still kept and showing it again draws
        // nothing new.
        view.ShowPage(399);
        view.viewport()->repaint();
        QCOMPARE(view.PagesDrawn(), drawn);

        // Zoomed in, a page's picture is larger: fewer are kept.
        view.SetZoom(view.Zoom() * 2);
        for (int page = 0; page < 40; ++page) {
            view.ShowPage(page);
            view.viewport()->repaint();
            QVERIFY(view.KeptBytes() <= TPdfPagesView::keptBytesLimit);
        }
        QVERIFY(view.KeptPages() < keptMost);
        view.SetDocument(nullptr);
        // Dropping the document must also drop every kept picture.
        QCOMPARE(view.KeptPages(), 0);
    }
};

// The view is a widget, so the test needs a full QApplication rather than a GUI-less one.
QTEST_MAIN(TestPrintPages)
#include "test_printpages.moc"
