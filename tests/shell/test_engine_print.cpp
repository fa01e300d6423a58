#include "EngineTestMain.h"
#include "LoopbackHttp.h"
#include "ModalWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

// The print preview of the control on the real engine, offscreen.
class TestEnginePrint : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    LoopbackHttp http_;

    static constexpr int timeout = 60000;

    // The widest picture in a PDF file, in pixels: the engine prints each
    // page as a picture at the printer's resolution.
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

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("BREVANT_REGISTRY", dir_.filePath(QStringLiteral("registry.reg")).toUtf8());
        http_.addPage("/two.html", "<html><body><h1>one</h1>"
                                   "<p style='break-after: page'>first page</p>"
                                   "<h1>two</h1><p>second page</p></body></html>");
    }

    // The preview paints at a resolution that fits the screen; a print
    // started from the preview's own Print button goes through the
    // control's high-resolution printer, as its print dialog set it up.
    void thePreviewFitsTheScreenAndItsPrintDoesNot()
    {
        auto browser = std::make_unique<TEmbeddedWB>();
        browser->resize(400, 300);
        browser->show();
        QSignalSpy done(browser.get(), &TWebBrowser::DocumentComplete);
        browser->Navigate(http_.url("/two.html"));
        QVERIFY(done.wait(timeout) || done.count() > 0);

        QPrinter* printer = browser->Printer();
        const int printerResolution = printer->resolution();
        QVERIFY(printerResolution >= 600);
        // A small page keeps the print at the printer's resolution small.
        printer->setPageSize(QPageSize(QPageSize::A6));
        const QString pdf = dir_.filePath(QStringLiteral("printed.pdf"));

        int previewResolution = 0;
        int previewPages = 0;
        QPageSize previewPage;
        bool asked = false;
        OnModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(modal);
            QVERIFY(dialog);
            auto* preview = dialog->findChild<QPrintPreviewWidget*>();
            QVERIFY(preview);
            QVERIFY(QTest::qWaitFor([&] { return preview->pageCount() > 0; }, timeout));
            previewPages = preview->pageCount();
            previewResolution = dialog->printer()->resolution();
            previewPage = dialog->printer()->pageLayout().pageSize();
            // Print from the preview into a PDF file, confirmed in the print
            // dialog that the preview's Print button opens.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            QAction* print = nullptr;
            const QString caption = QCoreApplication::translate("QPrintPreviewDialog", "Print");
            for (QAction* action : dialog->findChildren<QAction*>())
                if (action->text() == caption)
                    print = action;
            QVERIFY(print);
            OnModal([&](QWidget* box) {
                auto* printDialog = qobject_cast<QPrintDialog*>(box);
                QVERIFY(printDialog);
                asked = true;
                printDialog->accept();
            });
            print->trigger();
            if (dialog->isVisible())
                dialog->reject();
        });
        browser->PrintPreview();
        QCOMPARE(previewPages, 2);
        QVERIFY2(previewResolution > 0 && previewResolution <= 150,
                 qPrintable(QString::number(previewResolution)));
        QCOMPARE(previewPage.id(), QPageSize::A6);
        QVERIFY(asked);
        // The print went on in the control's own printer, at its resolution.
        QCOMPARE(printer->resolution(), printerResolution);
        QCOMPARE(printer->outputFileName(), pdf);
        QVERIFY(QTest::qWaitFor([&] { return widestImage(pdf) > 0; }, timeout));
        QTest::qWait(500);
        const int expected =
            int(QPageSize(QPageSize::A6).sizePoints().width() / 72.0 * printerResolution);
        QVERIFY2(
            widestImage(pdf) > expected / 2,
            qPrintable(
                QStringLiteral("%1 px, printer page %2 px").arg(widestImage(pdf)).arg(expected)));
        // The control goes once the engine has finished printing into its
        // printer, as a window holding it waits for.
        QTRY_VERIFY_WITH_TIMEOUT(!browser->InModalCommand(), timeout);
    }
};

BREVANT_ENGINE_TEST_MAIN(TestEnginePrint)
#include "test_engine_print.moc"
