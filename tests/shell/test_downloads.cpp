/*
 * Exercises the download helpers from Downloads.h on their own, without the browser engine:
 * cleaning and shortening offered names, picking a free numbered path, the shared registry of
 * taken paths, the per-download working folder, the final move of the data under its chosen name,
 * and the status texts. Most checks come in pairs, where a _data slot builds named rows and the
 * matching slot fetches them by column name. Every test works inside a QTemporaryDir, so the files
 * it writes go away with that object. The taken-path registry and the refused-flags switch keep
 * state between calls, so the tests release each path they take and switch the flags back on right
 * after use.
 */
#include "shell/browser/Downloads.h"

#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <optional>

// The names and texts of downloads, apart from the engine.
class TestDownloads : public QObject
{
    Q_OBJECT

    static void writeFile(const QString& path, const QByteArray& contents)
    {
        // A failed open or a short write stops the whole run with qFatal, so a test never goes on
        // with a file it did not set up.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A missing or unreadable file reads as the marker "(none)", so comparing it with expected
        // contents fails plainly instead of matching a real file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

private slots:
    void safeNames_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("thai") << "รายงาน ปี 2566.pdf"
                              << "รายงาน ปี 2566.pdf";
        // Only the last path part survives, so no row can name a file outside the chosen folder;
        // "a/b/" and "x/.." show that empty and dot parts are skipped before that last part is
        // chosen.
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
        // Each row whose name cleans down to nothing, whether empty, dots only, slashes and dots,
        // or spaces only, gets the fallback name "download".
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
        // Leading dots are stripped, so a download never becomes a hidden file; the next row shows
        // that spaces after those dots go as well.
        QTest::newRow("hidden") << ".bashrc"
                                << "bashrc";
        QTest::newRow("dots then name") << "...  x"
                                        << "x";
        // Each NUL, C0 or C1 control character, DEL, tab, line break, direction override and line
        // separator turns into one "_", so "\r\n" gives two underscores.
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
        // A lone high surrogate becomes "_", while the next row shows that a proper surrogate pair
        // is kept whole.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << "_x";
        QTest::newRow("surrogate pair")
            << QString::fromUcs4(U"\U0001F600.png") << QString::fromUcs4(U"\U0001F600.png");
        // A single control character gives "_" and not the fallback, so replaced characters count
        // as content.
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
        // 400 ASCII letters plus ".txt" come to 404 UTF-8 bytes, which must be cut inside the base
        // while ".txt" is kept.
        QTest::newRow("latin") << QString(400, QLatin1Char('n')) + ".txt"
                               << ".txt";
        // Each Thai consonant takes 3 UTF-8 bytes, so 300 of them come to 900 bytes; the single
        // vowel mark at the end is the part that gets cut off.
        QTest::newRow("thai") << QString(300, QChar(0x0E01)) + QString(QChar(0x0E34)) + ".pdf"
                              << ".pdf";
        // The replace turns 150 consonants into 150 consonant-plus-vowel-mark pairs, 6 bytes each,
        // so any cut must fall between pairs.
        QTest::newRow("cluster")
            << QString(150, QChar(0x0E01)).replace(QChar(0x0E01), QStringLiteral("\u0E01\u0E34")) +
                   ".zip"
            << ".zip";
        // The empty suffix means an overlong extension need not survive; endsWith("") always
        // holds, and the prefix check then covers the whole name.
        QTest::newRow("long extension") << "a." + QString(400, QLatin1Char('e')) << "";
        // 100 emoji of 4 UTF-8 bytes each make 400 bytes, with no extension to keep, so only the
        // surrogate check guards the cut.
        QTest::newRow("emoji") << QString::fromUcs4(U"\U0001F600").repeated(100) << "";
    }

    void longNames()
    {
        QFETCH(QString, offered);
        QFETCH(QString, suffix);
        const QString name = SafeDownloadName(offered);
        QVERIFY2(name.toUtf8().size() <= DownloadNameLimit, qPrintable(name));
        // The result may fall at most 7 bytes short of DownloadNameLimit; that slack is enough to
        // drop one 6-byte Thai pair or one 4-byte emoji, but not to over-trim.
        QVERIFY(name.toUtf8().size() > DownloadNameLimit - 8);
        QVERIFY(name.endsWith(suffix));
        // The kept base must be an untouched prefix of what was offered, so cutting removes text
        // but never rewrites it.
        QVERIFY(offered.startsWith(name.left(name.size() - suffix.size())));
        // Never half a character, nor a vowel mark without its consonant.
        QVERIFY(!name.back().isHighSurrogate());
        const QString base = name.left(name.size() - suffix.size());
        // Only the "cluster" row holds more than one vowel mark, so this check that the base ends
        // on a whole pair applies only there.
        if (offered.contains(QChar(0x0E34)) && offered.count(QChar(0x0E34)) > 1)
            QVERIFY(base.endsWith(QChar(0x0E34)));
        QCOMPARE(SafeDownloadName(name), name);
    }

