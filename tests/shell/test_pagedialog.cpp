/*
 * Constructs TPageDialog objects directly and reads them back through their accessors and through
 * PageDialogText. Each dialog is built from a kind, a title, the page's message, a default value,
 * whether to offer the stop box, and no parent. The message rows compare the shortened text from
 * both the free function and the dialog's label. The kind rows check the buttons and boxes each
 * kind builds, and the last test drives a shown dialog with QTest key and mouse input. QTEST_MAIN
 * supplies the QApplication that the widgets need.
 */
#include "shell/browser/PageDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The dialogs a page asks for, without the engine: what they show of a
// page's message, their buttons, the offer to stop the page's dialogs and a
// prompt's answer.
class TestPageDialog : public QObject
{
    Q_OBJECT

private slots:
    void messages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // U+2026 is a single character, so a shortened text is one longer than what it keeps:
        // TextLimit characters plus the ellipsis.
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("short") << QStringLiteral("สวัสดี\nhello") << QStringLiteral("สวัสดี\nhello");
        QTest::newRow("markup is text")
            << QStringLiteral("<b>x</b><img src=x>") << QStringLiteral("<b>x</b><img src=x>");
        QTest::newRow("at the limit")
            << QString(TPageDialog::TextLimit, u'a') << QString(TPageDialog::TextLimit, u'a');
        // One character past TextLimit is enough to cut: TextLimit + 1 a's show as TextLimit a's
        // followed by the ellipsis.
        QTest::newRow("one character over") << QString(TPageDialog::TextLimit + 1, u'a')
                                            << QString(TPageDialog::TextLimit, u'a') + ellipsis;
        QTest::newRow("ten megabytes")
            << QString(10 * 1024 * 1024, u'a') << QString(TPageDialog::TextLimit, u'a') + ellipsis;
        QString lines;
        // Builds LineLimit lines of "x\n". With a LineLimit of 3, the next row's message
        // "x\nx\nx\ny" is expected as "x\nx\nx…", with the last newline and the extra line giving
        // way to the ellipsis.
        for (int i = 0; i < TPageDialog::LineLimit; ++i)
            lines += QStringLiteral("x\n");
        QTest::newRow("one line too many")
            << lines + QStringLiteral("y") << lines.chopped(1) + ellipsis;
        // Empty lines count too: with a LineLimit of 3, a message made only of newlines shows as
        // two newlines and the ellipsis, three lines in all.
        QTest::newRow("a hundred thousand empty lines")
            << QString(100000, u'\n') << QString(TPageDialog::LineLimit - 1, u'\n') + ellipsis;
        // A character outside the basic plane cut in two is left out.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        // TextLimit - 1 a's plus two UTF-16 units make TextLimit + 1 units. A cut at TextLimit
        // would keep only the first half of the pair, so the whole character goes and the ellipsis
        // follows the a's.
        QTest::newRow("a surrogate pair at the cut")
            << QString(TPageDialog::TextLimit - 1, u'a') + emoji
            << QString(TPageDialog::TextLimit - 1, u'a') + ellipsis;
    }
    void messages()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(PageDialogText(message), shown);
        TPageDialog dialog(TPageDialog::TKind::Alert, QStringLiteral("Brevant++ (page)"), message,
                           QString(), false, nullptr);
        QCOMPARE(dialog.Message()->text(), shown);
        // The plain text format is why the markup row shows its tags literally rather than bold
        // text and an image.
        QCOMPARE(dialog.Message()->textFormat(), Qt::PlainText);
        // Whatever the page sends, the dialog fits on a small screen.
        dialog.show();
        QVERIFY(dialog.width() <= 640);
        QVERIFY(dialog.height() <= 900);
    }

    void kinds_data()
    {
        QTest::addColumn<TPageDialog::TKind>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("valueBox");
        QTest::newRow("alert") << TPageDialog::TKind::Alert << QStringList{"ตกลง"} << false;
        QTest::newRow("confirm") << TPageDialog::TKind::Confirm << QStringList{"ตกลง", "ยกเลิก"}
                                 << false;
        QTest::newRow("prompt") << TPageDialog::TKind::Prompt << QStringList{"ตกลง", "ยกเลิก"}
                                << true;
        QTest::newRow("leave page")
            << TPageDialog::TKind::LeavePage << QStringList{"ออก", "อยู่ต่อ"} << false;
        QTest::newRow("print again")
            << TPageDialog::TKind::PrintAgain << QStringList{"พิมพ์", "ไม่พิมพ์"} << false;
    }
    void kinds()
    {
        QFETCH(TPageDialog::TKind, kind);
        QFETCH(QStringList, buttons);
        QFETCH(bool, valueBox);
        // Each kind is built once without and once with the stop offer; only the stop box is
        // expected to differ between the two.
        for (const bool offer : {false, true}) {
            TPageDialog dialog(kind, QStringLiteral("Brevant++ (หน้า)"), QStringLiteral("m"),
                               QStringLiteral("v"), offer, nullptr);
            QCOMPARE(dialog.objectName(), QStringLiteral("PageDialog"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Brevant++ (หน้า)"));
            // The accept button comes first and is always present; the reject button is added only
            // when the kind has one, which is why the alert row expects a single button.
            QStringList shown{dialog.AcceptButton()->text()};
            if (dialog.RejectButton())
                shown << dialog.RejectButton()->text();
            QCOMPARE(shown, buttons);
            QCOMPARE(dialog.ValueBox() != nullptr, valueBox);
            QCOMPARE(dialog.StopBox() != nullptr, offer);
            if (offer)
                QCOMPARE(dialog.StopBox()->text(), QStringLiteral("ไม่ให้หน้านี้เปิดกล่องโต้ตอบอีก"));
            // A fresh dialog reports no stop chosen, with or without the box.
            QVERIFY(!dialog.StopChosen());
        }
    }

    // The engine asks whether to leave a page as a confirm with its own
    // text, which the dialog shows in Thai; a page's confirm is its own.
    void theLeavePageQuestion()
    {
        const QString engine = QStringLiteral(
            "Are you sure you want to leave this page? Changes that you made may not be saved.");
        // The engine's text is recognised only as an exact match: a single trailing space is
        // enough to miss it.
        QVERIFY(TPageDialog::IsLeavePageQuestion(engine));
        QVERIFY(!TPageDialog::IsLeavePageQuestion(engine + QLatin1Char(' ')));
        QVERIFY(!TPageDialog::IsLeavePageQuestion(QStringLiteral("Leave?")));
        TPageDialog dialog(TPageDialog::TKind::LeavePage, QString(), engine, QString(), false,
                           nullptr);
        // A leave-page dialog shows LeavePageText() in place of the message it was given.
        QCOMPARE(dialog.Message()->text(), TPageDialog::LeavePageText());
    }

    // The user ticks the box and answers: the dialog tells both, and a
    // prompt's answer as typed.
    void theUsersAnswer()
    {
        TPageDialog dialog(TPageDialog::TKind::Prompt, QString(), QStringLiteral("name?"),
                           QStringLiteral("default"), true, nullptr);
        dialog.show();
        // Waiting for the window to be exposed lets the key and mouse events below reach the
        // widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Value(), QStringLiteral("default"));
        dialog.ValueBox()->setFocus();
        // Selecting all first makes the typed text replace the default rather than be added to it.
        dialog.ValueBox()->selectAll();
        QTest::keyClicks(dialog.ValueBox(), QStringLiteral("Somchai"));
        // Clicks at (5, 5) inside the check box rather than at its centre.
        QTest::mouseClick(dialog.StopBox(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(dialog.StopChosen());
        QTest::mouseClick(dialog.AcceptButton(), Qt::LeftButton);
        // Accepting keeps what was typed: Value() reads the box after the dialog has closed.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Value(), QStringLiteral("Somchai"));

        TPageDialog confirm(TPageDialog::TKind::Confirm, QString(), QStringLiteral("sure?"),
                            QString(), false, nullptr);
        confirm.show();
        QTest::mouseClick(confirm.RejectButton(), Qt::LeftButton);
        QCOMPARE(confirm.result(), int(QDialog::Rejected));
        // Without the offer there is no box, and StopChosen stays false after a rejection.
        QVERIFY(!confirm.StopChosen());
    }
};

QTEST_MAIN(TestPageDialog)
#include "test_pagedialog.moc"
