#include "EngineTestMain.h"
#include "LoopbackHttp.h"
#include "platform/Registry.h"
#include "shell/browser/FrmBrowser.h"
#include "shell/browser/PageDialog.h"
#include "shell/data/BrowserSettings.h"
#include "shell/dialogs/FrmExit.h"
#include "shell/dialogs/FrmSelURL.h"
#include "shell/main/FrmMain.h"
#include "toolkit/Controls.h"

#include "ModalWindow.h"
#include "QuietHome.h"
#include "TestServices.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

// Answers modal windows as they come up, from a timer, which runs inside
// each window's own event loop: each new one goes to the next answer
// expected, in order; one that comes with no answer left is noted and
// closed, so that the test fails instead of hanging.
class TModalAnswers : public QObject
{
public:
    using TAnswer = std::function<void(QWidget*)>;

    TModalAnswers()
    {
        poll_.setInterval(5);
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start();
    }

    void Expect(TAnswer answer) { answers_.append(std::move(answer)); }
    int Answered() const { return answered_; }
    // The windows that came with no answer expected.
    QStringList Unexpected;

    // What a modal window is: its class and its message or caption.
    static QString Describe(QWidget* modal)
    {
        if (!modal)
            return QStringLiteral("none");
        const auto* page = qobject_cast<TPageDialog*>(modal);
        return QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(':') +
               (page ? page->Message()->text() : modal->windowTitle());
    }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        for (const QPointer<QWidget>& seen : std::as_const(seen_))
            if (seen == modal)
                return;
        seen_.append(modal);
        seen_.removeAll(nullptr);
        if (answers_.isEmpty()) {
            Unexpected << Describe(modal);
            CloseModal(modal);
            return;
        }
        const TAnswer answer = answers_.takeFirst();
        QPointer<QWidget> window = modal;
        // The answer may run a loop of its own.
        poll_.stop();
        answer(modal);
        ++answered_;
        if (QTest::currentTestFailed() && window && window->isVisible())
            CloseModal(window);
        poll_.start();
    }

    QTimer poll_;
    QList<TAnswer> answers_;
    QList<QPointer<QWidget>> seen_;
    int answered_ = 0;
};

// What one of the page's dialogs showed.
struct TShown
{
    QString what;    // TModalAnswers::Describe
    QString caption; // its caption
    bool stopOffered = false;
    bool hasReject = false;
    QString value; // a prompt's default answer, "-" without a prompt box
};

