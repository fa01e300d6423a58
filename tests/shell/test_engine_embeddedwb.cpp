/*
 * Drives TEmbeddedWB on the real web engine, offscreen, against pages that initTestCase registers
 * on a LoopbackHttp server, which also records each request head. Each test makes its own control
 * with makeBrowser, which sets the agent token, sizes the control and shows it; the control is
 * destroyed when the test returns. load() navigates and waits for DocumentComplete, and script()
 * runs JavaScript and pumps events until its callback fires. The tests check the control's
 * signals, zoom, find, saving, offline mode, download options, page setup and the registry entry
 * for the user agent, which BREVANT_REGISTRY points at a file in the temporary directory.
 */
#include "EngineTestMain.h"
#include "LoopbackHttp.h"
#include "ModalWindow.h"
#include "platform/Registry.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>
#include <utility>

// The control on the real engine, offscreen, with pages served by the test
// from 127.0.0.1.
class TestEngineEmbeddedWB : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Serves the pages added in initTestCase; requests and requestFor() show what the engine
    // actually sent, such as headers and how many requests were made.
    LoopbackHttp http_;
    // Registry file inside dir_, so entries the controls write go away with the temporary
    // directory.
    QString registryFile_;

    // Milliseconds allowed for every wait on the engine in these tests: loads, scripts, find
    // results and saves.
    static constexpr int loadTimeout = 20000;

    std::unique_ptr<TEmbeddedWB> makeBrowser()
    {
        // The caller owns the control, so each test's controls are destroyed when the test
        // returns.
        auto browser = std::make_unique<TEmbeddedWB>();
        // Requests then carry this token as "Brevant++/1.00 (SE)", which
        // aPageLoadsAndDocumentCompleteFires and userAgentSurvivesClosingOneWindow count.
        browser->SetUserAgent(QStringLiteral("Brevant++ 1.00 SE"));
        browser->resize(400, 300);
        browser->show();
        return browser;
    }

    // Navigates and waits for the document to complete.
    bool load(TEmbeddedWB& browser, const QString& url)
    {
        // The spy is made before Navigate so that a DocumentComplete emitted during the call is
        // still recorded.
        QSignalSpy done(&browser, &TWebBrowser::DocumentComplete);
        browser.Navigate(url);
        // wait() only sees emissions that happen while it waits, so count() also accepts a signal
        // that came during Navigate; false means neither happened within the timeout.
        return done.wait(loadTimeout) || done.count() > 0;
    }

    // Runs a script in the page and returns its result.
    QVariant script(TEmbeddedWB& browser, const QString& source)
    {
        QVariant result;
        bool finished = false;
        // runJavaScript returns at once and calls back later from the event loop with the script's
        // value.
        browser.Page()->runJavaScript(source, [&](const QVariant& v) {
            result = v;
            finished = true;
        });
        // qWaitFor keeps processing events until the callback sets finished; on timeout the
        // returned QVariant stays invalid.
        if (!QTest::qWaitFor([&] { return finished; }, loadTimeout))
            qWarning("script did not finish");
        return result;
    }

    void clickOn(TEmbeddedWB& browser, const QString& id)
    {
        // A failure here returns only from clickOn; the calling test goes on to its next line.
        QVERIFY(ClickOnElement(browser, id, loadTimeout));
    }

