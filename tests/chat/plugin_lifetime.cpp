// The real Plugins/Zentrel.so in Brevant's main window: its menu commands,
// an "irc:" address typed in a browser window, its settings dialog, and
// nothing of it left after Done.
#include "EngineTestMain.h"
#include "ZentrelIrc.h"

#include "platform/Cp874.h"
#include "shell/browser/BrowserWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTcpServer>
#include <QTextEdit>
#include <QUrl>

// Takes the file addresses the desktop is asked to open.
class DesktopCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A browser window that only notes where it was sent.
class NotingBrowser : public IBrowserWindow
{
public:
    QStringList urls;
    TForm* Form() override { return nullptr; }
    QWidget* Browser() override { return nullptr; }
    void Navigate(const QString& url) override { urls << url; }
    void GoHome() override {}
    void StopCommand() override {}
    QString AddressText() const override { return urls.value(0); }
    bool HasCompletedDocument() const override { return false; }
};

// The test slots run in declaration order and share the one harness, so state carries between
// them: the server window opened by the "irc:" address is reused by later slots, Connect's window
// is the one closed in doneLeavesNothingBehind, and that slot must stay last because it unloads
// the library.
class TestPluginLifetime : public QObject
{
    Q_OBJECT

    ZentrelHarness h_;

    // Finds the plug-in's submenu by its exact caption among the Plugins menu's actions. Actions
    // without a submenu are skipped, and null comes back when nothing matches, so the callers'
    // QVERIFY checks fail cleanly.
    QMenu* group() const
    {
        QMenu* plugins = h_.main->MNU_Plugins->SubMenu();
        for (QAction* a : plugins->actions())
            if (a->menu() && a->text() == QStringLiteral("IRC 0.98 BETA (20010428)"))
                return a->menu();
        return nullptr;
    }
    // Looks for an action in the plug-in's submenu by its visible caption. Returns null when the
    // submenu or the caption is missing.
    QAction* item(const QString& caption) const
    {
        QMenu* g = group();
        if (!g)
            return nullptr;
        for (QAction* a : g->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    QString readAll(const QString& path) const
    {
        QFile f(path);
        // A missing or unreadable file reads as an empty string, so comparing a file with itself
        // before and after still works when the file was never written.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // Every other slot depends on this set-up succeeding; IDNO is the value handed to the harness
    // for it.
    void initTestCase() { QVERIFY(h_.setUp(MessageBoxService::IDNO)); }

    void cleanupTestCase() { h_.tearDown(); }

    void loadsWithItsNameMenuAndFolder()
    {
        TPluginHost* host = h_.services.PluginHost();
        QVERIFY(host);
        QCOMPARE(host->PluginCount(), 1);
        QCOMPARE(host->PluginName(0), QStringLiteral("IRC Plugin 0.98 BETA (20010428)"));
        QVERIFY(group());
        QCOMPARE(group()->actions().size(), 2);
        QVERIFY(item(QStringLiteral("Setup")));
        QCOMPARE(item(QStringLiteral("Setup"))->statusTip(), QStringLiteral("Setup IRC Plugins"));
        QVERIFY(item(QStringLiteral("Connect")));
        QCOMPARE(item(QStringLiteral("Connect"))->statusTip(),
                 QStringLiteral("Open connection to IRC Server"));
        // The library shows the plug-in interface's exports and nothing else.
        QProcess nm;
        // With -D and --defined-only, nm lists only the dynamic symbols the library itself
        // defines, one per line in the form address, type, name. The loop below keeps the last
        // space-separated field, so a line ending in "T Init" yields "Init".
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        h_.home + QStringLiteral("/Plugins/Zentrel.so")});
        // Up to ten seconds for nm to finish before the test fails.
        QVERIFY(nm.waitForFinished(10000));
        QStringList exported;
        for (const QByteArray& line : nm.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                exported << QString::fromLatin1(line.split(' ').last());
        // Sorting makes the comparison independent of nm's output order; the expected list is
        // already alphabetical.
        exported.sort();
        QCOMPARE(exported, QStringList({"CallBack", "Done", "ISNavigate", "Init", "Name",
                                        "Navigate", "Setup"}));
        // The DCC receive folder in the program folder, and its setting.
        QVERIFY(QFileInfo(h_.home + QStringLiteral("/DCCReceived")).isDir());
    }

    void anIrcAddressTypedInABrowserWindowIsClaimed()
    {
        TF_Browser* window = h_.browser();
        QVERIFY(window);
        // The window count is taken before typing so the comparison below proves the address added
        // exactly one window to the main window.
        const int before = h_.main->WindowCount();
        ZentrelHarness::type(window, QStringLiteral("irc:Some.Host:7000"));
        QTRY_COMPARE(h_.serverWindows().size(), 1);
        TForm* server = h_.serverWindows().first();
        QVERIFY(ZentrelHarness::isZentrel(server));
        QCOMPARE(h_.main->WindowCount(), before + 1);
        auto* box = server->findChild<TComboBox*>(QStringLiteral("ServerList"));
        QVERIFY(box);
        // The server box holds the address without its "irc:" scheme, port included.
        QCOMPARE(box->Text(), QStringLiteral("Some.Host:7000"));
        // The browser window stayed where it was.
        QVERIFY(!window->CB_URL->Text().isEmpty());
        QVERIFY(!window->PageURL.startsWith(QLatin1String("irc"), Qt::CaseInsensitive));
    }

    void connectOpensAnIdleWindow()
    {
        QAction* connect = item(QStringLiteral("Connect"));
        QVERIFY(connect);
        connect->trigger();
        // Two windows are expected because the window from the previous slot is still open.
        QTRY_COMPARE(h_.serverWindows().size(), 2);
        auto* box = h_.serverWindows().last()->findChild<TComboBox*>(QStringLiteral("ServerList"));
        // An empty server box means this window was opened without connecting anywhere.
        QCOMPARE(box->Text(), QString());
    }

    void setupOpensAndCancels()
    {
        const QString before = readAll(h_.registry);
        bool seen = false;
        // The handler must be installed before the Setup action is triggered, because the dialog
        // is modal and the trigger does not return while it is open.
        OnModal([&](QWidget* modal) {
            seen = ZentrelHarness::isZentrel(modal) && modal->windowTitle() == "IRC Plugin";
            QVERIFY(modal->objectName() != QStringLiteral("F_Main"));
            auto* edit = modal->findChild<TEdit*>(QStringLiteral("E_IRCPort"));
            QVERIFY(edit);
            // A port is typed and then cancelled, so the settings file must read the same
            // afterwards.
            edit->setText(QStringLiteral("1"));
            auto* cancel = modal->findChild<TButton*>(QStringLiteral("Button2"));
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        item(QStringLiteral("Setup"))->trigger();
        QVERIFY(seen);
        QCOMPARE(readAll(h_.registry), before);
        // The host's main window is still the one found by its name.
        QCOMPARE(FindFormByName(QStringLiteral("F_Main")), h_.main.get());
    }

    void theNickPromptComesAfterTheNavigation()
    {
        // A port with nothing listening.
        quint16 port = 0;
        {
            // The probe is destroyed when this block ends, which frees the port it was given, so a
            // connection to that port is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        QList<MessageBoxService::Request> boxes;
        // Every message box is answered with IDOK and recorded, so the slot can check how many
        // appeared and what they said. The handler stays active until the slot returns.
        MessageBoxService::ScopedHandler answer([&](const MessageBoxService::Request& r) {
            boxes << r;
            return int(MessageBoxService::IDOK);
        });
        const QString address = QStringLiteral("irc:127.0.0.1:%1#room").arg(port);
        const int before = h_.serverWindows().size();
        // Refused: "!", and the prompt left empty or answered with blanks.
        const QStringList refusedNicks{QStringLiteral("bad!nick"), QString(),
                                       QStringLiteral("   ")};
        // Four rounds: the three refused nicks and then the accepted one. Each round opens its own
        // server window, appended in this order, which is what the indexing below relies on.
        for (const QString& nick : refusedNicks + QStringList{QStringLiteral("somchai")}) {
            bool returned = false;
            bool promptAfterReturn = false;
            QString caption;
            // The handler runs only for the "Automatic join" prompt. It records whether typing had
            // already returned, then enters the round's nick and clicks Button1.
            OnModal([&](QWidget* modal) {
                // Had the prompt run inside the address box's event, this
                // would run before the typing returned.
                if (caption.isEmpty())
                    promptAfterReturn = returned;
                caption = modal->windowTitle();
                auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("E_Nick"));
                QVERIFY(edit);
                edit->clear();
                QTest::keyClicks(edit, nick);
                QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Button1")),
                                  Qt::LeftButton);
            });
            ZentrelHarness::type(h_.browser(), address);
            // This flag becomes true only after typing returns. A prompt shown from inside the
            // typing would therefore record false, and the check below would fail.
            returned = true;
            QTRY_VERIFY(!caption.isEmpty());
            QVERIFY(promptAfterReturn);
            QCOMPARE(caption, QStringLiteral("Automatic join"));
        }
        // Three refused windows plus the accepted one are added to the windows that were already
        // there.
        QTRY_COMPARE(h_.serverWindows().size(), before + refusedNicks.size() + 1);
        // Each refused nick is refused with its message box, before anything
        // is looked up or sent.
        QTRY_COMPARE(boxes.size(), refusedNicks.size());
        for (int i = 0; i < refusedNicks.size(); ++i) {
            QCOMPARE(boxes[i].caption, QStringLiteral("Error!"));
            QCOMPARE(boxes[i].text, QStringLiteral("กรุณาตรวจสอบ nick ที่ใช้เนื่องจากไม่สามารถใช้ชื่อนี้ได้"));
            // The i-th refused nick's window sits at before + i, because the windows were appended
            // in loop order.
            TForm* refused = h_.serverWindows().at(before + i);
            QVERIFY2(ZentrelIrc::raw(refused).isEmpty(), qPrintable(ZentrelIrc::raw(refused)));
            QVERIFY(refused->findChild<QAbstractButton*>(QStringLiteral("B_Connect"))->isEnabled());
        }
        TForm* tried = h_.serverWindows().at(before + refusedNicks.size());
        // The other takes the nick and connects at once.
        QCOMPARE(tried->findChild<QLineEdit*>(QStringLiteral("edtNick"))->text(),
                 QStringLiteral("somchai"));
        // The connection is refused because nothing listens on the probe's old port. Up to ten
        // seconds are allowed for that.
        QTRY_VERIFY_WITH_TIMEOUT(ZentrelIrc::status(tried).contains("Connection refused!"), 10000);
        QVERIFY(ZentrelIrc::status(tried).contains(QStringLiteral("Looking up..127.0.0.1")));
        // Only this slot's windows are closed; the earlier ones are kept for the slots that
        // follow.
        for (TForm* w : h_.serverWindows().mid(before))
            w->Close();
        QTRY_COMPARE(h_.serverWindows().size(), before);
    }

    // The Connect button with an empty nick box, or one of blanks: the
    // message box, and no connection to the server.
    void anEmptyNickBoxDoesNotConnect()
    {
        // A real listener, so that any connection attempt shows up as a pending connection.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<MessageBoxService::Request> boxes;
        MessageBoxService::ScopedHandler answer([&](const MessageBoxService::Request& r) {
            boxes << r;
            return int(MessageBoxService::IDOK);
        });
        const int before = h_.serverWindows().size();
        ZentrelHarness::type(h_.browser(),
                             QStringLiteral("irc:127.0.0.1:%1").arg(server.serverPort()));
        QTRY_COMPARE(h_.serverWindows().size(), before + 1);
        QPointer<TForm> window = h_.serverWindows().last();
        auto* nick = window->findChild<QLineEdit*>(QStringLiteral("edtNick"));
        QVERIFY(nick);
        int asked = 0;
        // Three empty-looking nicks: an empty string, a single space, and a space, a tab and a
        // space.
        for (const QString& text : {QString(), QStringLiteral(" "), QStringLiteral(" \t ")}) {
            nick->setText(text);
            ZentrelIrc::click(window, "B_Connect");
            ++asked;
            // Each click must add exactly one box, so the count is compared with the number of
            // clicks so far.
            QTRY_COMPARE(boxes.size(), asked);
            QCOMPARE(boxes.last().caption, QStringLiteral("Error!"));
            QCOMPARE(boxes.last().text,
                     QStringLiteral("กรุณาตรวจสอบ nick ที่ใช้เนื่องจากไม่สามารถใช้ชื่อนี้ได้"));
            QVERIFY(window->findChild<QAbstractButton*>(QStringLiteral("B_Connect"))->isEnabled());
        }
        // The half-second wait gives a connection that should not happen time to arrive before the
        // check.
        QTest::qWait(500);
        QVERIFY(!server.hasPendingConnections());
        QVERIFY2(ZentrelIrc::raw(window).isEmpty(), qPrintable(ZentrelIrc::raw(window)));
        // A nick: it connects and registers with it.
        nick->setText(QStringLiteral("somchai"));
        ZentrelIrc::click(window, "B_Connect");
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
        QTcpSocket* peer = server.nextPendingConnection();
        QByteArray heard;
        // Bytes are added to the buffer across reads until the USER line has arrived, since the
        // registration can come in several pieces.
        QTRY_VERIFY_WITH_TIMEOUT((heard += peer->readAll()).contains("USER "), 10000);
        // The nick must be the first line sent, ahead of USER.
        QVERIFY2(heard.startsWith("NICK somchai\r\n"), heard.constData());
        // The successful connect must show no further message box.
        QCOMPARE(boxes.size(), asked);
        window->Close();
        // The QPointer becomes null once the window has been deleted.
        QTRY_VERIFY(!window);
    }

    void thePlusButtonOpensTheServerListInTheDesktopsEditor()
    {
        const QString file = h_.home + QStringLiteral("/data/ircserver.txt");
        // The file is deleted first, so the check below proves the button creates it.
        QFile::remove(file);
        TForm* server = h_.serverWindows().first();
        DesktopCatcher desktop;
        // Addresses with the file scheme go to the catcher's "open" slot instead of the desktop.
        // The handler is removed straight after the click so nothing later is routed to this local
        // object.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        server->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Made when missing, then handed to the desktop.
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(file)});
        // What the user writes there fills the server box's list.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file has a blank middle line, and the expected list has only two entries, so blank
        // lines must not become items.
        f.write("irc.one.test\n\nirc.two.test:7000\n");
        f.close();
        auto* box = server->findChild<QComboBox*>(QStringLiteral("ServerList"));
        const QString text = box->currentText();
        // Opening the popup is the point at which the list is expected to be refilled from the
        // file. The text already in the box must stay as it was.
        box->showPopup();
        box->hidePopup();
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, QStringList({"irc.one.test", "irc.two.test:7000"}));
        QCOMPARE(box->currentText(), text);
        QFile::remove(file);
    }

