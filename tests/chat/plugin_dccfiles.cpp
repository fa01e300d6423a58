// One writer per received file, through the real Plugins/Zentrel.so in
// Brevant's main window, on ngircd: while a reception writes a file (of an
// offer without a size, of size 0 or with a size), a second offer of the
// same name, from another nick or from the same one, answered in the
// prompt or taken by auto-receive, neither resumes into that file nor
// replaces it: it is received into "name (2).ext", and each file holds its
// own sender's bytes only.
#include "DccPeers.h"
#include "EngineTestMain.h"
#include "ZentrelIrc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

using namespace IrcPeers;
using namespace DccPeers;
using namespace ZentrelIrc;

class TestPluginDccFiles : public QObject
{
    Q_OBJECT

    ZentrelHarness h_;
    QTemporaryDir box_;
    QString receive_;
    Ngircd ngircd_;
    IrcClient alice_;
    IrcClient mallory_;
    std::optional<bool> automatic_; // the auto-receive setting, once set
    int row_ = 0;

    static QList<QWidget*> forms(const QString& name)
    {
        QList<QWidget*> out;
        for (QWidget* w : ZentrelHarness::zentrelWidgets())
            if (w->objectName() == name && w->isWindow())
                out << w;
        return out;
    }
    static QStringList rows(QWidget* server)
    {
        QStringList out;
        if (auto* list = server->findChild<QTreeWidget*>(QStringLiteral("LV_DCC")))
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                out << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1) +
                           u'|' + list->topLevelItem(i)->text(2);
        return out;
    }
    // The prompt of an offer, once it is up (and the only one).
    static QWidget* prompt()
    {
        QWidget* found = nullptr;
        waitUntil([&] {
            const QList<QWidget*> all = forms(QStringLiteral("F_DCCSAve"));
            found = all.size() == 1 && all.first()->isVisible() ? all.first() : nullptr;
            return found != nullptr;
        });
        return found;
    }
    static QPushButton* button(QWidget* form, const char* name)
    {
        return form->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // The auto-receive setting, through the plug-in's settings dialog.
    void setAutoReceive(bool on)
    {
        if (automatic_ == on)
            return;
        OnModal([on](QWidget* modal) {
            modal->findChild<QCheckBox*>(QStringLiteral("ChB_DCCAutoReceive"))->setChecked(on);
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Button1")),
                              Qt::LeftButton);
        });
        h_.pluginMenuItem(QStringLiteral("Setup"))->trigger();
        automatic_ = on;
    }

    // Opens "irc:nick@127.0.0.1:port#channel"; its server window once it
    // has joined.
    TForm* connect(const QString& nick, const QString& channel)
    {
        const QString server = QStringLiteral("127.0.0.1:%1").arg(ngircd_.port);
        ZentrelHarness::type(h_.browser(),
                             QStringLiteral("irc:%1@%2#%3").arg(nick, server, channel));
        TForm* found = nullptr;
        waitUntil(
            [&] {
                found = nullptr;
                for (TForm* w : h_.serverWindows())
                    if (w->findChild<QLineEdit*>(QStringLiteral("edtNick"))->text() == nick)
                        found = w;
                return found && chatWindow(*h_.main, '#' + channel) != nullptr;
            },
            20000);
        return found;
    }

    static void offer(IrcClient& from, const QByteArray& to, const QByteArray& name, quint16 port,
                      qint64 size)
    {
        from.send("PRIVMSG " + to + " :" + c1 + "DCC SEND " + name + " 2130706433 " +
                  QByteArray::number(port) +
                  (size >= 0 ? ' ' + QByteArray::number(size) : QByteArray()) + c1);
    }