private slots:
    void initTestCase()
    {
        registryFile_ = dir_.filePath(QStringLiteral("registry.reg"));
        // Set before any control exists, so every control made afterwards uses this registry file.
        qputenv("BREVANT_REGISTRY", registryFile_.toUtf8());
        // Holds "needle" in three letter cases (three matches ignoring case, one for "Needle" with
        // case) and a marker that saveAs looks for in saved files.
        http_.addPage("/page.html", "<html><head><title>Test page</title></head><body>"
                                    "<p>a needle and another Needle and a NEEDLE</p>"
                                    "<p id='marker'>saved-marker-7731</p></body></html>");
        http_.addPage("/script.html",
                      "<html><head><title>static</title></head><body>"
                      "<script>document.title = 'scripted';</script></body></html>");
        // One link for each external scheme, one link opening a new window, and an iframe whose
        // load is reported as not top-level.
        http_.addPage("/links.html", "<html><head><title>links</title></head><body>"
                                     "<a id='t' href='telnet:bbs.example:23'>t</a>"
                                     "<a id='i' href='irc://irc.example/#chan'>i</a>"
                                     "<a id='n' href='/page.html' target='_blank'>n</a>"
                                     "<iframe src='/page.html'></iframe></body></html>");
    }

    void aPageLoadsAndDocumentCompleteFires()
    {
        auto browser = makeBrowser();
        QStringList before;
        connect(browser.get(), &TWebBrowser::BeforeNavigate2,
                [&](const QString& url, bool topLevel, bool*) {
                    // Only top-level offers are collected, so the check below sees the main
                    // navigation alone.
                    if (topLevel)
                        before << url;
                });
        QSignalSpy navigated(browser.get(), &TWebBrowser::NavigateComplete2);
        QSignalSpy titles(browser.get(), &TWebBrowser::TitleChange);
        QSignalSpy done(browser.get(), &TWebBrowser::DocumentComplete);
        QSignalSpy begun(browser.get(), &TWebBrowser::DownloadBegin);
        QSignalSpy ended(browser.get(), &TWebBrowser::DownloadComplete);
        QSignalSpy status(browser.get(), &TWebBrowser::StatusTextChange);
        QVERIFY(!browser->HasDocument());
        // With no document there is nothing to ask the page, so the level reads 0.
        QCOMPARE(browser->GetZoom(), 0); // no document: nothing to ask

        const QString url = http_.url("/page.html");
        browser->Navigate(url);
        QVERIFY(done.wait(loadTimeout));
        QCOMPARE(done.first().at(0).toString(), url);
        QCOMPARE(done.first().at(1).toBool(), true);
        // Exactly one entry: the engine's own navigation for the same address is not offered a
        // second time.
        QCOMPARE(before, QStringList{url}); // offered once, not again by the engine
        QVERIFY(!navigated.isEmpty());
        QCOMPARE(navigated.first().at(0).toString(), url);
        QVERIFY(titles.contains(QVariantList{QStringLiteral("Test page")}));
        QCOMPARE(browser->LocationName(), QStringLiteral("Test page"));
        QCOMPARE(browser->LocationURL(), url);
        QCOMPARE(browser->ReadyState(), int(READYSTATE_COMPLETE));
        QVERIFY(browser->HasDocument());
        // Every DownloadBegin has a matching DownloadComplete.
        QCOMPARE(begun.count(), ended.count());
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("Done"));

        // The engine's own agent, with our token once.
        const QByteArray head = http_.requestFor("/page.html");
        // The engine's own agent is kept, and the token is added to it exactly once.
        QCOMPARE(head.count("Brevant++/1.00 (SE)"), 1);
        QVERIFY(head.contains("QtWebEngine"));
    }

    void aCancelledNavigationLoadsNothing()
    {
        auto browser = makeBrowser();
        connect(browser.get(), &TWebBrowser::BeforeNavigate2,
                [](const QString&, bool, bool* cancel) { *cancel = true; });
        QSignalSpy begun(browser.get(), &TWebBrowser::DownloadBegin);
        browser->Navigate(http_.url("/cancelled.html"));
        // No signal is expected, so a fixed pause gives the engine time to act if it were going
        // to.
        QTest::qWait(300);
        QCOMPARE(begun.count(), 0);
        // The server never received a request for this path.
        QVERIFY(http_.requestFor("/cancelled.html").isEmpty());
    }

    void zoom()
    {
        auto browser = makeBrowser();
        QVERIFY(load(*browser, http_.url("/page.html")));
        // A fresh page reads as level 2.
        QCOMPARE(browser->GetZoom(), 2);
        // Pairs of requested and read-back levels: levels are held to 0..4, so 9 reads back as 4
        // and -5 as 0.
        const QList<QPair<int, int>> cases = {{0, 0}, {3, 3}, {9, 4}, {-5, 0}, {4, 4}, {1, 1}};
        for (const auto& [level, expected] : cases) {
            browser->SetZoom(level);
            QCOMPARE(browser->GetZoom(), expected);
            // The page's zoom factor follows the level that was actually kept, not the one
            // requested.
            QCOMPARE(browser->Page()->zoomFactor(), ZoomFactorForLevel(expected));
        }
    }

    void find()
    {
        auto browser = makeBrowser();
        QVERIFY(load(*browser, http_.url("/page.html")));
        // Case-insensitive "needle" matches needle, Needle and NEEDLE (3); case-sensitive "Needle"
        // matches 1; "haystack" matches 0.
        const QList<std::tuple<QString, bool, int>> cases = {
            {QStringLiteral("needle"), false, 3},
            {QStringLiteral("Needle"), true, 1},
            {QStringLiteral("haystack"), false, 0},
        };
        for (const auto& [text, caseSensitive, expected] : cases) {
            // Starts at -1 so the comparison keeps waiting until the callback has reported, even
            // when the expected count is 0.
            int matches = -1;
            browser->FindText(text, false, caseSensitive, [&](int n) { matches = n; });
            QTRY_COMPARE_WITH_TIMEOUT(matches, expected, loadTimeout);
        }
    }

    // The find dialog stands where the desktop's own stood: it speaks the
    // user's language, its caption the command's own text, and it finds.
    void theFindDialogSpeaksThaiAndFinds()
    {
        auto browser = makeBrowser();
        QVERIFY(load(*browser, http_.url("/page.html")));
        browser->ShowFindDialog();
        // The dialog is created as a child of the control, which is how the test finds it.
        auto* dialog = browser->findChild<QDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("ค้นหาข้อความ"));
        QStringList texts;
        for (auto* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            texts << button->text();
        // No label or button may contain a Latin letter, so no English text is left in the dialog.
        for (const QString& text : texts)
            QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                     qPrintable(text));
        QSignalSpy found(browser->Page(), &QWebEnginePage::findTextFinished);
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("needle"));
        // The first push button among the dialog's children is the one that starts the search.
        dialog->findChild<QPushButton*>()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!found.isEmpty(), loadTimeout);
        // The dialog's search goes through the page's own find, so the result comes with the
        // page's findTextFinished.
        QCOMPARE(found.first().first().value<QWebEngineFindTextResult>().numberOfMatches(), 3);
    }

    void saveAs()
    {
        auto browser = makeBrowser();
        QVERIFY(load(*browser, http_.url("/page.html")));
        const QList<QString> names = {QStringLiteral("saved.html"), QStringLiteral("saved.mht")};
        for (const QString& name : names) {
            const QString path = dir_.filePath(name);
            // A new spy on each pass, so first() belongs to this file's save.
            QSignalSpy saved(browser.get(), &TEmbeddedWB::SaveFinished);
            browser->SaveAs(path);
            QVERIFY(saved.wait(loadTimeout));
            // The second argument reports whether the save succeeded.
            QCOMPARE(saved.first().at(1).toBool(), true);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            QVERIFY2(content.contains("saved-marker-7731"), name.toUtf8());
            // The .mht form is a MIME archive, so it must carry a MIME-Version header as well as
            // the marker.
            if (name.endsWith(QLatin1String(".mht")))
                QVERIFY(content.contains("MIME-Version"));
        }
    }

    // Addresses for the terminal and the chat plug-in reach BeforeNavigate2
    // with their letter case, whether given to the control or clicked.
    void externalSchemesReachBeforeNavigate2_data()
    {
        QTest::addColumn<QString>("address");
        // The mixed case in host and channel shows that addresses reach the handler exactly as
        // given, not lowercased.
        QTest::newRow("telnet") << QStringLiteral("telnet://BBS.Example.COM:23/");
        QTest::newRow("irc") << QStringLiteral("irc://Some.Server/#Chan");
        // An address with no "//" after the scheme must still be offered.
        QTest::newRow("telnet without slashes") << QStringLiteral("telnet:Host:2323");
    }
    void externalSchemesReachBeforeNavigate2()
    {
        QFETCH(QString, address);
        auto browser = makeBrowser();
        QStringList seen;
        connect(browser.get(), &TWebBrowser::BeforeNavigate2,
                [&](const QString& url, bool, bool* cancel) {
                    seen << url;
                    *cancel = true;
                });
        browser->Navigate(address);
        // The comparison runs straight after Navigate, so the offer has to come during the call.
        QCOMPARE(seen, QStringList{address});
    }

    void externalSchemeNotTakenFailsQuietly()
    {
        auto browser = makeBrowser();
        QStringList seen;
        connect(browser.get(), &TWebBrowser::BeforeNavigate2,
                [&](const QString& url, bool, bool*) { seen << url; });
        QSignalSpy done(browser.get(), &TWebBrowser::DocumentComplete);
        QSignalSpy ended(browser.get(), &TWebBrowser::DownloadComplete);
        browser->Navigate(QStringLiteral("telnet://host.example:23/"));
        // The download ends without DocumentComplete, and the address was offered exactly once.
        QVERIFY(ended.wait(loadTimeout));
        QCOMPARE(done.count(), 0);
        QCOMPARE(seen, QStringList{QStringLiteral("telnet://host.example:23/")});
    }

    void clickedExternalLinksReachBeforeNavigate2()
    {
        auto browser = makeBrowser();
        QVERIFY(load(*browser, http_.url("/links.html")));
        QStringList seen;
        connect(browser.get(), &TWebBrowser::BeforeNavigate2,
                [&](const QString& url, bool topLevel, bool* cancel) {
                    // The iframe's own load is ignored, so only the clicked links are counted.
                    if (!topLevel)
                        return;
                    seen << url;
                    *cancel = true;
                });
        script(*browser, QStringLiteral("document.getElementById('t').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, loadTimeout);
        script(*browser, QStringLiteral("document.getElementById('i').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, loadTimeout);
        // Each href is reported exactly as written in the page, including the form without
        // slashes.
        QCOMPARE(seen[0], QStringLiteral("telnet:bbs.example:23"));
        QCOMPARE(seen[1], QStringLiteral("irc://irc.example/#chan"));
    }

    void framesAreNotTopLevel()
    {
        auto browser = makeBrowser();
        QList<QPair<QString, bool>> seen;
        connect(browser.get(), &TWebBrowser::BeforeNavigate2,
                [&](const QString& url, bool topLevel, bool*) {
                    // Every navigation is recorded with its top-level flag, frames included.
                    seen.append({url, topLevel});
                });
        QVERIFY(load(*browser, http_.url("/links.html")));
        // The iframe loads after its parent, so its entry is waited for rather than checked at
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains(qMakePair(http_.url("/page.html"), false)),
                                 loadTimeout);
        QCOMPARE(seen.first(), qMakePair(http_.url("/links.html"), true));
    }

    void newWindowGoesToTheControlTheHandlerMakes()
    {
        auto browser = makeBrowser();
        QVERIFY(load(*browser, http_.url("/links.html")));
        std::unique_ptr<TEmbeddedWB> opened;
        // The handler hands back a control it made; the link's page loads there and the opener
        // keeps its own page.
        connect(browser.get(), &TWebBrowser::NewWindow2, [&](TWebBrowser** created, bool*) {
            opened = makeBrowser();
            *created = opened.get();
        });
        clickOn(*browser, QStringLiteral("n"));
        // The new control is not made until the click has been handled, so its existence is
        // awaited first.
        QTRY_VERIFY_WITH_TIMEOUT(opened != nullptr, loadTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(opened->LocationName(), QStringLiteral("Test page"), loadTimeout);
        QCOMPARE(browser->LocationName(), QStringLiteral("links"));
    }

    void newWindowRefused()
    {
        auto browser = makeBrowser();
        QVERIFY(load(*browser, http_.url("/links.html")));
        // With no handler connected the request is still announced once, and no page replaces the
        // opener's.
        QSignalSpy asked(browser.get(), &TWebBrowser::NewWindow2);
        clickOn(*browser, QStringLiteral("n"));
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, loadTimeout);
        QCOMPARE(browser->LocationName(), QStringLiteral("links"));
    }

    void offlineRefusesTheNetworkButNotFiles()
    {
        const QString file = dir_.filePath(QStringLiteral("local.html"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html><head><title>local</title></head><body>x</body></html>");
        }
        auto browser = makeBrowser();
        // Offline is set through a static call rather than on this control; it is switched back
        // below so later loads can use the network.
        TWebBrowser::SetOffline(true);
        // The request count before the offline navigation, so it can be shown that none reached
        // the server.
        const int requests = int(http_.requests.size());
        QSignalSpy done(browser.get(), &TWebBrowser::DocumentComplete);
        QSignalSpy ended(browser.get(), &TWebBrowser::DownloadComplete);
        browser->Navigate(http_.url("/page.html"));
        // The navigation ends without a document and without any request reaching the server.
        QVERIFY(ended.wait(loadTimeout));
        QCOMPARE(done.count(), 0);
        QCOMPARE(int(http_.requests.size()), requests);

        // Local files still load while offline.
        QVERIFY(load(*browser, QUrl::fromLocalFile(file).toString()));
        QCOMPARE(browser->LocationName(), QStringLiteral("local"));

        TWebBrowser::SetOffline(false);
        QVERIFY(load(*browser, http_.url("/page.html")));
        // Back online, the same page costs exactly one new request.
        QCOMPARE(int(http_.requests.size()), requests + 1);
    }

    void downloadOptionsReachThePage()
    {
        auto browser = makeBrowser();
        QVERIFY(load(*browser, http_.url("/script.html")));
        // The page's script renames the title after the load, so the new title is awaited.
        QTRY_COMPARE_WITH_TIMEOUT(browser->LocationName(), QStringLiteral("scripted"), loadTimeout);
        QVERIFY(!http_.requestFor("/script.html").contains("no-cache"));

        TDownloadControlOptions options = browser->DownloadOptions();
        // Scripts off, images off and no-cache on; each change must show in the page's settings
        // and in the next request's headers.
        options.insert(DLCTL_NO_SCRIPTS).insert(DLCTL_PRAGMA_NO_CACHE).remove(DLCTL_DLIMAGES);
        browser->SetDownloadOptions(options);
        QWebEngineSettings* settings = browser->Page()->settings();
        QVERIFY(!settings->testAttribute(QWebEngineSettings::AutoLoadImages));
        QVERIFY(!settings->testAttribute(QWebEngineSettings::JavascriptEnabled));
        QVERIFY(load(*browser, http_.url("/script.html")));
        // With scripts disabled, the title keeps the value written in the HTML.
        QCOMPARE(browser->LocationName(), QStringLiteral("static"));
        const QByteArray head = http_.requestFor("/script.html");
        QVERIFY(head.contains("Pragma: no-cache"));
        QVERIFY(head.contains("Cache-Control: no-cache"));
    }

    // The registry names the agent while any control with it exists, and
    // the engine's agent carries the token once however many come and go.
    void userAgentSurvivesClosingOneWindow()
    {
        // Opens the key without creating it, so a missing key counts as no entry.
        auto hasEntry = [] {
            TRegistry reg;
            return reg.OpenKey(UserAgentRegistryKey(), false) &&
                   reg.ValueExists(QStringLiteral("Brevant++ 1.00 SE"));
        };
        auto first = makeBrowser();
        auto second = makeBrowser();
        QVERIFY(hasEntry());
        first.reset();
        // Closing one of two controls leaves the entry in place.
        QVERIFY(hasEntry());
        const QString agent = QWebEngineProfile::defaultProfile()->httpUserAgent();
        // Two controls existed, yet the token is present only once.
        QCOMPARE(agent.count(QStringLiteral("Brevant++/1.00 (SE)")), 1);
        auto third = makeBrowser();
        // A third control leaves the engine's agent unchanged.
        QCOMPARE(QWebEngineProfile::defaultProfile()->httpUserAgent(), agent);
        QVERIFY(load(*second, http_.url("/page.html")));
        QCOMPARE(http_.requestFor("/page.html").count("Brevant++/1.00 (SE)"), 1);
        second.reset();
        third.reset();
        // Once the last control is gone, the entry is removed.
        QVERIFY(!hasEntry());
    }

    void anUnwritableRegistryDoesNotStopTheControl()
    {
        const QByteArray saved = qgetenv("BREVANT_REGISTRY");
        // A plain file where the registry's folder should be.
        QFile blocker(dir_.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A registry path under an existing plain file cannot have its folder created, so writing
        // fails.
        qputenv("BREVANT_REGISTRY", dir_.filePath(QStringLiteral("blocker/r.reg")).toUtf8());
        {
            // The test also requires this warning to appear; the control must still load a page
            // afterwards.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("user agent entry not written"));
            auto browser = makeBrowser();
            QVERIFY(load(*browser, http_.url("/page.html")));
        }
        // The first registry path is restored so later tests write to it again.
        qputenv("BREVANT_REGISTRY", saved);
    }

    void pageSetupFillsThePageLayout()
    {
        auto browser = makeBrowser();
        TPrintOptions* options = browser->PrintOptions();
        // Margins are in millimetres; they are compared with the dialog's layout in Millimeter.
        options->Margins()->Left = 19.05;
        options->Margins()->Top = 10;
        options->Margins()->Right = 12.5;
        options->Margins()->Bottom = 19.05;
        options->Orientation = TPrintOptions::poLandscape;
        // The dialog shows, filled in from the options; the user accepts
        // it as it is, then with a wider left margin and portrait.
        QPageLayout shown;
        // Registers a handler for the next modal window: the first call records the layout shown
        // and applies act, and every call accepts the dialog.
        const auto answer = [&](const std::function<void(QPageSetupDialog&)>& act) {
            // The flag is shared so that only the handler's first call records and acts, even if
            // it runs more than once.
            auto first = std::make_shared<bool>(true);
            OnModal([&, act, first](QWidget* modal) {
                auto* dialog = qobject_cast<QPageSetupDialog*>(modal);
                QVERIFY(dialog);
                if (std::exchange(*first, false)) {
                    shown = dialog->printer()->pageLayout();
                    act(*dialog);
                }
                dialog->accept();
            });
        };
        // Registered before PageSetup because the dialog is modal and the call does not return
        // until it closes.
        answer([](QPageSetupDialog&) {});
        browser->PageSetup(true);
        QCOMPARE(shown.orientation(), QPageLayout::Landscape);
        const QMarginsF m = shown.margins(QPageLayout::Millimeter);
        QVERIFY(qAbs(m.left() - 19.05) < 0.01);
        QVERIFY(qAbs(m.top() - 10) < 0.01);
        QVERIFY(qAbs(m.right() - 12.5) < 0.01);
        QVERIFY(qAbs(m.bottom() - 19.05) < 0.01);
        // Accepting the unchanged dialog writes its values back to the options, within a tenth of
        // a millimetre.
        QVERIFY(qAbs(options->Margins()->Left - 19.05) < 0.1);
        QCOMPARE(options->Orientation, TPrintOptions::poLandscape);

        answer([](QPageSetupDialog& dialog) {
            auto* left = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin"));
            auto* portrait = dialog.findChild<QRadioButton*>(QStringLiteral("portrait"));
            QVERIFY(left && portrait);
            // Doubles the left margin in the dialog: 19.05 becomes 38.1, which the check below
            // expects within 0.2.
            left->setValue(left->value() * 2);
            portrait->click();
        });
        browser->PageSetup(true);
        QVERIFY2(qAbs(options->Margins()->Left - 38.1) < 0.2,
                 qPrintable(QString::number(options->Margins()->Left)));
        QCOMPARE(options->Orientation, TPrintOptions::poPortrait);

        // A later control's page setup is its own.
        auto other = makeBrowser();
        answer([](QPageSetupDialog&) {});
        // shown is overwritten by the new control's dialog; it must show portrait orientation.
        other->PageSetup(true);
        QCOMPARE(shown.orientation(), QPageLayout::Portrait);
    }
};

// Supplies main() for this test class.
BREVANT_ENGINE_TEST_MAIN(TestEngineEmbeddedWB)
#include "test_engine_embeddedwb.moc"
