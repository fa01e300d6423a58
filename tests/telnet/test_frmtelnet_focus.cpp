// Two telnet windows in the main window under a real X server (Xvfb,
// started by the test), each connected to the real telnet server (inetutils
// telnetd behind socat, running a shell): whichever way a window becomes
// the active one (its opening, a click on its tab, the window menu, the
// keyboard's window switching), what the user types next (real key presses
// through the X server) reaches that window's host.
#include "PeerProcess.h"
#include "ScreenText.h"
#include "XServer.h"

#include "platform/Registry.h"
#include "shell/data/BrowserSettings.h"
#include "shell/main/FrmMain.h"
#include "shell/main/MainServices.h"
#include "telnet/FrmTelnet.h"
#include "toolkit/Controls.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

XServer& xserver()
{
    static XServer x;
    return x;
}

QString screenOf(TF_Telnet* w)
{
    return w ? screenText(w->Telnet->Screen()) : QStringLiteral("<closed>");
}

} // namespace

class TestFrmTelnetFocus : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    PeerProcess peer_;
    quint16 port_ = 0;
    TMainServices services_;
    std::unique_ptr<TF_Main> main_;
    QPointer<TF_Telnet> first_, second_;
    int sum_ = 40;

    // Opens a window on the telnet server and waits for the shell's prompt.
    TF_Telnet* open()
    {
        main_->OpenTelnetURL(QStringLiteral("telnet:127.0.0.1:%1").arg(port_));
        TF_Telnet* w = F_Telnet;
        if (!w || !QTest::qWaitFor([&] { return screenOf(w).contains(QLatin1String("$")); }, 15000))
            qWarning("no prompt: %s", qPrintable(screenOf(w)));
        return w;
    }

    // Types a command whose output the typed text does not hold, and
    // checks that the host ran it in `in` and not in `other`.
    bool typeReaches(TF_Telnet* in, TF_Telnet* other)
    {
        const int a = ++sum_;
        const QString answer = QStringLiteral("ran%1here").arg(a + 1000);
        if (!xserver().typeLine(QStringLiteral("echo ran$((%1+1000))here").arg(a))) {
            qWarning("%s", qPrintable(xserver().errorString()));
            return false;
        }
        if (!QTest::qWaitFor([&] { return screenOf(in).contains(answer); }, 5000)) {
            qWarning("%s not in the active window; it shows:\n%s\nthe other one:\n%s",
                     qPrintable(answer), qPrintable(screenOf(in)), qPrintable(screenOf(other)));
            return false;
        }
        return !screenOf(other).contains(answer);
    }

    bool waitActive(TF_Telnet* w)
    {
        return QTest::qWaitFor([&] { return main_->ActiveChild() == w && w->IsActiveForm(); },
                               5000);
    }

    static void setSetting(const QString& name, const QString& value)
    {
        TRegistry reg;
        if (OpenSettingsKey(reg))
            reg.WriteString(name, value);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QApplication::setQuitOnLastWindowClosed(false);
        const QString socat = PeerProcess::findProgram(QStringLiteral("socat"));
        const QString telnetd = PeerProcess::findProgram(QStringLiteral("telnetd"));
        QVERIFY2(!socat.isEmpty(), "socat is not installed");
        QVERIFY2(!telnetd.isEmpty(),
                 "telnetd (inetutils-telnetd) is not unpacked (scripts/install-deps.sh test)");
        const QString script =
            peer_.writeFile(QStringLiteral("session.sh"), "#!/bin/sh\nPS1='$ ' exec /bin/sh -i\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        port_ = PeerProcess::freePort();
        const QStringList args{
            QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port_),
            QStringLiteral("EXEC:'%1 -h -E %2',nofork").arg(telnetd, script)};
        QVERIFY2(peer_.start(socat, args, port_), qPrintable(peer_.errorString()));

        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("home"))));
        qputenv("BREVANT_HOME", dir_.filePath(QStringLiteral("home")).toUtf8());
        qputenv("BREVANT_REGISTRY", dir_.filePath(QStringLiteral("registry.reg")).toUtf8());
        setSetting(QStringLiteral("UseSpash"), QStringLiteral("0"));
        setSetting(QStringLiteral("StartMode"), QStringLiteral("0"));
        main_ = std::make_unique<TF_Main>(services_);
        main_->show();
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    }

    void cleanupTestCase()
    {
        for (TF_Telnet* w : {first_.data(), second_.data()})
            if (w)
                w->Close();
        QTRY_VERIFY(!first_ && !second_);
        if (main_) {
            main_->ShuttingDown = true;
            main_.reset();
        }
    }

    // A window takes the keyboard as it opens, the first and the second.
    void anOpenedWindowTakesTheKeyboard()
    {
        first_ = open();
        QVERIFY(first_);
        QVERIFY(waitActive(first_));
        QVERIFY(typeReaches(first_, nullptr));
        second_ = open();
        QVERIFY(second_ && second_ != first_);
        QVERIFY(waitActive(second_));
        QVERIFY(typeReaches(second_, first_));
    }

    void aClickOnTheOthersTabGivesItTheKeyboard()
    {
        QVERIFY(first_ && second_);
        for (TF_Telnet* target : {first_.data(), second_.data(), first_.data()}) {
            TF_Telnet* other = target == first_ ? second_ : first_;
            const int index = main_->IndexOfChild(target);
            QVERIFY(index >= 0);
            const QRect tab = main_->TC_Pages->tabRect(index);
            QVERIFY2(xserver().click(main_->TC_Pages->mapToGlobal(tab.center())),
                     qPrintable(xserver().errorString()));
            QVERIFY(waitActive(target));
            QVERIFY(typeReaches(target, other));
        }
    }

    void theWindowMenuGivesItTheKeyboard()
    {
        QVERIFY(first_ && second_);
        for (TF_Telnet* target : {second_.data(), first_.data()}) {
            TF_Telnet* other = target == first_ ? second_ : first_;
            // The menu bar's window menu, then the window's item in it.
            QMenuBar* bar = main_->MainMenu1;
            QAction* windowMenu = main_->M_N_Window;
            QVERIFY2(xserver().click(bar->mapToGlobal(bar->actionGeometry(windowMenu).center())),
                     qPrintable(xserver().errorString()));
            QMenu* menu = main_->M_N_Window->SubMenu();
            QTRY_VERIFY(menu->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            // Both windows have the same caption: the item's number tells.
            const QString number = QStringLiteral("&%1 ").arg(main_->IndexOfChild(target) + 1);
            QAction* item = nullptr;
            for (QAction* a : menu->actions())
                if (!item && a->text().startsWith(number))
                    item = a;
            QVERIFY(item);
            QVERIFY2(xserver().click(menu->mapToGlobal(menu->actionGeometry(item).center())),
                     qPrintable(xserver().errorString()));
            QTRY_VERIFY(!menu->isVisible());
            QVERIFY(waitActive(target));
            QVERIFY(typeReaches(target, other));
        }
    }

    // Ctrl+Tab and Ctrl+Shift+Tab, pressed in a terminal, switch windows
    // (they are not sent to the host).
    void keyboardWindowSwitchingGivesItTheKeyboard()
    {
        QVERIFY(first_ && second_);
        for (const char* keys : {"ctrl+Tab", "ctrl+shift+Tab", "ctrl+Tab"}) {
            TF_Telnet* from = qobject_cast<TF_Telnet*>(main_->ActiveChild());
            QVERIFY(from);
            TF_Telnet* to = from == first_ ? second_ : first_;
            QVERIFY2(xserver().xdotool({QStringLiteral("key"), QLatin1String(keys)}),
                     qPrintable(xserver().errorString()));
            QVERIFY2(waitActive(to), keys);
            QVERIFY2(typeReaches(to, from), keys);
        }
    }
};

int main(int argc, char** argv)
{
    // The X server comes before the application that talks to it.
    if (!xserver().start()) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(xserver().errorString()));
        return 1;
    }
    QApplication app(argc, argv);
    TestFrmTelnetFocus test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_frmtelnet_focus.moc"