    void freeNames_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extension") << QStringList{"same.bin"} << "same.bin"
                                   << "same (1).bin";
        QTest::newRow("none") << QStringList{"README"} << "README"
                              << "README (1)";
        // The counter goes before the last extension only, giving "a.tar (1).gz" and not "a
        // (1).tar.gz".
        QTest::newRow("two dots") << QStringList{"a.tar.gz"} << "a.tar.gz"
                                  << "a.tar (1).gz";
        QTest::newRow("first held") << QStringList{"same.bin", "same (1).bin"} << "same.bin"
                                    << "same (2).bin";
        QTest::newRow("thai") << QStringList{} << "รายงาน.pdf"
                              << "รายงาน (1).pdf";
    }

    // The free name beside a path skips the names that files hold and the
    // ones running downloads have taken.
    void freeNames()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString& file : present)
            writeFile(dir.filePath(file), "x");
        // Files alone decide the first answer; the following steps show that a taken path is
        // skipped too, and that releasing it frees it again.
        QCOMPARE(FreeDownloadPath(dir.filePath(name)), dir.filePath(expected));
        TakeDownloadPath(dir.filePath(expected));
        QVERIFY(FreeDownloadPath(dir.filePath(name)) != dir.filePath(expected));
        ReleaseDownloadPath(dir.filePath(expected));
        QCOMPARE(FreeDownloadPath(dir.filePath(name)), dir.filePath(expected));
    }

    // A path is taken under any name of its folder.
    void takenPaths()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        // The link gives the same folder a second name, which the taken-path checks below rely on.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")),
                            dir.filePath(QStringLiteral("link"))));
        const QString path = dir.filePath(QStringLiteral("real/same.bin"));
        QVERIFY(!DownloadPathTaken(path));
        TakeDownloadPath(path);
        QVERIFY(DownloadPathTaken(path));
        // A path reached through the link or through ".." counts as the same taken path, so the
        // registry must compare resolved paths and not raw strings.
        QVERIFY(DownloadPathTaken(dir.filePath(QStringLiteral("link/same.bin"))));
        QVERIFY(DownloadPathTaken(dir.filePath(QStringLiteral("real/../real/same.bin"))));
        QVERIFY(!DownloadPathTaken(dir.filePath(QStringLiteral("real/other.bin"))));
        // Releasing under the link's name frees the path taken under its real name.
        ReleaseDownloadPath(dir.filePath(QStringLiteral("link/same.bin")));
        QVERIFY(!DownloadPathTaken(path));
    }

    // The download's own folder: a new name inside the chosen folder, made
    // whatever files the user keeps there, and removed with what is in it,
    // never with what a link in it points to.
    void downloadFolder()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("outside.txt")), "keep");
        std::optional<QString> first;
        {
            // The inner block ends both folders' lives before the checks below, which rely on
            // their destructors having removed them.
            TDownloadFolder folder(dir.path());
            QVERIFY(folder.Valid());
            QCOMPARE(QFileInfo(folder.Path()).path(), dir.path());
            // The folder's name starts with a dot, so it stays hidden among the user's files in
            // the chosen folder.
            QVERIFY(QFileInfo(folder.Path()).fileName().startsWith(QLatin1Char('.')));
            TDownloadFolder second(dir.path());
            QVERIFY(second.Valid());
            QVERIFY(second.Path() != folder.Path());
            QCOMPARE(QFileInfo(folder.DataPath()).path(), folder.Path());
            writeFile(folder.DataPath(), "data");
            // The engine's own ".download" file sits next to the data, and the cleanup must remove
            // it too.
            writeFile(folder.DataPath() + QStringLiteral(".download"), "engine's");
            // The link inside the folder points at outside.txt; removing the folder must delete
            // the link itself and leave "keep" in place.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.txt")),
                                folder.Path() + QStringLiteral("/link")));
            first = folder.Path();
        }
        QVERIFY(!QFileInfo::exists(*first));
        // After both folders are gone only outside.txt remains, which shows that the second folder
        // was removed as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("outside.txt")});
        QCOMPARE(readFile(dir.filePath(QStringLiteral("outside.txt"))), QByteArray("keep"));
        // A folder that cannot be written in says why.
        TDownloadFolder none(dir.filePath(QStringLiteral("missing")));
        QVERIFY(!none.Valid());
        // A parent folder that does not exist reports the errno value ENOENT, not just invalid.
        QCOMPARE(none.Error(), ENOENT);
    }

    // The final step: the data takes the chosen name, replacing only the
    // file the user agreed to replace, with the file system's flags and
    // without them (link and unlink).
    void placing_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("before");    // "": no file; else its contents
        QTest::addColumn<bool>("confirm");      // the file there was agreed to
        QTest::addColumn<QString>("meanwhile"); // "swap": another file takes the name;
                                                // "gone": the file goes; "held": "x (1).bin" too
        QTest::addColumn<QString>("placedAs");
        QTest::addColumn<QString>("left"); // contents left under "x.bin"
        // Each case runs twice, once with the rename flags allowed and once refused, so both ways
        // of placing are checked against the same expected results.
        for (const bool refused : {false, true}) {
            const QByteArray tag = refused ? "link, " : "rename, ";
            QTest::newRow(tag + "free name") << refused << "" << false << ""
                                             << "x.bin"
                                             << "data";
            QTest::newRow(tag + "a file came meanwhile") << refused << "" << false << "came"
                                                         << "x (1).bin"
                                                         << "user's";
            QTest::newRow(tag + "a file not agreed to") << refused << "user's" << false << ""
                                                        << "x (1).bin"
                                                        << "user's";
            QTest::newRow(tag + "two names held") << refused << "user's" << false << "held"
                                                  << "x (2).bin"
                                                  << "user's";
            QTest::newRow(tag + "the file agreed to") << refused << "user's" << true << ""
                                                      << "x.bin"
                                                      << "data";
            QTest::newRow(tag + "another file under the name agreed to")
                << refused << "user's" << true << "swap"
                << "x (1).bin"
                << "other";
            QTest::newRow(tag + "the file agreed to has gone")
                << refused << "user's" << true << "gone"
                << "x.bin"
                << "data";
        }
    }

    void placing()
    {
        QFETCH(bool, refused);
        QFETCH(QString, before);
        QFETCH(bool, confirm);
        QFETCH(QString, meanwhile);
        QFETCH(QString, placedAs);
        QFETCH(QString, left);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("x.bin"));
        const QString data = dir.filePath(QStringLiteral("data"));
        writeFile(data, "data");
        if (!before.isEmpty())
            writeFile(target, before.toUtf8());
        const std::optional<TFileIdentity> confirmed =
            confirm ? FileIdentity(target) : std::nullopt;
        QCOMPARE(confirmed.has_value(), confirm);
        if (meanwhile == QLatin1String("came")) {
            writeFile(target, "user's");
        } else if (meanwhile == QLatin1String("swap")) {
            writeFile(target + QStringLiteral(".new"), "other");
            // Renaming over the target puts a different file under the same name, so the identity
            // differs even though the name does not.
            QVERIFY(::rename(QFile::encodeName(target + QStringLiteral(".new")).constData(),
                             QFile::encodeName(target).constData()) == 0);
            QVERIFY(FileIdentity(target) != confirmed);
        } else if (meanwhile == QLatin1String("gone")) {
            QVERIFY(QFile::remove(target));
        } else if (meanwhile == QLatin1String("held")) {
            writeFile(dir.filePath(QStringLiteral("x (1).bin")), "held");
        }
        // The switch is turned back off right after the call, before any QCOMPARE can return early
        // and leave it on for later rows or tests.
        SetRenameFlagsRefused(refused);
        const TPlacedDownload placed = PlaceDownload(data, target, confirmed);
        SetRenameFlagsRefused(false);
        QCOMPARE(placed.path, dir.filePath(placedAs));
        // Any name other than x.bin counts as PlacedElsewhere, as when a file appeared meanwhile
        // or was swapped in.
        QCOMPARE(placed.outcome, placedAs == QLatin1String("x.bin")
                                     ? TPlacedDownload::Placed
                                     : TPlacedDownload::PlacedElsewhere);
        QCOMPARE(readFile(dir.filePath(placedAs)), QByteArray("data"));
        QCOMPARE(readFile(target), left.toUtf8());
        // The data file must be gone afterwards, so placing is a move and leaves no copy behind.
        QVERIFY(!QFileInfo::exists(data));
        // In the "held" rows x (1).bin was already taken, so the download goes to x (2).bin and
        // the held file keeps its contents.
        if (meanwhile == QLatin1String("held"))
            QCOMPARE(readFile(dir.filePath(QStringLiteral("x (1).bin"))), QByteArray("held"));
    }

    // Data that has gone is not placed, and nothing is touched.
    void placingNothing()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("x.bin"));
        writeFile(target, "user's");
        // Missing data must fail whether or not the existing file was agreed to, and in both cases
        // the user's file is left as it was.
        for (const bool confirm : {false, true}) {
            const TPlacedDownload placed =
                PlaceDownload(dir.filePath(QStringLiteral("missing")), target,
                              confirm ? FileIdentity(target) : std::nullopt);
            QCOMPARE(placed.outcome, TPlacedDownload::Failed);
            QCOMPARE(readFile(target), QByteArray("user's"));
        }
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
        // Two different reason codes must give different texts, so reasons are not all mapped to
        // one catch-all message.
        QVERIFY(DownloadFailureReason(20) != DownloadFailureReason(3));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestDownloads)
#include "test_downloads.moc"