private slots:
    void initTestCase()
    {
        receive_ = box_.filePath(QStringLiteral("recv"));
        QVERIFY(QDir().mkpath(receive_));
        QVERIFY(h_.setUp(MessageBoxService::IDOK, [&] {
            TRegistry reg;
            reg.RootKey = RegRoot::HKEY_LOCAL_MACHINE;
            QVERIFY(reg.OpenKey(QStringLiteral("Software\\Talvik_Software\\Zentrel"), true));
            reg.WriteString(QStringLiteral("DCCDirectory"), receive_);
        }));
        QVERIFY2(ngircd_.start(), qPrintable(ngircd_.errorString()));
        QVERIFY(alice_.connect(ngircd_.port, "alice"));
        QVERIFY(mallory_.connect(ngircd_.port, "mallory"));
    }

    void cleanupTestCase()
    {
        h_.tearDown();
        ngircd_.stop();
    }

    // A row that failed half-way leaves nothing for the next: its server
    // window (which the next row's address would join through), its
    // prompts and transfers go.
    void cleanup()
    {
        for (const QString& name : {QStringLiteral("F_DCCSAve"), QStringLiteral("F_DCC")})
            for (QWidget* w : forms(name))
                w->close();
        for (TForm* w : h_.serverWindows())
            w->Close();
        QTRY_VERIFY(h_.serverWindows().isEmpty());
        QTRY_VERIFY(forms(QStringLiteral("F_DCCSAve")).isEmpty() &&
                    forms(QStringLiteral("F_DCC")).isEmpty());
    }

    // alice's offer of sN.bin is being received (1000 bytes are in) when
    // a second offer of sN.bin (5000 bytes) comes. The prompt, if asked,
    // offers no resume; no RESUME is sent; the second goes to
    // "sN (2).bin"; then the first completes in its own file.
    void oneWriterPerFile_data()
    {
        QTest::addColumn<qint64>("first");  // alice's size; -1: none
        QTest::addColumn<bool>("sameNick"); // the second offer from alice, else mallory
        QTest::addColumn<bool>("automatic");
        for (const bool automatic : {false, true})
            for (const qint64 first : {qint64(-1), qint64(0), qint64(5000)})
                for (const bool same : {false, true})
                    QTest::addRow("%s, first %s, then %s", automatic ? "auto-receive" : "prompt",
                                  first < 0    ? "without size"
                                  : first == 0 ? "of size 0"
                                               : "of 5000 bytes",
                                  same ? "alice" : "mallory")
                        << first << same << automatic;
    }
    void oneWriterPerFile()
    {
        QFETCH(qint64, first);
        QFETCH(bool, sameNick);
        QFETCH(bool, automatic);
        ++row_;
        const QByteArray nick = "w" + QByteArray::number(row_);
        const QByteArray name = "s" + QByteArray::number(row_) + ".bin";
        const QString nameText = QString::fromLatin1(name);
        const QString path = receive_ + u'/' + nameText;
        const QString second = receive_ + QStringLiteral("/s%1 (2).bin").arg(row_);
        setAutoReceive(automatic);
        QPointer<TForm> window =
            connect(QString::fromLatin1(nick), QStringLiteral("row%1").arg(row_));
        QVERIFY(window);
        IrcClient& other = sameNick ? alice_ : mallory_;
        alice_.lines.clear();
        mallory_.lines.clear();

        // The first reception: asked about unless auto-receive takes it
        // (an offer without a size is always asked about).
        const QByteArray data1 = pattern(first > 0 ? first : first == 0 ? 0 : 1500, row_);
        ScriptedSender sender1;
        QVERIFY(sender1.listen());
        offer(alice_, nick, name, sender1.port(), first);
        if (!automatic || first < 0) {
            QWidget* asked = prompt();
            QVERIFY(asked);
            QTest::mouseClick(button(asked, "B_recv"), Qt::LeftButton);
        }
        QVERIFY2(sender1.waitForPeer(), qPrintable(status(window)));
        if (first != 0) {
            sender1.write(data1.left(1000));
            QVERIFY(sender1.waitForAck(1000));
        } else {
            // Nothing to receive: complete at once, an empty file.
            QVERIFY(waitUntil([&] {
                return rows(window).contains(QStringLiteral("<-- %1|0|100%").arg(nameText));
            }));
        }
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(waitUntil([] { return forms(QStringLiteral("F_DCCSAve")).isEmpty(); }));

        // The second offer of the same name.
        const QByteArray data2 = pattern(5000, 100 + row_);
        ScriptedSender sender2;
        QVERIFY(sender2.listen());
        offer(other, nick, name, sender2.port(), 5000);
        if (!automatic) {
            QWidget* asked = prompt();
            QVERIFY(asked);
            QVERIFY2(!button(asked, "B_Resume")->isEnabled(),
                     "Resume offered on a file that is being written");
            QTest::mouseClick(button(asked, "B_recv"), Qt::LeftButton);
        }
        QVERIFY2(sender2.waitForPeer(), qPrintable(status(window)));
        QVERIFY(forms(QStringLiteral("F_DCCSAve")).isEmpty());
        sender2.write(data2);
        QVERIFY(sender2.waitForAck(5000));
        QVERIFY2(waitUntil([&] { return readFile(second) == data2; }), qPrintable(status(window)));

        // The first goes on to its end, in its own file.
        if (first != 0) {
            sender1.write(data1.mid(1000));
            QVERIFY(sender1.waitForAck(quint32(data1.size())));
            if (first < 0)
                sender1.peer->disconnectFromHost();
        }
        QVERIFY(waitUntil([&] {
            return rows(window).contains(
                QStringLiteral("<-- %1|%2|100%").arg(nameText).arg(qMax<qint64>(first, 0)));
        }));
        QCOMPARE(readFile(path), data1);
        QCOMPARE(readFile(second), data2);
        QTest::qWait(200);
        QVERIFY2(!raw(window).contains(QStringLiteral("DCC RESUME")), qPrintable(raw(window)));
        QVERIFY(!other.seen("DCC RESUME"));
        QVERIFY2(!status(window).contains(QStringLiteral("failed")), qPrintable(status(window)));
        QVERIFY(waitUntil([] { return forms(QStringLiteral("F_DCC")).isEmpty(); }));
    }
};

BREVANT_ENGINE_TEST_MAIN(TestPluginDccFiles)
#include "plugin_dccfiles.moc"
