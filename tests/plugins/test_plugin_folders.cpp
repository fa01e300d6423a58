// Where the host looks for plug-ins: this test program sits in a folder of
// its own with a Plugins folder beside it (g_beside.so and a copy of
// a_first.so), as the program does once built or installed, while the data
// folder that BREVANT_HOME names has a Plugins folder of its own.
#include "platform/ProgramFolder.h"
#include "shell/navigation/U_Plugins.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

class HostWindow : public TPluginHostWindow
{
public:
    QStringList loading;
    QMenu menu{QStringLiteral("Plugins")};
    void RegisterChildTab(TForm*) override {}
    void UnregisterChildTab(TForm*) override {}
    void ActivateChildTab(TForm*) override {}
    void SetChildCaption(TForm*, const QString&) override {}
    void SetPluginTabIcon(TForm*, bool) override {}
    void OpenURLInNewWindow(const QString&) override {}
    QMenu* PluginsMenu() override { return &menu; }
    void ShowLoadingStatus(const QString& text) override { loading << text; }
};

// What was loaded: "file name: plug-in name (folder)", the folder being
// "beside" the program or "data".
QStringList loaded(const TPluginHost& host, const QString& dataFolder)
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins");
    QStringList out;
    for (int i = 0; i < host.PluginCount(); ++i) {
        const TPluginEntry& e = host.PluginList().at(i);
        const QString folder = QFileInfo(e.Module->fileName()).canonicalPath();
        const QString where =
            folder == QFileInfo(beside).canonicalFilePath()       ? QStringLiteral("beside")
            : folder == QFileInfo(dataFolder).canonicalFilePath() ? QStringLiteral("data")
                                                                  : folder;
        out << QStringLiteral("%1: %2 (%3)").arg(e.FileName, host.PluginName(i), where);
    }
    return out;
}

} // namespace

class TestPluginFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QDir beside(QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins"));
        QVERIFY2(beside.exists(QStringLiteral("g_beside.so")), qPrintable(beside.path()));
        QVERIFY(beside.exists(QStringLiteral("a_first.so")));
    }

    void cleanup() { qunsetenv("BREVANT_HOME"); }

    // Each row: what the data folder's Plugins holds, and what loads.
    void bothFoldersEachFileNameOnce_data()
    {
        QTest::addColumn<QStringList>("dataFiles");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no Plugins folder in the data folder")
            << QStringList{QStringLiteral("-")}
            << QStringList{"a_first.so: Test plug-in first beside (beside)",
                           "g_beside.so: Test plug-in beside (beside)"};
        QTest::newRow("an empty one")
            << QStringList{}
            << QStringList{"a_first.so: Test plug-in first beside (beside)",
                           "g_beside.so: Test plug-in beside (beside)"};
        // The data folder's copy of a name wins; name order over both.
        QTest::newRow("plug-ins of its own and a name both have")
            << QStringList{"a_first.so", "b_second.so"}
            << QStringList{"a_first.so: Test plug-in first (data)",
                           "b_second.so: Test plug-in second (data)",
                           "g_beside.so: Test plug-in beside (beside)"};
        // Files that are no libraries are skipped without a word, as before.
        QTest::newRow("files that are no libraries")
            << QStringList{"0_junk.so", "b_second.so", "readme.txt"}
            << QStringList{"a_first.so: Test plug-in first beside (beside)",
                           "b_second.so: Test plug-in second (data)",
                           "g_beside.so: Test plug-in beside (beside)"};
    }
    void bothFoldersEachFileNameOnce()
    {
        QFETCH(QStringList, dataFiles);
        QFETCH(QStringList, expected);
        QTemporaryDir home;
        qputenv("BREVANT_HOME", home.path().toUtf8());
        const QString data = home.filePath(QStringLiteral("Plugins"));
        if (dataFiles != QStringList{QStringLiteral("-")}) {
            QVERIFY(QDir().mkpath(data));
            for (const QString& f : dataFiles) {
                if (QFile::exists(QStringLiteral(TEST_PLUGIN_DIR "/") + f)) {
                    QVERIFY(QFile::copy(QStringLiteral(TEST_PLUGIN_DIR "/") + f, data + '/' + f));
                } else {
                    QFile junk(data + '/' + f);
                    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not a library") > 0);
                }
            }
        }
        QtMessageHandler previous = qInstallMessageHandler(nullptr);
        static QStringList messages;
        messages.clear();
        qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { messages << m; });
        HostWindow window;
        {
            TPluginHost host(window);
            host.LoadPlugins();
            qInstallMessageHandler(previous);
            QCOMPARE(loaded(host, data), expected);
            QCOMPARE(messages, QStringList());
            QCOMPARE(window.loading.size(), expected.size());
        }
    }

    // The data folder is where the plug-ins are when it is the program's
    // own folder, or a link to its Plugins: each library once.
    void theSameFolderTwiceLoadsOnce()
    {
        QTemporaryDir home;
        qputenv("BREVANT_HOME", home.path().toUtf8());
        QVERIFY(QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins"),
                            home.filePath(QStringLiteral("Plugins"))));
        const QStringList expected{"a_first.so: Test plug-in first beside (beside)",
                                   "g_beside.so: Test plug-in beside (beside)"};
        for (const QString& folder : {home.path(), QCoreApplication::applicationDirPath()}) {
            qputenv("BREVANT_HOME", folder.toUtf8());
            HostWindow window;
            TPluginHost host(window);
            host.LoadPlugins();
            QCOMPARE(loaded(host, home.filePath(QStringLiteral("Plugins"))), expected);
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestPluginFolders test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_plugin_folders.moc"
