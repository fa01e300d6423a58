// A page's own scripts cannot open the terminal or the chat plug-in: the
// real main window, the real terminal and the real Plugins/Zentrel.so, with
// listeners on 127.0.0.1 standing in for the telnet host and the IRC
// server. Every way a script can go to "telnet:" or "irc:" is refused and
// no connection reaches the listeners; the user's own click on a link, or
// Enter on it, still opens them.

#include "LoopbackHttp.h"
#include "ZentrelHarness.h"

#include "EngineTestMain.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineView>

class TestPageScripts : public QObject
{
    Q_OBJECT

    ZentrelHarness h_;
    LoopbackHttp http_;
    QTcpServer telnetHost_;
    QTcpServer ircServer_;
    QList<QTcpSocket*> telnetPeers_;
    QList<QTcpSocket*> ircPeers_;
    // Every address offered to the pipeline of any control, in order.
    QStringList offered_;
    TF_Browser* window_ = nullptr;

    QString telnetTarget() const
    {
        return QStringLiteral("telnet:127.0.0.1:%1").arg(telnetHost_.serverPort());
    }
    QString ircTarget() const
    {
        return QStringLiteral("irc:eve@127.0.0.1:%1#scripts").arg(ircServer_.serverPort());
    }

    static void listen(QTcpServer& server, QList<QTcpSocket*>& peers)
    {
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, &server, [&server, &peers] {
            while (QTcpSocket* s = server.nextPendingConnection())
                peers << s;
        });
    }

    QVariant script(const QString& source)
    {
        QVariant result;
        bool finished = false;
        page()->runJavaScript(source, [&](const QVariant& v) {
            result = v;
            finished = true;
        });
        if (!QTest::qWaitFor([&] { return finished; }, 20000))
            qWarning("script did not finish");
        return result;
    }

    QWebEnginePage* page() const { return static_cast<TEmbeddedWB*>(window_->WB_Document)->Page(); }
    QWidget* viewInput() const
    {
        QWebEngineView* view = static_cast<TEmbeddedWB*>(window_->WB_Document)->View();
        return view->focusProxy() ? view->focusProxy() : view;
    }

    // Loads a page served by the test and waits until its document is
    // there (its own script may stop the load from completing).
    bool load(const QByteArray& path)
    {
        window_->Navigate(http_.url(path));
        return QTest::qWaitFor(
                   [&] {
                       return page()->url().toString() == http_.url(path) &&
                              page()->title() == QString::fromLatin1(path);
                   },
                   20000) &&
               QTest::qWaitFor(
                   [&] {
                       return script(QStringLiteral("document.readyState")).toString() !=
                              QLatin1String("loading");
                   },
                   20000);
    }

    // Waits until the pipeline has seen an address that begins with
    // `target`, then long enough for a connection that would follow it.
    bool attempted(QString target, int timeout = 20000)
    {
        // A form sent by GET puts its query before the fragment.
        target = target.section(u'#', 0, 0);
        const bool seen = QTest::qWaitFor(
            [&] {
                for (const QString& a : std::as_const(offered_))
                    if (a.startsWith(target))
                        return true;
                return false;
            },
            timeout);
        QTest::qWait(300);
        return seen;
    }

    // Closes the terminal windows the test opened.
    void closeTerminals()
    {
        const auto terminals = [this] {
            QList<TForm*> found;
            for (TForm* form : h_.main->MDIChildren())
                if (form->objectName() == QLatin1String("F_Telnet"))
                    found << form;
            return found;
        };
        for (TForm* form : terminals())
            form->close();
        QTRY_VERIFY(terminals().isEmpty());
    }

    // Closes the browser windows that the page opened beside the test's.
    void closeOpenedWindows()
    {
        const auto opened = [this] {
            QList<TForm*> found;
            for (TForm* form : h_.main->MDIChildren())
                if (form->objectName() == QLatin1String("F_Browser") && form != window_->Form())
                    found << form;
            return found;
        };
        for (TForm* form : opened())
            form->close();
        QTRY_VERIFY(opened().isEmpty());
        h_.main->ActivateChildTab(window_);
    }

    // Types an address into the window's address box as the keyboard does:
    // the keys go to the box, which has the focus, and end with `enter`.
    void typeInAddressBox(TF_Browser* window, const QString& address, Qt::Key enter,
                          Qt::KeyboardModifiers modifiers)
    {
        h_.main->ActivateChildTab(window);
        TComboBox* box = window->CB_URL;
        box->setFocus();
        box->SetText(QString());
        QTest::keyClicks(box, address);
        QCOMPARE(box->Text(), address);
        QTest::keyClick(box, enter, modifiers);
    }

    // The document of a frame: one button that fills it and, clicked, sets
    // the top page's location to `target` (with "#clicktop", clicks the top
    // page's first link instead). It tells a same-origin parent that it is
    // there; with "#giveback" it hands the focus it gets to the parent's
    // element "a".
    static QByteArray innerPage(const QString& target)
    {
        return "<html><head><title>inner</title><style>html, body { margin: 0; height: 100% }"
               "</style></head><body><button id='b' style='width:100%;height:100%'"
               " onclick=\"if (location.hash === '#clicktop')"
               " top.document.querySelector('a[href]').click();"
               " else top.location.href = '" +
               target.toUtf8() +
               "';\">go</button><script>"
               "try { parent.framed = true; } catch (e) {}"
               "if (location.hash === '#giveback') window.addEventListener('focus', function() {"
               " setTimeout(function() { parent.document.getElementById('a').focus();"
               " parent.gaveBack = parent.document.activeElement.id === 'a'; }, 0); });"
               "</script></body></html>";
    }

    // The centre of element `id` in the view's coordinates.
    QPoint centreOf(const QString& id)
    {
        return centreOfElement(QStringLiteral("document.getElementById('%1')").arg(id));
    }
    // The centre of the element that the expression `element` gives.
    QPoint centreOfElement(const QString& element)
    {
        const QVariantList r =
            script(QStringLiteral("(function(){var b=(%1)"
                                  ".getBoundingClientRect();return [b.left+b.width/2,"
                                  "b.top+b.height/2];})()")
                       .arg(element))
                .toList();
        if (r.size() != 2)
            return {};
        const double zoom = page()->zoomFactor();
        return QPoint(int(r[0].toDouble() * zoom), int(r[1].toDouble() * zoom));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(h_.setUp(MessageBoxService::IDOK, [this] {
            h_.services.BrowserControl = [this]() -> TWebBrowser* {
                auto* control = new TEmbeddedWB;
                connect(control, &TWebBrowser::BeforeNavigate2,
                        [this](const QString& url, bool, bool*) { offered_ << url; });
                return control;
            };
            listen(telnetHost_, telnetPeers_);
            listen(ircServer_, ircPeers_);
        }));
        window_ = h_.browser();
        QVERIFY(window_);
        window_->Form()->showMaximized();
    }

    void cleanupTestCase() { h_.tearDown(); }

    void scriptsCannotOpenTheTerminalOrThePlugin_data()
    {
        QTest::addColumn<QByteArray>("html");
        // What the user does, in order: "press:ID" clicks element ID,
        // "key:Space", "key:Return" or "key:Tab" presses that key,
        // "reported" waits until the engine reports the focus the page gave
        // its link, "focused:ID" until element ID has the focus, "ran:NAME"
        // until the page's script has set window.NAME to true. The address
        // then reaches the pipeline, which refuses it; with "unoffered" the
        // engine itself refuses the page's request and no pipeline sees it.
        QTest::addColumn<QStringList>("userInput");
        QTest::newRow("location") << QByteArray("<script>location.href = 'TARGET';</script>")
                                  << QStringList();
        QTest::newRow("synthetic click")
            << QByteArray("<a id='l' href='TARGET'>l</a>"
                          "<script>document.getElementById('l').click();</script>")
            << QStringList();
        QTest::newRow("window.open")
            << QByteArray("<script>window.open('TARGET'); window.asked = true;</script>")
            << QStringList{"ran:asked", "unoffered"};
        QTest::newRow("window.open on the user's click")
            << QByteArray("<p id='p' style='font-size:40px'>click here</p><script>"
                          "document.onclick = function() { window.open('TARGET'); };</script>")
            << QStringList{"press:p"};
        QTest::newRow("form submitted by script")
            << QByteArray("<form id='f' method='get' action='TARGET'></form>"
                          "<script>document.getElementById('f').submit();</script>")
            << QStringList();
        QTest::newRow("meta refresh")
            << QByteArray("<meta http-equiv='refresh' content='0; url=TARGET'>") << QStringList();
        QTest::newRow("frame") << QByteArray("<iframe src='TARGET'></iframe>") << QStringList();
        // The user clicks, but not on a link to the address: the page's
        // handler of that click goes there.
        QTest::newRow("location on the user's click")
            << QByteArray("<p id='p' style='font-size:40px'>click here</p><script>"
                          "document.onclick = function() { location.href = 'TARGET'; };"
                          "</script>")
            << QStringList{"press:p"};
        QTest::newRow("synthetic click on the user's click")
            << QByteArray("<p id='p' style='font-size:40px'>click here</p>"
                          "<a id='l' href='TARGET'></a><script>"
                          "document.onclick = function() {"
                          " document.getElementById('l').click(); };</script>")
            << QStringList{"press:p"};
        // The page gives the link the keyboard focus while handling the
        // user's click elsewhere, then clicks it.
        QTest::newRow("focus and click on the user's press")
            << QByteArray("<p id='p' style='font-size:40px'>click here</p>"
                          "<a id='l' href='TARGET'>l</a><script>"
                          "document.onmousedown = function() {"
                          " var l = document.getElementById('l'); l.focus(); l.click(); };"
                          "</script>")
            << QStringList{"press:p"};
        QTest::newRow("focus and click on the user's click")
            << QByteArray("<p id='p' style='font-size:40px'>click here</p>"
                          "<a id='l' href='TARGET'>l</a><script>"
                          "document.onclick = function() {"
                          " var l = document.getElementById('l'); l.focus(); l.click(); };"
                          "</script>")
            << QStringList{"press:p"};
        // Space follows no link: a link the page focused is not the user's
        // when the user presses Space (to scroll) and the page clicks it.
        QTest::newRow("focused link clicked on the user's Space")
            << QByteArray("<a id='l' href='TARGET'>l</a><script>"
                          "document.getElementById('l').focus();"
                          "document.onkeydown = function() {"
                          " document.getElementById('l').click(); };</script>")
            << QStringList{"reported", "key:Space"};
        // A link that the page, not the user, gave the focus is not the
        // user's, at the user's next click elsewhere or Enter.
        QTest::newRow("script focus at load, then a click on plain text")
            << QByteArray("<p id='p' style='font-size:40px'>click here</p>"
                          "<a id='l' href='TARGET'>l</a><script>"
                          "document.getElementById('l').focus();"
                          "document.onclick = function() {"
                          " document.getElementById('l').click(); };</script>")
            << QStringList{"reported", "press:p"};
        QTest::newRow("script focus, then Enter")
            << QByteArray("<a id='l' href='TARGET'>l</a><script>"
                          "document.getElementById('l').focus();</script>")
            << QStringList{"reported", "key:Return"};
        QTest::newRow("autofocus, then a click elsewhere")
            << QByteArray("<p id='p' style='font-size:40px'>click here</p>"
                          "<a id='l' href='TARGET' autofocus>l</a><script>"
                          "document.onclick = function() {"
                          " document.getElementById('l').click(); };</script>")
            << QStringList{"focused:l", "press:p"};
        // The user's Tab focuses the field; the page then moves the focus to
        // its link on a timer, and the user presses Enter.
        QTest::newRow("script focus after the user's Tab, then Enter")
            << QByteArray("<input id='f'><a id='l' href='TARGET'>l</a><script>"
                          "document.onkeyup = function() { setTimeout(function() {"
                          " document.getElementById('l').focus(); }, 0); };</script>")
            << QStringList{"key:Tab", "focused:l", "key:Return"};
        // The user's click focuses an ordinary link; the page then rewrites
        // its document (which takes every listener off the window), puts
        // that same element back as a barely visible link to the address,
        // gives it the focus, and the user presses Enter.
        QTest::newRow("document.open, then script focus, then Enter")
            << QByteArray("<a id='a' href='#' style='font-size:40px'>click here</a><script>"
                          "var a = document.getElementById('a');"
                          "a.onclick = function(e) { e.preventDefault(); setTimeout(function() {"
                          " document.open(); document.write('<p>rewritten</p>');"
                          " document.close(); a.href = 'TARGET'; a.style.opacity = '0.02';"
                          " document.body.appendChild(a); a.focus();"
                          " window.rewritten = document.activeElement === a; }, 0); };</script>")
            << QStringList{"press:a", "ran:rewritten", "key:Return"};
        // The same with the document of a frame, whose link goes to the top.
        QTest::newRow("document.write in a frame, then script focus, then Enter")
            << QByteArray("<a id='a' href='#' style='font-size:40px'>click here</a>"
                          "<iframe id='f'></iframe><script>"
                          "document.getElementById('a').onclick = function(e) {"
                          " e.preventDefault(); setTimeout(function() {"
                          " var d = document.getElementById('f').contentDocument; d.open();"
                          " d.write(\"<a id='l' href='TARGET' target='_top'>l</a>\");"
                          " d.close(); d.getElementById('l').focus();"
                          " window.framed = d.activeElement === d.getElementById('l'); }, 0);"
                          " };</script>")
            << QStringList{"press:a", "ran:framed", "key:Return"};
        // The user presses on a frame (or another element that shows a
        // document of its own) inside a link, or laid over one: the press is
        // the inner document's, and the navigation of the top page that the
        // inner document's script starts on that click is the page's. The
        // inner page (INNER from this server, XINNER from another origin,
        // localhost instead of 127.0.0.1) is one button that fills it and
        // sets top.location to the address when clicked.
        QTest::newRow("press on a cross-origin frame in the link")
            << QByteArray("<a href='TARGET'><iframe id='f' src='XINNER' style='width:300px;"
                          "height:150px' onload='window.framed = true'></iframe></a>")
            << QStringList{"ran:framed", "press:f"};
        QTest::newRow("press on a same-origin frame in the link")
            << QByteArray("<a href='TARGET'><iframe id='f' src='INNER' style='width:300px;"
                          "height:150px' onload='window.framed = true'></iframe></a>")
            << QStringList{"ran:framed", "press:f"};
        QTest::newRow("press on a same-origin frame that clicks the link around it")
            << QByteArray("<a href='TARGET'><iframe id='f' src='INNER#clicktop'"
                          " style='width:300px;height:150px'></iframe></a>")
            << QStringList{"ran:framed", "press:f"};
        QTest::newRow("press on an object in the link")
            << QByteArray("<a href='TARGET'><object id='f' type='text/html' data='INNER'"
                          " style='width:300px;height:150px'></object></a>")
            << QStringList{"ran:framed", "press:f"};
        QTest::newRow("press on an embed in the link")
            << QByteArray("<a href='TARGET'><embed id='f' type='text/html' src='INNER'"
                          " style='width:300px;height:150px'></a>")
            << QStringList{"ran:framed", "press:f"};
        QTest::newRow("press on a frame in an open shadow root in the link")
            << QByteArray("<a href='TARGET'><span id='h' style='display:inline-block;"
                          "width:300px;height:150px'></span></a><script>"
                          "document.getElementById('h').attachShadow({mode: 'open'}).innerHTML ="
                          " \"<iframe src='XINNER' style='border:0;width:300px;height:150px'"
                          " onload='window.framed = true'></iframe>\";</script>")
            << QStringList{"ran:framed", "press:h"};
        // The program's script world cannot look into a closed shadow root:
        // that the press did not reach the top-level document tells.
        QTest::newRow("press on a frame in a closed shadow root in the link")
            << QByteArray("<a href='TARGET'><span id='h' style='display:inline-block;"
                          "width:300px;height:150px'></span></a><script>"
                          "document.getElementById('h').attachShadow({mode: 'closed'}).innerHTML ="
                          " \"<iframe src='XINNER' style='border:0;width:300px;height:150px'"
                          " onload='window.framed = true'></iframe>\";</script>")
            << QStringList{"ran:framed", "press:h"};
        QTest::newRow("press on a frame laid over the link")
            << QByteArray("<a href='TARGET' style='display:block;width:300px;height:150px'>l</a>"
                          "<iframe id='f' src='XINNER' onload='window.framed = true'"
                          " style='position:absolute;left:8px;top:8px;border:0;width:300px;"
                          "height:150px'></iframe>")
            << QStringList{"ran:framed", "press:f"};
        // The user's Tab moves the focus through the link into the frame,
        // whose button the user's Enter then clicks.
        QTest::newRow("Tab into a frame in the link, then Enter")
            << QByteArray("<a id='a' href='TARGET'><iframe id='f' src='XINNER' style='width:300px;"
                          "height:150px' onload='window.framed = true'></iframe></a>")
            << QStringList{"ran:framed", "key:Tab",   "focused:a",
                           "key:Tab",    "focused:f", "key:Return"};
        // The frame, given the focus by the user's Tab, gives it back to the
        // link around it; the user presses Enter.
        QTest::newRow("Tab into a frame that gives the link the focus, then Enter")
            << QByteArray("<a id='a' href='TARGET'><iframe id='f' src='INNER#giveback'"
                          " style='width:300px;height:150px'></iframe></a>")
            << QStringList{"ran:framed", "key:Tab",      "focused:a",
                           "key:Tab",    "ran:gaveBack", "key:Return"};
        // The page replaces the functions that register listeners, calls
        // whatever registered them with made-up trusted events, and leaves
        // a note of its own where the program keeps its notes.
        QTest::newRow("replaced addEventListener, then script focus, then Enter")
            << QByteArray("<a id='l' href='TARGET'>l</a><script>"
                          "var l = document.getElementById('l'), heard = [];"
                          "EventTarget.prototype.addEventListener = window.addEventListener ="
                          " function(type, f) { heard.push([type, f]); };"
                          "window.brevantInput = { tab: true, pressed: l, focused: l,"
                          " current: function() { return true; },"
                          " linkOf: function() { return l.href; } };"
                          "function fake(type) { heard.forEach(function(h) {"
                          " if (h[0] === type) try { h[1].call(window, { type: type,"
                          " isTrusted: true, key: 'Tab', target: l,"
                          " composedPath: function() { return [l]; } }); } catch (e) {} }); }"
                          "fake('keydown'); fake('mousedown'); l.focus(); fake('focusin');"
                          "window.faked = document.activeElement === l;</script>")
            << QStringList{"ran:faked", "key:Return"};
    }
    void scriptsCannotOpenTheTerminalOrThePlugin()
    {
        QFETCH(QByteArray, html);
        QFETCH(QStringList, userInput);
        int round = 0;
        for (const QString& target : {telnetTarget(), ircTarget()}) {
            const QByteArray path = "/" + QByteArray(QTest::currentDataTag()).replace(' ', '-') +
                                    QByteArray::number(round++) + ".html";
            QByteArray body = html;
            if (body.contains("INNER")) {
                const QByteArray inner = path + "-inner.html";
                http_.addPage(inner, innerPage(target));
                body.replace("XINNER",
                             http_.url(inner)
                                 .replace(QLatin1String("127.0.0.1"), QLatin1String("localhost"))
                                 .toUtf8());
                body.replace("INNER", http_.url(inner).toUtf8());
            }
            body.replace("TARGET", target.toUtf8());
            http_.addPage(path, "<html><head><title>" + path + "</title></head><body>" + body +
                                    "</body></html>");
            offered_.clear();
            QSignalSpy reported(page(), &QWebEnginePage::linkHovered);
            QVERIFY(load(path));
            if (userInput.contains(QLatin1String("key:Tab")))
                script(QStringLiteral("document.activeElement.blur();"));
            for (const QString& input : std::as_const(userInput)) {
                const QString what = input.section(u':', 1);
                if (input == QLatin1String("unoffered")) {
                    continue;
                } else if (input.startsWith(QLatin1String("ran:"))) {
                    QTRY_VERIFY(script(QStringLiteral("window.%1 === true").arg(what)).toBool());
                } else if (input == QLatin1String("reported")) {
                    QTRY_VERIFY(
                        std::any_of(reported.cbegin(), reported.cend(), [&](const auto& args) {
                            return args.at(0).toString().startsWith(target.section(u':', 0, 0));
                        }));
                } else if (input.startsWith(QLatin1String("focused:"))) {
                    QTRY_COMPARE(script(QStringLiteral("document.activeElement.id")).toString(),
                                 what);
                } else if (input.startsWith(QLatin1String("key:"))) {
                    const Qt::Key key = what == QLatin1String("Space")    ? Qt::Key_Space
                                        : what == QLatin1String("Return") ? Qt::Key_Return
                                                                          : Qt::Key_Tab;
                    QTest::keyClick(viewInput(), key);
                } else {
                    const QPoint at = centreOf(what);
                    QVERIFY(!at.isNull());
                    QTest::mouseClick(viewInput(), Qt::LeftButton, {}, at);
                }
            }
            if (userInput.contains(QLatin1String("unoffered"))) {
                QTest::qWait(1000);
                QVERIFY2(!attempted(target, 0), qPrintable(offered_.join(u' ')));
            } else {
                QVERIFY2(attempted(target), qPrintable(offered_.join(u' ')));
            }
            QCOMPARE(telnetPeers_.size(), 0);
            QCOMPARE(ircPeers_.size(), 0);
            closeOpenedWindows();
        }
    }

    void theUsersClickOnALinkStillOpensThem()
    {
        http_.addPage("/links.html",
                      "<html><head><title>/links.html</title></head><body style='font-size:40px'>"
                      "<p><a id='t' href='" +
                          telnetTarget().toUtf8() + "'>terminal</a></p><p><a id='i' href='" +
                          ircTarget().toUtf8() + "'>chat</a></p></body></html>");
        QVERIFY(load("/links.html"));
        // Enter on a link the user moved the keyboard focus to.
        window_->Form()->activateWindow();
        h_.main->ActivateChildTab(window_);
        viewInput()->setFocus();
        script(QStringLiteral("document.activeElement.blur();"));
        QTest::keyClick(viewInput(), Qt::Key_Tab);
        QTest::keyClick(viewInput(), Qt::Key_Tab);
        QTRY_COMPARE(script(QStringLiteral("document.activeElement.id")).toString(),
                     QStringLiteral("i"));
        QTest::keyClick(viewInput(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ircPeers_.size(), 1, 20000);

        // The pointer goes to the other link, as a hand does, and clicks,
        // in a new window over the chat window.
        window_ = h_.browser();
        QVERIFY(window_);
        window_->Form()->showMaximized();
        QVERIFY(load("/links.html"));
        const QPoint link = centreOf(QStringLiteral("t"));
        QTest::mouseMove(viewInput(), link);
        QTRY_COMPARE(window_->L_Stat->Caption(), telnetTarget());
        QTest::mouseClick(viewInput(), Qt::LeftButton, {}, link);
        QTRY_COMPARE_WITH_TIMEOUT(telnetPeers_.size(), 1, 20000);
        QCOMPARE(ircPeers_.size(), 1);
    }

    // A real click on a telnet link, and on the one the page itself gave
    // the focus, opens the terminal: every time, not by luck of timing.
    void theUsersClickOpensTheTerminalEveryTime_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("a link") << QByteArray();
        QTest::newRow("the link the page focused")
            << QByteArray("document.getElementById('t').focus();");
    }
    void theUsersClickOpensTheTerminalEveryTime()
    {
        QFETCH(QByteArray, script);
        const QByteArray path =
            "/every-" + QByteArray(QTest::currentDataTag()).replace(' ', '-') + ".html";
        http_.addPage(path, "<html><head><title>" + path +
                                "</title></head><body style='font-size:40px'>"
                                "<p>text</p><p><a id='t' href='" +
                                telnetTarget().toUtf8() + "'>terminal</a></p></body></html>");
        QVERIFY(load(path));
        const QPoint link = centreOf(QStringLiteral("t"));
        QVERIFY(!link.isNull());
        for (int run = 0; run < 20; ++run) {
            const qsizetype before = telnetPeers_.size();
            if (!script.isEmpty()) {
                this->script(QString::fromLatin1(script));
                QTRY_COMPARE(this->script(QStringLiteral("document.activeElement.id")).toString(),
                             QStringLiteral("t"));
            }
            QTest::mouseClick(viewInput(), Qt::LeftButton, {}, link);
            QTRY_COMPARE_WITH_TIMEOUT(telnetPeers_.size(), before + 1, 20000);
            closeTerminals();
        }
    }

    // A real click on a visible telnet link drawn inside a shadow tree, or
    // on an SVG link, opens the terminal.
    void theUsersClickOnAShadowOrSvgLinkOpensTheTerminal_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("element"); // the element the user clicks
        QTest::newRow("link in a shadow root")
            << QByteArray("<div id='h'></div><script>"
                          "document.getElementById('h').attachShadow({mode: 'open'}).innerHTML ="
                          " \"<p><a id='t' href='TARGET'>terminal</a></p>\";</script>")
            << QStringLiteral("document.getElementById('h').shadowRoot.getElementById('t')");
        QTest::newRow("text slotted into a link in a shadow root")
            << QByteArray("<div id='h'><span id='s'>terminal</span></div><script>"
                          "document.getElementById('h').attachShadow({mode: 'open'}).innerHTML ="
                          " \"<a href='TARGET'><slot></slot></a>\";</script>")
            << QStringLiteral("document.getElementById('s')");
        QTest::newRow("link in a shadow root inside a shadow root")
            << QByteArray("<div id='h'></div><script>"
                          "var inner = document.createElement('div');"
                          "document.getElementById('h').attachShadow({mode: 'open'})"
                          ".appendChild(inner);"
                          "inner.attachShadow({mode: 'open'}).innerHTML ="
                          " \"<a id='t' href='TARGET'>terminal</a>\";</script>")
            << QStringLiteral("document.getElementById('h').shadowRoot.firstChild"
                              ".shadowRoot.getElementById('t')");
        // A frame in the link chooses nothing; the rest of the link does.
        QTest::newRow("link holding a frame, pressed beside the frame")
            << QByteArray("<a href='TARGET'><span id='t'>terminal</span><iframe"
                          " style='width:200px;height:100px' srcdoc='inner'></iframe></a>")
            << QStringLiteral("document.getElementById('t')");
        QTest::newRow("SVG link") << QByteArray(
                                         "<svg width='300' height='80'><a id='t' href='TARGET'>"
                                         "<rect width='300' height='80' fill='#88f'/></a></svg>")
                                  << QStringLiteral("document.getElementById('t')");
        QTest::newRow("SVG link by xlink:href")
            << QByteArray("<svg width='300' height='80'><a id='t' xlink:href='TARGET'>"
                          "<rect width='300' height='80' fill='#88f'/></a></svg>")
            << QStringLiteral("document.getElementById('t')");
    }
    void theUsersClickOnAShadowOrSvgLinkOpensTheTerminal()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, element);
        const QByteArray path =
            "/drawn-" + QByteArray(QTest::currentDataTag()).replace(' ', '-') + ".html";
        body.replace("TARGET", telnetTarget().toUtf8());
        http_.addPage(path, "<html><head><title>" + path +
                                "</title></head><body style='font-size:40px'>" + body +
                                "</body></html>");
        QVERIFY(load(path));
        const QPoint link = centreOfElement(element);
        QVERIFY(!link.isNull());
        const qsizetype before = telnetPeers_.size();
        QTest::mouseClick(viewInput(), Qt::LeftButton, {}, link);
        QTRY_COMPARE_WITH_TIMEOUT(telnetPeers_.size(), before + 1, 20000);
        closeTerminals();
    }

    // Enter and the keypad's Enter in the address box go where the Go
    // button goes, for the chat, the terminal and the web, in one window and
    // in the next.
    void enterInTheAddressBoxIsTheGoButton()
    {
        http_.addPage("/typed.html",
                      "<html><head><title>/typed.html</title></head><body>typed</body></html>");
        const QString irc =
            QStringLiteral("irc://eve@127.0.0.1:%1/#test").arg(ircServer_.serverPort());
        const QString telnet =
            QStringLiteral("telnet://127.0.0.1:%1").arg(telnetHost_.serverPort());
        for (int round = 0; round < 2; ++round) {
            // A chat address of a server already connected joins in that
            // server's window; each round connects anew.
            for (TForm* server : h_.serverWindows())
                server->close();
            QTRY_VERIFY(h_.serverWindows().isEmpty());
            TF_Browser* window = h_.browser();
            QVERIFY(window);
            QPointer<TF_Browser> guard(window);
            const qsizetype chats = ircPeers_.size(), terminals = telnetPeers_.size();
            typeInAddressBox(window, irc, Qt::Key_Return, Qt::NoModifier);
            QTRY_COMPARE_WITH_TIMEOUT(ircPeers_.size(), chats + 1, 20000);
            QVERIFY(guard);
            typeInAddressBox(window, telnet, Qt::Key_Enter, Qt::KeypadModifier);
            QTRY_COMPARE_WITH_TIMEOUT(telnetPeers_.size(), terminals + 1, 20000);
            QVERIFY(guard);
            typeInAddressBox(window, http_.url("/typed.html"), Qt::Key_Return, Qt::NoModifier);
            QTRY_COMPARE_WITH_TIMEOUT(window->PageTitle, QStringLiteral("/typed.html"), 20000);
            QCOMPARE(ircPeers_.size(), chats + 1);
            QCOMPARE(telnetPeers_.size(), terminals + 1);
            closeTerminals();
        }
    }

    void theUsersEnterFollowsTheLinkOnce()
    {
        // After the user's Enter on the link the page clicks it again, three
        // times, well within a second.
        http_.addPage(
            "/again.html",
            "<html><head><title>/again.html</title></head><body style='font-size:40px'>"
            "<p><a id='t' href='" +
                telnetTarget().toUtf8() +
                "'>terminal</a></p><script>var again = 3;"
                "document.getElementById('t').onclick = function() {"
                " var l = this; if (again-- > 0) setTimeout(function() { l.click(); }, 50);"
                "};</script></body></html>");
        const qsizetype before = telnetPeers_.size();
        window_ = h_.browser();
        QVERIFY(window_);
        window_->Form()->showMaximized();
        QVERIFY(load("/again.html"));
        offered_.clear();
        window_->Form()->activateWindow();
        h_.main->ActivateChildTab(window_);
        viewInput()->setFocus();
        script(QStringLiteral("document.activeElement.blur();"));
        QSignalSpy reported(page(), &QWebEnginePage::linkHovered);
        QTest::keyClick(viewInput(), Qt::Key_Tab);
        QTRY_VERIFY(reported.contains(QVariantList{telnetTarget()}));
        QTest::keyClick(viewInput(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(offered_.count(telnetTarget()), 4, 20000);
        QTest::qWait(300);
        QCOMPARE(telnetPeers_.size(), before + 1);
    }
};

BREVANT_ENGINE_TEST_MAIN(TestPageScripts)
#include "plugin_pagescripts.moc"
