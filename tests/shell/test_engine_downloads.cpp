#include "EngineTestMain.h"
#include "LoopbackHttp.h"
#include "ModalWindow.h"
#include "UserDownloadFolder.h"
#include "platform/MessageBox.h"
#include "shell/browser/BrowserProfile.h"
#include "shell/browser/Downloads.h"
#include "shell/browser/PageDownloads.h"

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

#include <cstdio>
#include <memory>
#include <sys/mount.h>

// Files that a page offers, saved by the control on the real engine,
// offscreen, from a server of the test's own on 127.0.0.1.
class TestEngineDownloads : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    LoopbackHttp http_;
    QByteArray big_;
    // No message box waits for a person: the notices are noted.
    QStringList notices_;
    MessageBoxService::ScopedHandler noticesNoted_{[this](const MessageBoxService::Request& r) {
        notices_ << r.text;
        return int(MessageBoxService::IDOK);
    }};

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

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    static void writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    // Everything below `folder`, folders too, hidden ones too.
    static QStringList entriesBelow(const QString& folder)
    {
        QStringList entries;
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << QDir(folder).relativeFilePath(it.next());
        entries.sort();
        return entries;
    }
    // `count` bytes, different for each `seed`.
    static QByteArray data(int count, quint32 seed)
    {
        QByteArray bytes(count, Qt::Uninitialized);
        QRandomGenerator random(seed);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        return bytes;
    }
    static QByteArray attachment(const QByteArray& name)
    {
        return "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
    }
    // Collects the status texts of `browser`.
    QStringList* collect(TWebBrowser* browser)
    {
        auto* texts = new QStringList;
        connect(browser, &TWebBrowser::StatusTextChange, browser,
                [texts](const QString& text) { texts->append(text); });
        connect(browser, &QObject::destroyed, [texts] { delete texts; });
        return texts;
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

    // Offers still on their way when a test's window has gone come without
    // a page and are asked over the main window: they are declined here,
    // before the next test.
    void cleanup()
    {
        SetDownloadChooser([](QWidget*, const QString&, const QString&) { return QString(); });
        QTest::qWait(1000);
        for (TDownload* download : TDownload::Running())
            download->Cancel();
        SetDownloadChooser({});
    }

    // A window closes just as its page has started a download (the user
    // closes it, or the page itself): when the server answers, the engine
    // offers the download without a page it can name. Another control is
    // open and sees the offer, the offer is asked like any other, and the
    // program stays up.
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
        QVERIFY(UseUserDownloadFolder(dir_.path(), downloads));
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

    // The server answers after the page that asked has navigated elsewhere
    // (the page is still there: the offer is its own), or after the page
    // was discarded (its web contents replaced: the offer has no page, and
    // is asked over the main window, here none).
    void aLateAnswerAfterThePageMoved_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("navigated") << false;
        QTest::newRow("discarded") << true;
    }
    void aLateAnswerAfterThePageMoved()
    {
        QFETCH(bool, discard);
        QVERIFY(UseUserDownloadFolder(dir_.path(), freshFolder()));
        static int serial = 0;
        const QByteArray path = "/moved/" + QByteArray::number(++serial) + ".bin";
        const QByteArray body = data(64 * 1024, 77 + serial);
        http_.addPage(path, body, "application/octet-stream", attachment("moved.bin"));
        http_.delay(path, 3000);
        auto browser = makeBrowser();
        QVERIFY(load(*browser, "/links.html"));
        const QString folder = freshFolder();
        int asked = 0;
        chooseIn(folder, nullptr, &asked);
        QStringList* texts = collect(browser.get());
        QStringList lateTexts;
        connect(&TBrowserProfile::Current().Downloads(), &TPageDownloads::StatusText, this,
                [&](const QString& text) { lateTexts << text; });
        RunPageScript(browser->Page(),
                      QStringLiteral("var a = document.createElement('a'); a.href = '%1';"
                                     " a.download = 'moved.bin'; document.body.appendChild(a);"
                                     " a.click()")
                          .arg(QString::fromLatin1(path)),
                      timeout);
        QVERIFY(QTest::qWaitFor([&] { return !http_.requestFor(path).isEmpty(); }, timeout));
        if (discard) {
            browser->hide();
            browser->Page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
            QTRY_COMPARE_WITH_TIMEOUT(browser->Page()->lifecycleState(),
                                      QWebEnginePage::LifecycleState::Discarded, timeout);
        } else {
            browser->Navigate(http_.url("/links.html?elsewhere"));
        }
        const QString done = DownloadDoneText(folder + QStringLiteral("/moved.bin"));
        QVERIFY2(QTest::qWaitFor([&] { return texts->contains(done) || lateTexts.contains(done); },
                                 timeout),
                 qPrintable(texts->join('|') + " / " + lateTexts.join('|')));
        QCOMPARE(asked, 1);
        // The page's own offer tells its window; one without a page the
        // main window.
        QCOMPARE(lateTexts.contains(done), discard);
        QCOMPARE(contents(folder + QStringLiteral("/moved.bin")), body);
        disconnect(&TBrowserProfile::Current().Downloads(), nullptr, this, nullptr);
    }

    // Files of the user's beside the chosen name, named as the program or
    // the engine might name what they write, stay as they are whether the
    // download succeeds or fails.
    void theUsersFilesBesideTheNameStay_data()
    {
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete") << true;
        QTest::newRow("failed") << false;
    }
    void theUsersFilesBesideTheNameStay()
    {
        QFETCH(bool, complete);
        const QByteArray body = data(2 * 1024 * 1024, 99);
        http_.addPage("/report.bin", body, "application/octet-stream", attachment("report.bin"));
        http_.addPage("/report-broken.bin", body, "application/octet-stream",
                      attachment("report.bin"), 512 * 1024);
        const QString folder = freshFolder();
        const QStringList users{
            QStringLiteral("report.bin.part"), QStringLiteral("report.bin.part.download"),
            QStringLiteral("report.bin.download"), QStringLiteral("report.bin.crdownload")};
        for (const QString& name : users)
            writeFile(folder + QLatin1Char('/') + name, "the user's own " + name.toUtf8());
        auto browser = makeBrowser();
        chooseIn(folder);
        const QStringList texts = statusUntilEnd(*browser, [&] {
            browser->Navigate(http_.url(complete ? "/report.bin" : "/report-broken.bin"));
        });
        const QString path = folder + QStringLiteral("/report.bin");
        QVERIFY2(texts.contains(
                     complete
                         ? DownloadDoneText(path)
                         : DownloadFailedText(path, DownloadFailureReason(
                                                        QWebEngineDownloadRequest::NetworkFailed))),
                 qPrintable(texts.join('|')));
        QTest::qWait(500);
        for (const QString& name : users)
            QCOMPARE(contents(folder + QLatin1Char('/') + name), "the user's own " + name.toUtf8());
        QStringList expected = users;
        if (complete)
            expected << QStringLiteral("report.bin");
        expected.sort();
        QCOMPARE(entriesBelow(folder), expected);
        if (complete)
            QCOMPARE(contents(path), body);
    }

    // Two downloads choose one name. The second chooser is told that a
    // running download will write it and asked again, with a free name
    // offered; each file ends up whole under its own name, whichever ends
    // first.
    void twoDownloadsChooseOneName_data()
    {
        QTest::addColumn<bool>("laterEndsFirst");
        QTest::newRow("the later ends first") << true;
        QTest::newRow("the earlier ends first") << false;
    }
    void twoDownloadsChooseOneName()
    {
        QFETCH(bool, laterEndsFirst);
        const QByteArray bodyA = data(3 * 1024 * 1024, 1);
        const QByteArray bodyB = data(1024 * 1024, 2);
        http_.hold("/a.bin", bodyA, 1024 * 1024, attachment("same.bin"));
        http_.hold("/b.bin", bodyB, 100 * 1024, attachment("same.bin"));
        const QString folder = freshFolder();
        QStringList offered;
        SetDownloadChooser([&](QWidget*, const QString&, const QString& name) {
            offered << name;
            return folder + QLatin1Char('/') + name;
        });
        QStringList told;
        MessageBoxService::ScopedHandler notices([&](const MessageBoxService::Request& request) {
            told << request.text;
            return int(MessageBoxService::IDOK);
        });
        auto a = makeBrowser();
        auto b = makeBrowser();
        QStringList* textsA = collect(a.get());
        QStringList* textsB = collect(b.get());
        a->Navigate(http_.url("/a.bin"));
        QVERIFY(QTest::qWaitFor([&] { return http_.heldCount("/a.bin") == 1; }, timeout));
        const QString same = folder + QStringLiteral("/same.bin");
        const QString free = folder + QStringLiteral("/same (1).bin");
        QVERIFY(
            QTest::qWaitFor([&] { return textsA->contains(DownloadStartedText(same)); }, timeout));
        b->Navigate(http_.url("/b.bin"));
        QVERIFY(QTest::qWaitFor([&] { return http_.heldCount("/b.bin") == 1; }, timeout));
        QVERIFY(
            QTest::qWaitFor([&] { return textsB->contains(DownloadStartedText(free)); }, timeout));
        QCOMPARE(told, QStringList{DownloadPathTakenText(same)});
        QCOMPARE(offered, (QStringList{QStringLiteral("same.bin"), QStringLiteral("same.bin"),
                                       QStringLiteral("same (1).bin")}));
        const auto end = [&](const QByteArray& path, QStringList* texts, const QString& file) {
            http_.release(path);
            return QTest::qWaitFor([&] { return texts->contains(DownloadDoneText(file)); },
                                   timeout);
        };
        if (laterEndsFirst) {
            QVERIFY(end("/b.bin", textsB, free));
            QVERIFY(end("/a.bin", textsA, same));
        } else {
            QVERIFY(end("/a.bin", textsA, same));
            QVERIFY(end("/b.bin", textsB, free));
        }
        QCOMPARE(contents(same), bodyA);
        QCOMPARE(contents(free), bodyB);
        QCOMPARE(entriesBelow(folder),
                 (QStringList{QStringLiteral("same (1).bin"), QStringLiteral("same.bin")}));
    }

    // A file that comes to hold the chosen name while the download runs is
    // not one the user agreed to replace: it stays, and the data takes a
    // free name beside it; a file agreed to is replaced only while it is
    // the same file.
    void theEndReplacesOnlyTheFileAgreedTo_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("a file comes") << false;
        QTest::newRow("another file takes the name") << true;
    }
    void theEndReplacesOnlyTheFileAgreedTo()
    {
        QFETCH(bool, existed);
        const QByteArray body = data(1024 * 1024, 3);
        http_.hold("/agreed.bin", body, 64 * 1024, attachment("agreed.bin"));
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/agreed.bin");
        if (existed)
            writeFile(path, "the file the user agreed to replace");
        chooseIn(folder);
        auto browser = makeBrowser();
        QStringList* texts = collect(browser.get());
        browser->Navigate(http_.url("/agreed.bin"));
        QVERIFY(
            QTest::qWaitFor([&] { return texts->contains(DownloadStartedText(path)); }, timeout));
        // The user's new file takes the name in one step (a new inode).
        writeFile(path + QStringLiteral(".new"), "the user's new file");
        QVERIFY(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                            QFile::encodeName(path).constData()) == 0);
        http_.release("/agreed.bin");
        const QString free = folder + QStringLiteral("/agreed (1).bin");
        QVERIFY2(QTest::qWaitFor([&] { return texts->contains(DownloadSavedAsText(path, free)); },
                                 timeout),
                 qPrintable(texts->join('|')));
        QCOMPARE(contents(path), QByteArray("the user's new file"));
        QCOMPARE(contents(free), body);
        QCOMPARE(entriesBelow(folder),
                 (QStringList{QStringLiteral("agreed (1).bin"), QStringLiteral("agreed.bin")}));
    }

    // A download that fails on a full disk, or that is cancelled, leaves no
    // file that it or the engine made; the status line says why.
    void aFailedOrCancelledDownloadLeavesNothing_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full disk") << true;
        QTest::newRow("cancelled") << false;
    }
    void aFailedOrCancelledDownloadLeavesNothing()
    {
        QFETCH(bool, fullDisk);
        QString folder = freshFolder();
        // A small disk of its own (root may mount one).
        struct Mounted
        {
            QByteArray at;
            ~Mounted()
            {
                if (!at.isEmpty())
                    ::umount2(at.constData(), MNT_DETACH);
            }
        } mounted;
        if (fullDisk) {
            mounted.at = QFile::encodeName(folder);
            QVERIFY2(::mount("tmpfs", mounted.at.constData(), "tmpfs", 0, "size=8m") == 0,
                     "cannot mount a small tmpfs (the test runs as root)");
        }
        http_.hold("/cancelled.bin", data(1024 * 1024, 5), 256 * 1024, attachment("big.bin"));
        chooseIn(folder);
        auto browser = makeBrowser();
        const QString path = folder + QStringLiteral("/big.bin");
        const QStringList texts = statusUntilEnd(*browser, [&] {
            if (fullDisk) {
                browser->Navigate(http_.url("/big.bin"));
                return;
            }
            browser->Navigate(http_.url("/cancelled.bin"));
            QVERIFY(QTest::qWaitFor([&] { return TDownload::Running().size() == 1; }, timeout));
            QVERIFY(QTest::qWaitFor([&] { return !entriesBelow(folder).isEmpty(); }, timeout));
            TDownload::Running().constFirst()->Cancel();
        });
        const QString reason =
            DownloadFailureReason(fullDisk ? QWebEngineDownloadRequest::FileNoSpace
                                           : QWebEngineDownloadRequest::UserCanceled);
        QVERIFY2(texts.contains(DownloadFailedText(path, reason)), qPrintable(texts.join('|')));
        // The engine's own thread may still write for a moment after the
        // end (a cancel is asynchronous): nothing stays once it has, nor
        // after what it does later.
        QTRY_VERIFY2_WITH_TIMEOUT(entriesBelow(folder).isEmpty(),
                                  qPrintable(entriesBelow(folder).join('|')), 5000);
        QTest::qWait(2000);
        QTRY_VERIFY2_WITH_TIMEOUT(entriesBelow(folder).isEmpty(),
                                  qPrintable(entriesBelow(folder).join('|')), 1000);
        http_.breakOff("/cancelled.bin");
    }
};

BREVANT_ENGINE_TEST_MAIN(TestEngineDownloads)
#include "test_engine_downloads.moc"
