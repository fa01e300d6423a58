/*
 * Checks MessageBoxService::MessageBox against the real Qt message box. OnModal runs a callback
 * once the box is shown. The callback reads the box's caption and label, then clicks Yes as a user
 * would, so the blocking call returns. Each data row gives a text that must reach the label
 * unchanged.
 */
#include "platform/MessageBox.h"

#include "ModalWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

// The real box, answered by the test as a person would.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Texts that name paths or pages show as written, whatever they hold.
    void theTextShowsAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << QStringLiteral("ไม่สามารถเปิดโฟลเดอร์\n/home/a/<b>คลัง</b> & x");
        QTest::newRow("an entity") << QStringLiteral("<i>&lt;</i>");
        QTest::newRow("plain") << QStringLiteral("ยืนยันการลบ");
    }
    void theTextShowsAsWritten()
    {
        QFETCH(QString, text);
        QString shown;
        QString caption;
        // The callback is set up before MessageBox is called because that call blocks until the
        // box is answered. A failed QVERIFY inside the lambda returns only from the lambda.
        OnModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            caption = box->windowTitle();
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            // Plain text format keeps markup such as <b> and entities such as &lt; from being
            // rendered, so they are shown as typed.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            shown = label->text();
            box->button(QMessageBox::Yes)->click();
        });
        const int answer = MessageBoxService::MessageBox(nullptr, text, QStringLiteral("Message"),
                                                         MessageBoxService::MB_YESNO |
                                                             MessageBoxService::MB_ICONQUESTION);
        QCOMPARE(answer, int(MessageBoxService::IDYES));
        QCOMPARE(shown, text);
        QCOMPARE(caption, QStringLiteral("Message"));
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_messagebox.moc"