    void anAboutLinkOpensInABrowserWindow()
    {
        TForm* server = h_.serverWindows().first();
        server->BringToFront();
        auto* pages = server->findChild<QTabWidget*>(QStringLiteral("PC_Page"));
        QVERIFY(pages);
        pages->setCurrentWidget(server->findChild<QWidget*>(QStringLiteral("TabSheet4")));
        auto* about = server->findChild<QTextEdit*>(QStringLiteral("RxRichEdit1"));
        QVERIFY(about);
        QTRY_VERIFY(about->isVisible());
        // Finds the link's text in the About page. The cursor's selection marks where the link
        // lies in the document.
        const QTextCursor link = about->document()->find(QStringLiteral("http://brevant.example/"));
        QVERIFY(!link.isNull());
        QTextCursor at(about->document());
        // Three characters into the link, so the click lands inside the link text rather than on
        // its edge.
        at.setPosition(link.selectionStart() + 3);
        const QPoint point = about->cursorRect(at).center();
        NotingBrowser browser;
        // Navigation requests are redirected to the local NotingBrowser. The handler is cleared
        // again right after the click, because the browser object is destroyed when this slot
        // returns.
        h_.services.BrowserWindow = [&](TF_Main&) -> IBrowserWindow* { return &browser; };
        QTest::mouseClick(about->viewport(), Qt::LeftButton, {}, point);
        h_.services.BrowserWindow = {};
        QCOMPARE(browser.urls, QStringList{QStringLiteral("http://brevant.example/")});
    }

