/*
 * Builds a main window on the real TMainServices over a quiet home that holds a_first.so. It
 * checks that the host loaded that one plug-in, that the Plugins menu shows its group, and that
 * the address the plug-in opened got a window. UnloadPlugins must end the plug-in's log with
 * "first:done;" and clear PluginHost.
 */
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "shell/data/BrowserSettings.h"
#include "shell/main/FrmMain.h"
#include "shell/main/MainServices.h"
#include "shell/navigation/U_Plugins.h"
#include "toolkit/Controls.h"

#include "QuietHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

class TestMainWindowPlugins : public QObject
{
    Q_OBJECT

private slots:
    void theMainWindowLoadsThePluginsFolderAndStopsItAtExit()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Plugins")));
        const QString plugin = home + QStringLiteral("/Plugins/a_first.so");
        QVERIFY(QFile::copy(QStringLiteral(TEST_PLUGIN_DIR "/a_first.so"), plugin));
        QVERIFY(UseQuietHome(home, dir.filePath(QStringLiteral("registry.reg"))));
        // Answers No to any message box until the test returns.
        MessageBoxService::ScopedHandler no(
            [](const MessageBoxService::Request&) { return int(MessageBoxService::IDNO); });
        // Keeps the library mapped after the host unloads it, to read its log.
        void* pin = ::dlopen(QFile::encodeName(plugin).constData(), RTLD_NOW);
        QVERIFY(pin);
        auto log = reinterpret_cast<const char* (*)()>(::dlsym(pin, "TestLog"));

        TMainServices services;
        auto main = std::make_unique<TF_Main>(services);
        main->show();
        QVERIFY(services.PluginHost());
        QCOMPARE(services.PluginHost()->PluginCount(), 1);
        QMenu* plugins = main->MNU_Plugins->SubMenu();
        // The plug-in's group submenu is one of the two entries.
        QCOMPARE(plugins->actions().size(), 2);
        QCOMPARE(plugins->actions()[0]->text(), QStringLiteral("Group first"));
        QCOMPARE(plugins->actions()[0]->menu()->actions().size(), 2);
        // The address the plug-in opened while starting got a browser window.
        QTRY_COMPARE(main->WindowCount(), 1);

        // Unloading comes before the main window is reset; the library stays mapped through pin
        // until the dlclose at the end.
        services.UnloadPlugins();
        QVERIFY(QString::fromLatin1(log()).endsWith(QStringLiteral("first:done;")));
        // PluginHost is null once the plug-ins are unloaded.
        QVERIFY(!services.PluginHost());
        main.reset();
        ::dlclose(pin);
    }
};

QTEST_MAIN(TestMainWindowPlugins)
#include "test_mainwindow_plugins.moc"
