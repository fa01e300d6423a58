#include "EngineTestMain.h"
#include "LoopbackHttp.h"
#include "ModalWindow.h"
#include "shell/browser/Downloads.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineView>

#include <memory>

// Files that a page offers, saved by the control on the real engine,
// offscreen, from a server of the test's own on 127.0.0.1.
class TestEngineDownloads : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    LoopbackHttp http_;
    QByteArray big_;

    static constexpr int timeout = 60000;

    std::unique_ptr<TEmbeddedWB> makeBrowser()
    {
        auto browser = std::make_unique<TEmbeddedWB>();
        browser->resize(400, 300);
        browser->show();
        return browser;
    }

    // Shows the page at `path` in `browser`; false when it did not load.
    bool load(TEmbeddedWB& browser, const QByteArray& path)
    {
        bool loaded = false;
        const QMetaObject::Connection done =
            connect(&browser, &TWebBrowser::DocumentComplete, this,
                    [&](const QString&, bool top) { loaded = loaded || top; });
        browser.Navigate(http_.url(path));
        const bool ok = QTest::qWaitFor([&] { return loaded; }, timeout);
        disconnect(done);
        return ok;
    }

    // A fresh folder inside a fresh folder: what lands beside the inner
    // one has left the folder it was saved in.
    QString freshFolder()
    {
        static int serial = 0;
        const QString outer = dir_.filePath(QStringLiteral("run%1").arg(++serial));
        const QString inner = outer + QStringLiteral("/inner");
        if (!QDir().mkpath(inner))
            qFatal("cannot make %s", qPrintable(inner));
        return inner;
    }

    // Every file below `folder`, relative to it.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // The status texts of `browser` until one tells that a download ended.
    static QStringList statusUntilEnd(TEmbeddedWB& browser, const std::function<void()>& start)
    {
        QStringList texts;
        bool ended = false;
        QObject::connect(&browser, &TWebBrowser::StatusTextChange, &browser,
                         [&](const QString& text) {
                             texts << text;
                             if (text.contains(QStringLiteral(" เสร็จแล้ว")) ||
                                 text.contains(QStringLiteral(" ไม่สำเร็จ: ")))
                                 ended = true;
                         });
        start();
        if (!QTest::qWaitFor([&] { return ended; }, timeout))
            qWarning("no end of the download: %s", qPrintable(texts.join(QLatin1Char('|'))));
        QObject::disconnect(&browser, &TWebBrowser::StatusTextChange, &browser, nullptr);
        return texts;
    }

    // The chooser of a user who keeps the offered name in `folder`; the
    // name offered is noted in `offered`.
    // The number of times the user was asked goes to `asked`.
    static void chooseIn(const QString& folder, QString* offered = nullptr, int* asked = nullptr)
    {
        SetDownloadChooser([folder, offered, asked](QWidget*, const QString&, const QString& name) {
            if (offered)
                *offered = name;
            if (asked)
                ++*asked;
            return folder + QLatin1Char('/') + name;
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("BREVANT_REGISTRY", dir_.filePath(QStringLiteral("registry.reg")).toUtf8());
        // 50 MB that compress to nothing useful, the same every run.
        big_.resize(50 * 1024 * 1024);
        QRandomGenerator random(4321);
        random.fillRange(reinterpret_cast<quint32*>(big_.data()), big_.size() / 4);
        http_.addPage("/big.bin", big_, "application/octet-stream",
                      "Content-Disposition: attachment; filename=\"big.bin\"\r\n");
        http_.addPage("/broken.zip", big_.left(4 * 1024 * 1024), "application/zip",
                      "Content-Disposition: attachment; filename=\"broken.zip\"\r\n", 1024 * 1024);
        http_.addPage("/raw.dat", "raw data", "application/x-brevant-unknown");
        http_.addPage("/links.html",
                      "<html><body><a id='raw' href='/raw.dat'>raw</a></body></html>");
    }

    void cleanup() { SetDownloadChooser({}); }

    // A window closes just as its page has started a download (the user
    // closes it, or the page itself): when the server answers, the engine
    // offers the download without a page it can name. Another control is
    // open and sees the offer, and the program stays up.
    void aDownloadOfAClosedPageIsDropped()
    {
        auto other = makeBrowser();
        chooseIn(freshFolder());
        for (int ms : {0, 3, 10, 20, 40, 80}) {
            auto browser = makeBrowser();
            QVERIFY(load(*browser, "/links.html"));
            browser->Page()->runJavaScript(QStringLiteral(
                "var a = document.createElement('a'); a.href = '/raw.dat';"
                " a.download = 'gone.dat'; document.body.appendChild(a); a.click()"));
            QTest::qWait(ms);
            browser.reset();
            QTest::qWait(500);
        }
    }

    void aLargeFileArrivesWhole()
    {
        auto browser = makeBrowser();
        const QString folder = freshFolder();
        chooseIn(folder);
        const QStringList texts =
            statusUntilEnd(*browser, [&] { browser->Navigate(http_.url("/big.bin")); });
        const QString path = folder + QStringLiteral("/big.bin");
        QVERIFY2(texts.contains(DownloadStartedText(path)), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(DownloadDoneText(path)), qPrintable(texts.join('|')));
        QCOMPARE(filesBelow(folder), QStringList{QStringLiteral("big.bin")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QVERIFY(hash.addData(&file));
        QCOMPARE(hash.result().toHex(),
                 QCryptographicHash::hash(big_, QCryptographicHash::Sha256).toHex());
    }

    void aServerThatClosesHalfWayLeavesNoFile()
    {
        auto browser = makeBrowser();
        const QString folder = freshFolder();
        int asked = 0;
        chooseIn(folder, nullptr, &asked);
        const QStringList texts =
            statusUntilEnd(*browser, [&] { browser->Navigate(http_.url("/broken.zip")); });
        const QString path = folder + QStringLiteral("/broken.zip");
        // The engine tries again by itself, into the same file: the user is
        // asked once, and told once that it started and once that it failed.
        QCOMPARE(asked, 1);
        QCOMPARE(texts.count(DownloadStartedText(path)), 1);
        QVERIFY2(!texts.isEmpty() &&
                     texts.last() ==
                         DownloadFailedText(
                             path, DownloadFailureReason(QWebEngineDownloadRequest::NetworkFailed)),
                 qPrintable(texts.join('|')));
        QVERIFY(!texts.contains(DownloadDoneText(path)));
        // Neither the file nor its partial data stays.
        QTest::qWait(500);
        QCOMPARE(filesBelow(QFileInfo(folder).path()), QStringList());
    }

    // A link to a file of a type that the engine does not show saves it,
    // and the page stays.
    void aLinkToAFileTheEngineDoesNotShow()
    {
        auto browser = makeBrowser();
        QVERIFY(load(*browser, "/links.html"));
        const QString folder = freshFolder();
        chooseIn(folder);
        const QStringList texts = statusUntilEnd(*browser, [&] {
            RunPageScript(browser->Page(), QStringLiteral("document.getElementById('raw').click()"),
                          timeout);
        });
        const QString path = folder + QStringLiteral("/raw.dat");
        QVERIFY2(texts.contains(DownloadDoneText(path)), qPrintable(texts.join('|')));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("raw data"));
        QCOMPARE(browser->LocationURL(), http_.url("/links.html"));
    }

    // A page that offers files on its own, without the user's input: the
    // first after the user's navigation is asked about, and every other is
    // refused with a line in the status bar until the user's press on the
    // page lets one more through.
    void aPageOffersOneFileOnItsOwn()
    {
        http_.addPage("/offering.html",
                      "<html><body style='margin:0'><div style='width:400px;height:300px'></div>"
                      "<script>function offer() { var a = document.createElement('a');"
                      " a.href = '/raw.dat'; a.download = 'offered.dat';"
                      " document.body.appendChild(a); a.click(); }"
                      " for (var i = 0; i < 20; ++i) offer(); setInterval(offer, 100);"
                      "</script></body></html>");
        auto browser = makeBrowser();
        int asked = 0;
        chooseIn(freshFolder(), nullptr, &asked);
        QStringList texts;
        connect(browser.get(), &TWebBrowser::StatusTextChange, this,
                [&](const QString& text) { texts << text; });
        const QString refused =
            DownloadFailedText(QStringLiteral("offered.dat"), DownloadUnaskedFailure());
        const auto refusedAtLeast = [&](qsizetype count) {
            return QTest::qWaitFor([&] { return texts.count(refused) >= count; }, timeout);
        };
        browser->Navigate(http_.url("/offering.html"));
        QVERIFY2(refusedAtLeast(20), qPrintable(texts.join('|')));
        QCOMPARE(asked, 1);
        QTest::mouseClick(browser->View()->focusProxy(), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(QTest::qWaitFor([&] { return asked == 2; }, timeout));
        QVERIFY(refusedAtLeast(texts.count(refused) + 10));
        QCOMPARE(asked, 2);
        disconnect(browser.get(), &TWebBrowser::StatusTextChange, this, nullptr);
    }

    void offeredNamesStayInsideTheFolder_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::newRow("parent") << QByteArray("attachment; filename=\"../x\"");
        QTest::newRow("absolute") << QByteArray("attachment; filename=\"/etc/x\"");
        QTest::newRow("subfolder") << QByteArray("attachment; filename=\"a/b\"");
        QTest::newRow("backslashes") << QByteArray("attachment; filename=\"..\\\\..\\\\x\"");
        QTest::newRow("empty") << QByteArray("attachment; filename=\"\"");
        QTest::newRow("dots") << QByteArray("attachment; filename=\"..\"");
        QTest::newRow("encoded") << QByteArray("attachment; filename*=UTF-8''..%2F..%2Fx%00y");
        QTest::newRow("hidden") << QByteArray("attachment; filename=\".profile\"");
        QTest::newRow("long") << "attachment; filename=\"" + QByteArray(400, 'n') + ".txt\"";
    }

    void offeredNamesStayInsideTheFolder()
    {
        QFETCH(QByteArray, disposition);
        static int serial = 0;
        const QByteArray path = "/named/" + QByteArray::number(++serial);
        const QByteArray body = "contents of " + path;
        http_.addPage(path, body, "application/octet-stream",
                      "Content-Disposition: " + disposition + "\r\n");
        auto browser = makeBrowser();
        const QString folder = freshFolder();
        QString offered;
        chooseIn(folder, &offered);
        const QStringList texts =
            statusUntilEnd(*browser, [&] { browser->Navigate(http_.url(path)); });
        QVERIFY2(!offered.isEmpty(), qPrintable(texts.join('|')));
        QCOMPARE(SafeDownloadName(offered), offered);
        QVERIFY2(texts.contains(DownloadDoneText(folder + QLatin1Char('/') + offered)),
                 qPrintable(texts.join('|')));
        // One file, directly inside the folder, with what the server sent.
        QCOMPARE(filesBelow(QFileInfo(folder).path()),
                 QStringList{QStringLiteral("inner/") + offered});
        QFile file(folder + QLatin1Char('/') + offered);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    }

    // Without an answer of the test's own, the save dialog asks: it opens in
    // the user's download folder with the offered name, and replaces a file
    // only after its own confirmation.
    void theSaveDialogAsksBeforeReplacing()
    {
        const QString downloads = freshFolder();
        const QString config = dir_.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        {
            QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads) + "\"\n");
        }
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        QCOMPARE(DownloadFolder(), downloads);
        const QString path = downloads + QStringLiteral("/big.bin");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        const auto oldContents = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll() == "old contents";
        };
        auto browser = makeBrowser();

        // The user keeps the name, declines to replace the file, and cancels.
        QString shownFolder, shownName;
        bool confirmed = false;
        const auto answer = [&](QMessageBox::StandardButton replace, bool thenAccept) {
            OnModal([&, replace, thenAccept](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                QCOMPARE(dialog->objectName(), QStringLiteral("downloadDialog"));
                shownFolder = dialog->directory().absolutePath();
                shownName = dialog->selectedFiles().value(0);
                OnModal([&, replace](QWidget* box) {
                    auto* question = qobject_cast<QMessageBox*>(box);
                    QVERIFY(question);
                    confirmed = true;
                    question->button(replace)->click();
                });
                AnswerFileDialog(dialog, path);
                if (!thenAccept && dialog->isVisible())
                    dialog->reject();
            });
        };
        answer(QMessageBox::No, false);
        bool ended = false;
        connect(browser.get(), &TWebBrowser::StatusTextChange, this,
                [&](const QString& text) { ended = ended || text == DownloadDoneText(path); });
        browser->Navigate(http_.url("/big.bin"));
        QVERIFY(QTest::qWaitFor([&] { return confirmed; }, timeout));
        QCOMPARE(shownFolder, downloads);
        QCOMPARE(shownName, path);
        QTest::qWait(1000);
        QVERIFY(!ended);
        QVERIFY(oldContents());
        QCOMPARE(filesBelow(downloads), QStringList{QStringLiteral("big.bin")});

        // Agreeing to replace it downloads the file over the old one.
        confirmed = false;
        answer(QMessageBox::Yes, true);
        browser->Navigate(http_.url("/big.bin"));
        QVERIFY(QTest::qWaitFor([&] { return ended; }, timeout));
        QVERIFY(confirmed);
        QCOMPARE(QFileInfo(path).size(), big_.size());
        QCOMPARE(filesBelow(downloads), QStringList{QStringLiteral("big.bin")});
        qunsetenv("XDG_CONFIG_HOME");
    }
};

BREVANT_ENGINE_TEST_MAIN(TestEngineDownloads)
#include "test_engine_downloads.moc"