// The browser window with the real engine inside the real main window.
class TestEngineBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    LoopbackHttp http_;
    TTestServices services_;
    std::unique_ptr<TF_Main> main_;

    static constexpr int timeout = 20000;

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(UseQuietHome(dir_.path(), dir_.filePath(QStringLiteral("registry.reg"))));
        http_.addPage("/one.html", "<html><head><title>One &amp; only</title></head><body>"
                                   "<a id='next' href='/two.html'>two</a></body></html>");
        http_.addPage("/two.html", "<html><head><title>Two</title></head><body>2</body></html>");
        http_.addPage("/three.html",
                      "<html><head><title>Three</title></head><body>3</body></html>");
        main_ = std::make_unique<TF_Main>(services_);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }

    void cleanupTestCase() { main_.reset(); }

    // Types into the address box as the keyboard does (the box has the
    // focus) and presses Enter.
    static void typeAddress(TF_Browser* window, const QString& text)
    {
        window->CB_URL->setFocus();
        window->CB_URL->SetText(text);
        QTest::keyClick(window->CB_URL, Qt::Key_Return);
    }

    // Runs the links command on the active window; the captions the dialog
    // listed, or nothing when it did not open.
    std::optional<QStringList> linksListed()
    {
        std::optional<QStringList> listed;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!F_SelURL || !F_SelURL->IsModal())
                return;
            poll.stop();
            listed = F_SelURL->Captions();
            F_SelURL->close();
        });
        poll.start();
        // The dialog fails the test within seconds rather than hang it.
        QTimer::singleShot(10000, this, [] {
            if (F_SelURL && F_SelURL->IsModal())
                F_SelURL->close();
        });
        main_->Link1Click();
        return listed;
    }

    void aWindowShowsPagesAndKeepsItsLists()
    {
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        QPointer<TF_Browser> form = window;
        auto* control = qobject_cast<TEmbeddedWB*>(window->WB_Document);
        QVERIFY(control);
        QCOMPARE(main_->ActiveWebBrowser(), control);

        // Typed into the address box, as the user does.
        QSignalSpy done(control, &TWebBrowser::DocumentComplete);
        window->CB_URL->SetText(http_.url("/one.html"));
        window->SB_GoClick();
        QVERIFY(done.wait(timeout));
        QTRY_COMPARE(window->PageTitle, QStringLiteral("One & only"));
        QCOMPARE(window->Caption(), QStringLiteral("Brevant++ (One & only)"));
        QCOMPARE(main_->TC_Pages->tabText(main_->IndexOfChild(window)),
                 QStringLiteral("One && only"));
        QCOMPARE(window->CB_URL->Text(), http_.url("/one.html"));
        QCOMPARE(window->IM_NetInfo->Hint(), QStringLiteral("Local intranet"));
        QTRY_VERIFY(!window->P_Stat->isVisibleTo(window));
        QVERIFY(main_->Data.URLHistory.contains(http_.url("/one.html")));
        QVERIFY(main_->N_Print->isEnabled());
        QCOMPARE(main_->Settings.FontSize, 2);

        // A link, then back.
        control->Page()->runJavaScript(QStringLiteral("document.getElementById('next').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("Two"), timeout);
        QTRY_COMPARE_WITH_TIMEOUT(window->BackURLs.size(), 2, timeout);
        QCOMPARE(window->BackTitles, (QStringList{"Two", "One & only"}));
        QTRY_VERIFY_WITH_TIMEOUT(main_->RSB_Back->isEnabled(), timeout);
        QVERIFY(window->SB_Back->isEnabled());
        window->SB_BackClick();
        QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("One & only"), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(window->SB_Next->isEnabled(), timeout);

        // Closing, as a script would ask.
        bool canClose = true;
        emit control->CloseQuery(&canClose);
        QVERIFY(!main_->ActiveWebBrowser());
        QCOMPARE(main_->WindowCount(), 0);
        QTRY_VERIFY(form.isNull());
    }

    void typedAddressesAreWebAddresses()
    {
        // A host with a port, no scheme: the page it serves.
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        auto* control = static_cast<TEmbeddedWB*>(window->WB_Document);
        QStringList seen;
        connect(control, &TWebBrowser::BeforeNavigate2,
                [&](const QString& url, bool, bool*) { seen << url; });
        typeAddress(window, http_.url("/one.html").mid(7)); // "127.0.0.1:port/one.html"
        QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("One & only"), timeout);
        QCOMPARE(seen.value(0), http_.url("/one.html"));

        // A bare host name is a web address, not a file of the current
        // folder; nor is an ftp host an ftp address.
        for (const QString& host :
             {QStringLiteral("www.Example.invalid"), QStringLiteral("ftp.example.invalid")}) {
            seen.clear();
            typeAddress(window, host);
            QCOMPARE(seen.value(0), QStringLiteral("http://") + host);
            QTRY_COMPARE(control->Page()->requestedUrl().host(), host.toLower());
            QCOMPARE(control->Page()->requestedUrl().scheme(), QStringLiteral("http"));
        }
        window->CloseWindow();

        // The banner step sees the address as it will be loaded.
        main_->Data.AddBanner(QStringLiteral("Ads"), QStringLiteral("http://ads.example.invalid"));
        auto* banner = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QPointer<TF_Browser> bannerForm = banner;
        typeAddress(banner, QStringLiteral("ads.example.invalid/pop"));
        QTRY_VERIFY(bannerForm.isNull());
        main_->Data.Banners.clear();
    }

    // A history entry highlighted with the keys in the suggestion list is
    // the page Enter opens.
    void aSuggestionChosenWithTheKeysOpens()
    {
        main_->Settings.UseCC = true;
        const QString chosen = http_.url("/three.html"); // "http://127.0.0.1:port/three.html"
        main_->Data.URLHistory = {chosen, QStringLiteral("http://127.0.0.2:9/")};
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        QStringList navigations;
        connect(window->WB_Document, &TWebBrowser::BeforeNavigate2,
                [&](const QString& url, bool, bool*) { navigations << url; });
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
        window->CB_URL->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), window->CB_URL);
        QTest::keyClicks(window->CB_URL, QStringLiteral("127.0"));
        QCOMPARE(QApplication::focusWidget(), window->LB_URL);
        QCOMPARE(window->LB_URL->count(), 2);
        QTest::keyClick(window->LB_URL, Qt::Key_Down);
        QCOMPARE(window->CB_URL->Text(), chosen);
        QTest::keyClick(window->LB_URL, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("Three"), timeout);
        QCOMPARE(navigations, QStringList{chosen});
        main_->Settings.UseCC = false;
        window->CloseWindow();
        QTRY_COMPARE(main_->WindowCount(), 0);
    }

    void theLinksDialogListsTheShownPageWhileItStillLoads()
    {
        http_.stall("/never.png");
        http_.addPage("/slow.html", "<html><head><title>Slow</title></head><body>"
                                    "<a href='/one.html'>1</a><a href='two.html'>2</a>"
                                    "<img src='/never.png'></body></html>");
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        // No document has completed in the window yet.
        QVERIFY(!linksListed());

        QSignalSpy done(window->WB_Document, &TWebBrowser::DocumentComplete);
        window->Navigate(http_.url("/two.html"));
        QVERIFY(done.wait(timeout));
        QVERIFY(window->DocumentDone);
        // The next page is shown while its picture never comes.
        window->Navigate(http_.url("/slow.html"));
        QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("Slow"), timeout);
        QCOMPARE(window->WB_Document->ReadyState(), int(READYSTATE_LOADING));
        const std::optional<QStringList> listed = linksListed();
        QVERIFY(listed);
        QCOMPARE(*listed, (QStringList{http_.url("/one.html"), http_.url("/two.html")}));
        window->CloseWindow();
    }

    static void clickOn(TEmbeddedWB* control, const QString& id)
    {
        QVERIFY(ClickOnElement(*control, id, timeout));
    }

    // A page opens a window only on the user's input: its script opens
    // none at load, however many it asks for, and the user's click on a
    // link with a target, or on an element whose handler opens a window,
    // opens one browser window, which takes the opener's download options.
    void aPageOpensWindowsOnlyOnTheUsersInput_data()
    {
        QTest::addColumn<QString>("click"); // the element the user clicks; none when empty
        QTest::addColumn<int>("opened");
        QTest::newRow("40 window.open at load, no input") << QString() << 0;
        QTest::newRow("the user's click on a link with a target") << QStringLiteral("blank") << 1;
        QTest::newRow("window.open in the handler of the user's click")
            << QStringLiteral("opener") << 1;
    }
    void aPageOpensWindowsOnlyOnTheUsersInput()
    {
        QFETCH(QString, click);
        QFETCH(int, opened);
        http_.addPage("/popups.html",
                      "<html><head></head><body style='font-size:40px'>"
                      "<p><a id='blank' href='/two.html' target='_blank'>new window</a></p>"
                      "<p id='opener'>open a window</p><script>"
                      "document.getElementById('opener').onclick = function() {"
                      " window.open('/two.html'); };"
                      "for (var i = 0; i < 40; ++i) window.open('/three.html');"
                      "document.title = 'Popups';</script></body></html>");
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        window->Form()->showMaximized();
        auto* control = qobject_cast<TEmbeddedWB*>(window->WB_Document);
        QVERIFY(control);
        const TDownloadControlOptions options{DLCTL_DLIMAGES, DLCTL_VIDEOS, DLCTL_PRAGMA_NO_CACHE,
                                              DLCTL_SILENT};
        control->SetDownloadOptions(options);
        QSignalSpy asked(control, &TWebBrowser::NewWindow2);
        window->Navigate(http_.url("/popups.html"));
        QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("Popups"), timeout);
        if (!click.isEmpty())
            clickOn(control, click);
        QTRY_COMPARE_WITH_TIMEOUT(main_->WindowCount(), 1 + opened, timeout);
        // Long enough for windows that would still come.
        QTest::qWait(1500);
        QCOMPARE(main_->WindowCount(), 1 + opened);
        QCOMPARE(asked.count(), opened);
        if (opened) {
            auto* made = dynamic_cast<TF_Browser*>(main_->WindowList.last().data());
            QVERIFY(made);
            QVERIFY(made != window);
            QTRY_COMPARE_WITH_TIMEOUT(made->PageTitle, QStringLiteral("Two"), timeout);
            QCOMPARE(made->WB_Document->DownloadOptions(), options);
        }
        const QList<QPointer<TForm>> forms = main_->WindowList;
        for (const QPointer<TForm>& form : forms)
            if (auto* browser = dynamic_cast<TF_Browser*>(form.data()))
                browser->CloseWindow();
        QTRY_COMPARE(main_->WindowCount(), 0);
    }

    void addressesForTheTerminalReachThePipelineAsTyped()
    {
        // A window whose pipeline notes each address and keeps the terminal
        // and chat addresses from the engine.
        class TNotingBrowser : public TF_Browser
        {
        public:
            TNotingBrowser(TBrowserHost& host, QStringList& seen) : TF_Browser(host), seen_(seen) {}

        protected:
            void NavigationPipeline(const QString& url, bool, bool* cancel) override
            {
                seen_ << url;
                *cancel = url.startsWith(QLatin1String("telnet:")) ||
                          url.startsWith(QLatin1String("irc:"));
            }

        private:
            QStringList& seen_;
        };
        QStringList seen;
        auto* window = new TNotingBrowser(*main_, seen);
        QPointer<TF_Browser> form = window;
        window->CB_URL->SetText(QStringLiteral("telnet://BBS.Example:23/"));
        window->CB_URLKeyPress(QChar(13));
        window->Navigate(QStringLiteral("irc://Some.Server/#Chan"));
        QCOMPARE(seen, (QStringList{"telnet://BBS.Example:23/", "irc://Some.Server/#Chan"}));
        window->CloseWindow();
        QTRY_VERIFY(form.isNull());
    }

    // A page closes its window, or turns into a banner by its title, while
    // one of the window's modal commands or one of the engine's own dialogs
    // for the page has its dialog up: nothing is freed under the dialog (its
    // control, the dialog itself and the printer stay), and the window
    // closes once the dialog has returned.
    void aWindowClosedUnderItsDialogClosesWhenTheCommandReturns_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("script");
        for (const char* command : {"print", "preview", "page setup", "save as"}) {
            QTest::addRow("%s, the page closes itself", command)
                << command << QStringLiteral("window.close()");
            QTest::addRow("%s, a banner title", command)
                << command << QStringLiteral("document.title = 'Sponsored: buy now'");
        }
        // The engine's dialogs. The file chooser leaves the page running:
        // the timer that the user's click on "Choose file" armed closes it,
        // once it is told the dialog is up.
        // An alert and the leave-page question (asked before a page with a
        // leave-page handler is left) hold up every frame of the page, its
        // timers too: the request comes as the engine raises it for a
        // window.close().
        QTest::addRow("file chooser, the page closes itself from a timer")
            << "file chooser" << QStringLiteral("window.closeNow = true");
        QTest::addRow("alert, a close request") << "alert" << QString();
        QTest::addRow("leave-page question, a close request") << "leave page" << QString();
    }
    void aWindowClosedUnderItsDialogClosesWhenTheCommandReturns()
    {
        QFETCH(QString, command);
        QFETCH(QString, script);
        const bool engineDialog = command == QLatin1String("file chooser") ||
                                  command == QLatin1String("alert") ||
                                  command == QLatin1String("leave page");
        main_->Settings.UseBanner = true;
        if (!main_->Data.Banners.Names.contains(QStringLiteral("Sponsored")))
            main_->Data.AddBanner(QStringLiteral("Sponsored"), QStringLiteral("http://ads.test/"));
        http_.addPage("/alerting.html", "<html><head><title>Alerting</title></head><body>"
                                        "<script>alert('Hello')</script></body></html>");
        http_.addPage("/chooser.html",
                      "<html><head><title>Chooser</title></head><body style='margin:0'>"
                      "<input type='file' id='f' style='position:fixed;left:0;top:0;"
                      "width:300px;height:100px'><script>document.getElementById('f')"
                      ".addEventListener('click', function() { setInterval(function() {"
                      " if (window.closeNow) window.close(); }, 50); })</script></body></html>");
        http_.addPage("/leaving.html",
                      "<html><head><title>Leaving</title></head><body style='margin:0'>"
                      "<div style='width:300px;height:100px'>text</div><script>"
                      "window.addEventListener('beforeunload', function ask(e) {"
                      " window.removeEventListener('beforeunload', ask);"
                      " e.preventDefault(); e.returnValue = ''; })</script></body></html>");
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        QPointer<TF_Browser> form = window;
        auto* control = qobject_cast<TEmbeddedWB*>(window->WB_Document);
        QVERIFY(control);
        QSignalSpy done(control, &TWebBrowser::DocumentComplete);
        if (command == QLatin1String("file chooser")) {
            window->Navigate(http_.url("/chooser.html"));
            QVERIFY(done.wait(timeout));
            QVERIFY(WaitUntilPageDrawn(control->Page(), timeout));
        } else if (command == QLatin1String("leave page")) {
            window->Navigate(http_.url("/leaving.html"));
            QVERIFY(done.wait(timeout));
            // The question is asked only of a page the user has used.
            QVERIFY(WaitUntilPageDrawn(control->Page(), timeout));
            QTest::mouseClick(control->View()->focusProxy(), Qt::LeftButton, {}, QPoint(30, 30));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return RunPageScript(control->Page(),
                                         QStringLiteral("navigator.userActivation.hasBeenActive"),
                                         timeout)
                        .toBool();
                },
                timeout));
        } else if (command != QLatin1String("alert")) {
            window->Navigate(http_.url("/three.html"));
            QVERIFY(done.wait(timeout));
            QTRY_COMPARE(window->PageTitle, QStringLiteral("Three"));
        }

        // The page's request reaches the window while the dialog is up.
        QSignalSpy closeAsked(control, &TWebBrowser::CloseQuery);
        QSignalSpy titles(control, &TWebBrowser::TitleChange);
        const bool byTitle = script.startsWith(QLatin1String("document.title"));
        const auto asked = [&] { return !closeAsked.isEmpty() || (byTitle && !titles.isEmpty()); };
        bool inCommand = false;
        bool stayedUnderTheDialog = false;
        OnModal(
            [&](QWidget* modal) {
                if (asked())
                    return CloseModal(modal); // asked already: the dialog goes
                inCommand = control->InModalCommand();
                if (!script.isEmpty()) {
                    control->Page()->runJavaScript(script);
                } else {
                    emit control->Page()->windowCloseRequested();
                }
                QVERIFY(QTest::qWaitFor(asked, timeout));
                // What a free would have done meanwhile: deferred deletions run.
                QTest::qWait(100);
                stayedUnderTheDialog = !form.isNull() && main_->WindowCount() == 1;
                CloseModal(modal);
            },
            std::chrono::seconds(30)); // the preview waits for the engine first
        if (command == QLatin1String("print"))
            main_->N_PrintClick();
        else if (command == QLatin1String("preview"))
            main_->N_PrintPreviewClick();
        else if (command == QLatin1String("page setup"))
            main_->N_PSetupClick();
        else if (command == QLatin1String("save as"))
            main_->N_SaveHTMLClick();
        else if (command == QLatin1String("file chooser"))
            QTest::mouseClick(control->View()->focusProxy(), Qt::LeftButton, {}, QPoint(30, 30));
        else if (command == QLatin1String("alert"))
            window->Navigate(http_.url("/alerting.html"));
        else
            window->Navigate(http_.url("/three.html"));
        if (engineDialog)
            QTRY_VERIFY_WITH_TIMEOUT(inCommand || form.isNull(), 40000);
        // The dialog ran as a modal command of the control.
        QVERIFY(inCommand);
        QVERIFY(stayedUnderTheDialog);
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), timeout);
        QCOMPARE(main_->WindowCount(), 0);
        QVERIFY(!main_->ActiveWebBrowser());
    }

    // The page's script value `name`, a number.
    static int pageNumber(TEmbeddedWB* control, const QString& name)
    {
        return RunPageScript(control->Page(), name, timeout).toInt();
    }

    // An answer that notes what the dialog showed and clicks, as the user
    // does: the check box that stops the page's dialogs when `stop`, then
    // the dialog's accepting button, or its other one when `reject`. A
    // dialog that is not one of the page's is closed.
    static TModalAnswers::TAnswer answerPageDialog(TShown& shown, bool stop, bool reject = false)
    {
        return [&shown, stop, reject](QWidget* modal) {
            shown.what = TModalAnswers::Describe(modal);
            shown.caption = modal->windowTitle();
            auto* dialog = qobject_cast<TPageDialog*>(modal);
            if (!dialog) {
                CloseModal(modal);
                return;
            }
            shown.stopOffered = dialog->StopBox() && dialog->StopBox()->isVisible();
            shown.hasReject = dialog->RejectButton() != nullptr;
            shown.value = dialog->ValueBox() ? dialog->ValueBox()->text() : QStringLiteral("-");
            if (stop && dialog->StopBox())
                QTest::mouseClick(dialog->StopBox(), Qt::LeftButton, {}, QPoint(5, 5));
            QPushButton* button =
                reject && dialog->RejectButton() ? dialog->RejectButton() : dialog->AcceptButton();
            QTest::mouseClick(button, Qt::LeftButton);
        };
    }

    // A page that asks in a loop holds the program no longer: from its
    // second dialog on the dialog offers to stop the page's dialogs, and
    // once the user has chosen that, the loop goes on with its dialogs
    // answered at once (alerts return, confirms say no, prompts are
    // cancelled, prints are ignored). The exit and the window's close
    // command are then the user's again.
    void aPageThatAsksInALoopIsStoppedByTheUser_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("loop");
        // `n` counts the rounds, `yes` the dialogs that said yes.
        QTest::newRow("alert") << QStringLiteral("alert")
                               << QByteArray("function go() { ++n; alert('x');"
                                             " setTimeout(go, 0); } go();");
        QTest::newRow("confirm") << QStringLiteral("confirm")
                                 << QByteArray("function go() { ++n; if (confirm('x')) ++yes;"
                                               " setTimeout(go, 0); } go();");
        QTest::newRow("prompt") << QStringLiteral("prompt")
                                << QByteArray("function go() { ++n; if (prompt('x', 'y') === 'y')"
                                              " ++yes; setTimeout(go, 0); } go();");
        QTest::newRow("print") << QStringLiteral("print")
                               << QByteArray("function go() { ++n; print(); setTimeout(go, 0); }"
                                             " go();");
    }
    void aPageThatAsksInALoopIsStoppedByTheUser()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, loop);
        const bool print = kind == QLatin1String("print");
        const QByteArray path = "/loop-" + kind.toLatin1() + ".html";
        http_.addPage(path, "<html><head><title>Loop</title></head><body>loop<script>"
                            "var n = 0, yes = 0; " +
                                loop + "</script></body></html>");
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        QPointer<TF_Browser> form = window;
        auto* control = qobject_cast<TEmbeddedWB*>(window->WB_Document);
        QVERIFY(control);

        TModalAnswers answers;
        // The first offers no stop; a print's is the print dialog.
        TShown first, second;
        bool firstInCommand = false;
        if (print) {
            answers.Expect([&](QWidget* modal) {
                first.what = TModalAnswers::Describe(modal);
                firstInCommand = control->InModalCommand();
                CloseModal(modal);
            });
        } else {
            const TModalAnswers::TAnswer answer = answerPageDialog(first, false);
            answers.Expect([&, answer](QWidget* modal) {
                firstInCommand = control->InModalCommand();
                answer(modal);
            });
        }
        // The second offers it; the user takes it (and does not print).
        answers.Expect(answerPageDialog(second, true, print));
        window->Navigate(http_.url(path));
        QTRY_COMPARE_WITH_TIMEOUT(answers.Answered(), 2, timeout);
        QTRY_VERIFY(!control->InModalCommand());
        QVERIFY(firstInCommand);
        if (print) {
            QVERIFY2(first.what.startsWith(QLatin1String("QPrintDialog:")), qPrintable(first.what));
            QCOMPARE(second.what, QStringLiteral("TPageDialog:") + TPageDialog::PrintAgainText());
        } else {
            QCOMPARE(first.what, QStringLiteral("TPageDialog:x"));
            QVERIFY(!first.stopOffered);
            QCOMPARE(first.hasReject, kind != QLatin1String("alert"));
            QCOMPARE(first.value,
                     kind == QLatin1String("prompt") ? QStringLiteral("y") : QStringLiteral("-"));
            QCOMPARE(second.what, QStringLiteral("TPageDialog:x"));
        }
        QVERIFY(second.stopOffered);
        QCOMPARE(second.caption, window->Caption());

        // The loop goes on, and nothing more comes up.
        const int rounds = pageNumber(control, QStringLiteral("n"));
        QTRY_VERIFY_WITH_TIMEOUT(pageNumber(control, QStringLiteral("n")) > rounds + 50, timeout);
        const bool answered = kind == QLatin1String("confirm") || kind == QLatin1String("prompt");
        QCOMPARE(pageNumber(control, QStringLiteral("yes")), answered ? 2 : 0);
        QVERIFY2(answers.Unexpected.isEmpty(), qPrintable(answers.Unexpected.join(u' ')));

        // The exit is reachable: its dialog comes, and is refused.
        QString exitAsked;
        answers.Expect([&](QWidget* modal) {
            exitAsked = TModalAnswers::Describe(modal);
            modal->close();
        });
        main_->close();
        QVERIFY2(exitAsked.startsWith(QLatin1String("TF_Exit:")), qPrintable(exitAsked));
        QVERIFY(main_->isVisible());

        // And the window closes with its command.
        main_->ActivateChildTab(window);
        main_->N_CloseWindowClick();
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), timeout);
        QVERIFY2(answers.Unexpected.isEmpty(), qPrintable(answers.Unexpected.join(u' ')));
        QCOMPARE(main_->WindowCount(), 0);
    }

    // Once the user has stopped a page's dialogs, a navigation the page
    // starts itself leaves them stopped; one the user starts (typed, back,
    // refresh, a link the user clicks) lets the page ask again.
    void aUsersNavigationLetsThePageAskAgain_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("asks"); // the message of the next dialog shown, none if empty
        QTest::newRow("the page sets its location") << QStringLiteral("location") << QString();
        QTest::newRow("the page clicks its link") << QStringLiteral("script click") << QString();
        QTest::newRow("the page reloads itself") << QStringLiteral("reload") << QString();
        QTest::newRow("typed") << QStringLiteral("typed") << QStringLiteral("once");
        QTest::newRow("the user's click on a link")
            << QStringLiteral("click") << QStringLiteral("once");
        QTest::newRow("back") << QStringLiteral("back") << QStringLiteral("once");
        QTest::newRow("refresh") << QStringLiteral("refresh") << QStringLiteral("always");
    }
    void aUsersNavigationLetsThePageAskAgain()
    {
        QFETCH(QString, how);
        QFETCH(QString, asks);
        // A page that asks once and then shows that it has, and one that
        // asks for ever.
        http_.addPage("/asks-once.html",
                      "<html><head><title>Once</title></head><body><script>alert('once');"
                      "document.title = 'Asked';</script></body></html>");
        http_.addPage("/asks-always.html",
                      "<html><head><title>Always</title></head><body style='font-size:40px'>"
                      "<a id='once' href='/asks-once.html'>once</a><script>"
                      "var n = 0; function go() { ++n; alert('always'); setTimeout(go, 0); } go();"
                      "</script></body></html>");
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        window->Form()->showMaximized();
        QPointer<TF_Browser> form = window;
        auto* control = qobject_cast<TEmbeddedWB*>(window->WB_Document);
        QVERIFY(control);
        TModalAnswers answers;
        TShown once, first, second;
        if (how == QLatin1String("back")) {
            answers.Expect(answerPageDialog(once, false));
            window->Navigate(http_.url("/asks-once.html"));
            QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("Asked"), timeout);
        }
        answers.Expect(answerPageDialog(first, false));
        answers.Expect(answerPageDialog(second, true));
        const int before = answers.Answered();
        window->Navigate(http_.url("/asks-always.html"));
        QTRY_COMPARE_WITH_TIMEOUT(answers.Answered(), before + 2, timeout);
        QVERIFY(second.stopOffered);
        QTRY_VERIFY(!control->InModalCommand());
        QTRY_VERIFY_WITH_TIMEOUT(pageNumber(control, QStringLiteral("n")) > 20, timeout);

        // What comes next: with `asks`, the first dialog of the page shown
        // (and, for the page that asks for ever, its second, to stop it).
        TShown next, after;
        if (!asks.isEmpty()) {
            answers.Expect(answerPageDialog(next, false));
            if (asks == QLatin1String("always"))
                answers.Expect(answerPageDialog(after, true));
        }
        if (how == QLatin1String("location"))
            control->Page()->runJavaScript(QStringLiteral("location.href = '/asks-once.html';"));
        else if (how == QLatin1String("script click"))
            control->Page()->runJavaScript(
                QStringLiteral("document.getElementById('once').click();"));
        else if (how == QLatin1String("reload"))
            control->Page()->runJavaScript(QStringLiteral("n = 0; location.reload();"));
        else if (how == QLatin1String("typed"))
            typeAddress(window, http_.url("/asks-once.html"));
        else if (how == QLatin1String("click"))
            clickOn(control, QStringLiteral("once"));
        else if (how == QLatin1String("back"))
            main_->RSB_BackClick();
        else if (how == QLatin1String("refresh"))
            main_->RSB_RefreshClick();

        if (asks == QLatin1String("always")) {
            QTRY_COMPARE_WITH_TIMEOUT(answers.Answered(), before + 4, timeout);
            QVERIFY(after.stopOffered);
        } else if (asks == QLatin1String("once")) {
            QTRY_COMPARE_WITH_TIMEOUT(answers.Answered(), before + 3, timeout);
            QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("Asked"), timeout);
        } else if (how == QLatin1String("reload")) {
            // Reloaded, the page goes on asking, answered at once.
            QTRY_VERIFY_WITH_TIMEOUT(window->DocumentDone, timeout);
            QTRY_VERIFY_WITH_TIMEOUT(pageNumber(control, QStringLiteral("n")) > 20, timeout);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("Asked"), timeout);
        }
        if (!asks.isEmpty()) {
            // The page the user's navigation shows asks as at its first.
            QCOMPARE(next.what, QStringLiteral("TPageDialog:") + asks);
            QVERIFY(!next.stopOffered);
        }
        QTest::qWait(200);
        QVERIFY2(answers.Unexpected.isEmpty(), qPrintable(answers.Unexpected.join(u' ')));
        window->CloseWindow();
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), timeout);
    }

    // The question whether to leave a page counts as one of its dialogs:
    // the first is shown (in Thai, with its own buttons), and once the user
    // has stopped the page's dialogs it is not asked, and the page is left:
    // a page cannot keep the user on it.
    void theLeavePageQuestionFollowsTheSameRule()
    {
        http_.addPage("/leaving-loop.html",
                      "<html><head><title>Leaving</title></head><body style='margin:0'>"
                      "<div style='width:300px;height:100px'>text</div><script>"
                      "window.addEventListener('beforeunload', function(e) {"
                      " e.preventDefault(); e.returnValue = ''; });"
                      "var n = 0; function go() { ++n; alert('x'); setTimeout(go, 0); }"
                      "var clicks = 0; document.onclick = function() {"
                      " if (++clicks === 1) alert('x'); else if (clicks === 2) go(); };"
                      "</script></body></html>");
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        QPointer<TF_Browser> form = window;
        auto* control = qobject_cast<TEmbeddedWB*>(window->WB_Document);
        QVERIFY(control);
        QSignalSpy done(control, &TWebBrowser::DocumentComplete);
        window->Navigate(http_.url("/leaving-loop.html"));
        QVERIFY(done.wait(timeout));
        TModalAnswers answers;
        // The question is asked only of a page the user has used: the
        // user's first click has it alert once.
        TShown alert, leave, stopping;
        answers.Expect(answerPageDialog(alert, false));
        QVERIFY(WaitUntilPageDrawn(control->Page(), timeout));
        QTest::mouseClick(control->View()->focusProxy(), Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_COMPARE_WITH_TIMEOUT(answers.Answered(), 1, timeout);
        QCOMPARE(alert.what, QStringLiteral("TPageDialog:x"));

        // The user types another address: the second dialog, the question,
        // offers the stop; the user stays.
        answers.Expect(answerPageDialog(leave, false, true));
        typeAddress(window, http_.url("/two.html"));
        QTRY_COMPARE_WITH_TIMEOUT(answers.Answered(), 2, timeout);
        QCOMPARE(leave.what, QStringLiteral("TPageDialog:") + TPageDialog::LeavePageText());
        QVERIFY(leave.stopOffered);
        QVERIFY(leave.hasReject);
        QTest::qWait(300);
        QCOMPARE(window->PageTitle, QStringLiteral("Leaving"));

        // The user's next click has it alert for ever; the user stops it.
        answers.Expect(answerPageDialog(stopping, true));
        QTest::mouseClick(control->View()->focusProxy(), Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_COMPARE_WITH_TIMEOUT(answers.Answered(), 3, timeout);
        QVERIFY(stopping.stopOffered);
        QTRY_VERIFY(!control->InModalCommand());
        const int rounds = pageNumber(control, QStringLiteral("n"));
        QTRY_VERIFY_WITH_TIMEOUT(pageNumber(control, QStringLiteral("n")) > rounds + 20, timeout);

        // Now the user's address is loaded, the page asking nothing.
        typeAddress(window, http_.url("/two.html"));
        QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("Two"), timeout);
        QVERIFY2(answers.Unexpected.isEmpty(), qPrintable(answers.Unexpected.join(u' ')));
        window->CloseWindow();
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), timeout);
    }

    // After the print dialog the engine makes the print's PDF in the
    // page's renderer: a window the page or the user closes meanwhile stays
    // until the print has ended.
    void aWindowClosedWhileItPrintsStaysUntilThePrintEnds_data()
    {
        QTest::addColumn<bool>("byUser");
        QTest::newRow("the page closes itself") << false;
        QTest::newRow("the user's close command") << true;
    }
    void aWindowClosedWhileItPrintsStaysUntilThePrintEnds()
    {
        QFETCH(bool, byUser);
        auto* window = dynamic_cast<TF_Browser*>(main_->NewBrowserWindow());
        QVERIFY(window);
        QPointer<TF_Browser> form = window;
        auto* control = qobject_cast<TEmbeddedWB*>(window->WB_Document);
        QVERIFY(control);
        QSignalSpy done(control, &TWebBrowser::DocumentComplete);
        window->Navigate(http_.url("/three.html"));
        QVERIFY(done.wait(timeout));
        const QString pdf = dir_.filePath(QStringLiteral("printed.pdf"));
        control->Printer()->setOutputFileName(pdf);
        QSignalSpy finished(control, &TEmbeddedWB::PrintFinished);
        // Whether the window was still there when the print ended.
        bool formAtPrintEnd = false;
        connect(control, &TEmbeddedWB::PrintFinished, this,
                [&] { formAtPrintEnd = !form.isNull(); });
        OnModal([](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            QVERIFY(dialog);
            dialog->accept();
        });
        main_->N_PrintClick();
        if (byUser) {
            QVERIFY(finished.isEmpty());
            main_->N_CloseWindowClick();
            // Were it freed, it would be by now.
            QTest::qWait(100);
        } else {
            QSignalSpy closeAsked(control, &TWebBrowser::CloseQuery);
            control->Page()->runJavaScript(QStringLiteral("window.close()"));
            QVERIFY(closeAsked.wait(timeout));
        }
        if (finished.isEmpty())
            QVERIFY(finished.wait(60000));
        QVERIFY(formAtPrintEnd);
        QCOMPARE(finished.first().first().toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), timeout);
        QVERIFY(QFileInfo(pdf).size() > 0);
    }
};

BREVANT_ENGINE_TEST_MAIN(TestEngineBrowser)
#include "test_engine_browser.moc"