    void doneLeavesNothingBehind()
    {
        // One window closed by the user just before the exit waits for its
        // deferred deletion: Done takes it too.
        TForm* closing = h_.serverWindows().last();
        // Close does not delete the window at once, so its widgets and objects are still present
        // when the checks below run.
        closing->Close();
        QVERIFY(!ZentrelHarness::zentrelWidgets().isEmpty());
        QVERIFY(h_.zentrelObjects().contains(QStringLiteral("Zentrel::TMDIServer")));
        // The user leaves the program: the main window closes and, when its
        // exit dialog is confirmed, runs its exit steps, Done among them.
        OnModal([](QWidget* modal) {
            auto* ok = modal->findChild<QPushButton*>(QStringLiteral("B_OK"));
            QVERIFY(modal->objectName() == QStringLiteral("F_Exit") && ok);
            ok->click();
        });
        // Closing the main window brings up the F_Exit dialog, which the handler confirms with
        // B_OK.
        h_.main->close();
        QVERIFY(h_.main->ShuttingDown);
        QVERIFY(h_.main->ExitStepsFailed.isEmpty());
        QVERIFY2(ZentrelHarness::zentrelWidgets().isEmpty(),
                 qPrintable(QString::number(ZentrelHarness::zentrelWidgets().size())));
        QVERIFY2(h_.zentrelObjects().isEmpty(), qPrintable(h_.zentrelObjects().join(u' ')));
        QCOMPARE(h_.serverWindows().size(), 0);
        for (TForm* f : h_.main->MDIChildren())
            QVERIFY(!ZentrelHarness::isZentrel(f));
        // The host may already be gone; if it is still there, it must have no plug-ins left.
        QVERIFY(!h_.services.PluginHost() || h_.services.PluginHost()->PluginCount() == 0);
        // Unloaded by the host and by the test, the event loop runs on and
        // paints without it.
        ::dlclose(h_.pin);
        // The harness is left with no handle to the library that was just closed.
        h_.pin = nullptr;
        h_.main->update();
        QTest::qWait(200);
        // Pending deferred deletions run now, after the unload, so any that still refers to
        // plug-in code would run at this point.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Produces the test program's main function for this class.
BREVANT_ENGINE_TEST_MAIN(TestPluginLifetime)
#include "plugin_lifetime.moc"
