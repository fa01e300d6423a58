#include "shell/browser/Downloads.h"

#include <QtTest>

// The names and texts of downloads, apart from the engine.
class TestDownloads : public QObject
{
    Q_OBJECT

private slots:
    void safeNames_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("thai") << "รายงาน ปี 2566.pdf"
                              << "รายงาน ปี 2566.pdf";
        QTest::newRow("parent") << "../x"
                                << "x";
        QTest::newRow("absolute") << "/etc/x"
                                  << "x";
        QTest::newRow("subfolder") << "a/b"
                                   << "b";
        QTest::newRow("backslashes") << "..\\..\\win.ini"
                                     << "win.ini";
        QTest::newRow("trailing slash") << "a/b/"
                                        << "b";
        QTest::newRow("ends in dots") << "x/.."
                                      << "x";
        QTest::newRow("empty") << ""
                               << "download";
        QTest::newRow("dot") << "."
                             << "download";
        QTest::newRow("dots") << ".."
                              << "download";
        QTest::newRow("slashes and dots") << "/../././/"
                                          << "download";
        QTest::newRow("blank") << "   "
                               << "download";
        QTest::newRow("hidden") << ".bashrc"
                                << "bashrc";
        QTest::newRow("dots then name") << "...  x"
                                        << "x";
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b.txt")
                             << "a_b.txt";
        QTest::newRow("control") << "a\x01\x1f\x7f\tb"
                                 << "a____b";
        QTest::newRow("line breaks") << "a\r\nb"
                                     << "a__b";
        QTest::newRow("c1 control") << QStringLiteral("a\u0085b") << "a_b";
        QTest::newRow("direction override")
            << QStringLiteral("invoice\u202Efdp.exe") << "invoice_fdp.exe";
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "a_b";
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << "_x";
        QTest::newRow("surrogate pair")
            << QString::fromUcs4(U"\U0001F600.png") << QString::fromUcs4(U"\U0001F600.png");
        QTest::newRow("only control") << "\x01"
                                      << "_";
    }

    void safeNames()
    {
        QFETCH(QString, offered);
        QFETCH(QString, expected);
        const QString name = SafeDownloadName(offered);
        QCOMPARE(name, expected);
        // What comes out is a fixed point.
        QCOMPARE(SafeDownloadName(name), name);
    }

    // Long names are cut to fit the file system with room for the partial
    // name, at a character boundary, keeping a short extension.
    void longNames_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("latin") << QString(400, QLatin1Char('n')) + ".txt"
                               << ".txt";
        QTest::newRow("thai") << QString(300, QChar(0x0E01)) + QString(QChar(0x0E34)) + ".pdf"
                              << ".pdf";
        QTest::newRow("cluster")
            << QString(150, QChar(0x0E01)).replace(QChar(0x0E01), QStringLiteral("\u0E01\u0E34")) +
                   ".zip"
            << ".zip";
        QTest::newRow("long extension") << "a." + QString(400, QLatin1Char('e')) << "";
        QTest::newRow("emoji") << QString::fromUcs4(U"\U0001F600").repeated(100) << "";
    }

    void longNames()
    {
        QFETCH(QString, offered);
        QFETCH(QString, suffix);
        const QString name = SafeDownloadName(offered);
        QVERIFY2(name.toUtf8().size() <= DownloadNameLimit, qPrintable(name));
        QVERIFY(name.toUtf8().size() > DownloadNameLimit - 8);
        QVERIFY(name.endsWith(suffix));
        QVERIFY(offered.startsWith(name.left(name.size() - suffix.size())));
        // Never half a character, nor a vowel mark without its consonant.
        QVERIFY(!name.back().isHighSurrogate());
        const QString base = name.left(name.size() - suffix.size());
        if (offered.contains(QChar(0x0E34)) && offered.count(QChar(0x0E34)) > 1)
            QVERIFY(base.endsWith(QChar(0x0E34)));
        QCOMPARE(SafeDownloadName(name), name);
    }

    void partialName()
    {
        QCOMPARE(PartialDownloadPath(QStringLiteral("/home/u/Downloads/a.zip")),
                 QStringLiteral("/home/u/Downloads/a.zip.part"));
    }

    void statusTexts()
    {
        const QString path = QStringLiteral("/home/u/Downloads/a.zip");
        QCOMPARE(DownloadStartedText(path),
                 QStringLiteral("เริ่มดาวน์โหลดแฟ้ม /home/u/Downloads/a.zip"));
        QCOMPARE(DownloadDoneText(path),
                 QStringLiteral("ดาวน์โหลดแฟ้ม /home/u/Downloads/a.zip เสร็จแล้ว"));
        QCOMPARE(DownloadFailedText(path, QStringLiteral("ที่ว่างในดิสก์ไม่พอ")),
                 QStringLiteral("ดาวน์โหลดแฟ้ม /home/u/Downloads/a.zip ไม่สำเร็จ: ที่ว่างในดิสก์ไม่พอ"));
        // Every reason the engine gives has a text of its own kind; none is
        // empty.
        for (int reason = 0; reason <= 50; ++reason)
            QVERIFY(!DownloadFailureReason(reason).isEmpty());
        QVERIFY(DownloadFailureReason(20) != DownloadFailureReason(3));
    }
};

QTEST_MAIN(TestDownloads)
#include "test_downloads.moc"
