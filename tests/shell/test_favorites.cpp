/*
 * Tests the favorites component on real files in a temporary folder: reading and writing internet
 * shortcut files, turning captions into file names, reading the folder tree, building the menu in
 * a menu bar, opening items in a connected browser, adding shortcuts, opening the folder through a
 * launcher found in PATH, and exporting and importing bookmarks. init runs before each test and
 * gives it a new temporary directory with an empty Favorites folder, so no test sees another's
 * files. Message boxes go to a scoped handler that records each request and answers OK, so no test
 * waits on a user.
 */
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "shell/favorites/Favorites.h"

#include "SavedFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the parent folders first, so tests can write nested paths such as Sub/Deeper/x.url in
// one call. A file that cannot be opened, or a short write, aborts the whole run with qFatal
// rather than failing one check.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Flattens a menu into its action texts, with "-" for each separator, so a whole menu can be
// compared with one QStringList.
QStringList texts(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Gives the submenu of the first action whose text matches exactly, or null when none does.
// Callers that dereference the result count on the item being there.
QMenu* submenu(const QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a->menu();
    return nullptr;
}

// Stands in for the connected browser: it reports a fixed location name and URL and records each
// Navigate instead of loading. The name holds a colon and slashes, which
// addWritesAShortcutAndRebuilds expects to become underscores in the file name.
struct FakeBrowser : TFavoritesWebBrowser
{
    QString name = QStringLiteral("หน้าแรก: News / Today");
    QString url = QStringLiteral("http://news.example/today");
    QStringList navigated;
    QString LocationName() const override { return name; }
    QString LocationURL() const override { return url; }
    void Navigate(const QString& u) override { navigated << u; }
};

} // namespace

class TestFavorites : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // The Favorites folder inside dir_, made empty by init.
    QString folder_;

private slots:
    void init()
    {
        // Replacing the unique_ptr destroys the previous QTemporaryDir, which removes the previous
        // test's files.
        dir_ = std::make_unique<QTemporaryDir>();
        folder_ = dir_->filePath(QStringLiteral("Favorites"));
        QDir().mkpath(folder_);
    }

    void shortcutFiles_data()
    {
        // Section and key names match in any case and with CRLF or LF line ends; a URL key outside
        // [InternetShortcut], a missing key, or unreadable bytes all read as an empty string.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << QByteArray("[InternetShortcut]\r\nURL=http://a/\r\n")
                               << "http://a/";
        QTest::newRow("any case, lf")
            << QByteArray("[internetshortcut]\nurl=http://b/\n") << "http://b/";
        QTest::newRow("other keys first")
            << QByteArray("[DEFAULT]\r\nBASEURL=http://x/"
                          "\r\n[InternetShortcut]\r\nIconIndex=0\r\nURL=http://c/\r\n")
            << "http://c/";
        QTest::newRow("url only in another section")
            << QByteArray("[Other]\r\nURL=http://d/\r\n") << "";
        QTest::newRow("no url") << QByteArray("[InternetShortcut]\r\n") << "";
        // Passing the length keeps the leading zero byte and the bytes after it, where the
        // one-argument constructor would stop at once.
        QTest::newRow("garbage") << QByteArray("\x00\xff\xfe\x01 binary", 12) << "";
        // A byte that is not valid UTF-8 must still read back as the Thai letter this row expects.
        QTest::newRow("thai code page") << QByteArray("[InternetShortcut]\r\nURL=http://t/\xCA\r\n")
                                        << QStringLiteral("http://t/ส");
    }
    void shortcutFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, url);
        const QString path = dir_->filePath(QStringLiteral("x.url"));
        writeBytes(path, bytes);
        QCOMPARE(InternetShortcut::Read(path), url);
        // Write replaces whatever the row left in the file, and Read must give back the Thai URL
        // whole.
        QVERIFY(InternetShortcut::Write(path, QStringLiteral("http://w/ไทย")));
        QCOMPARE(InternetShortcut::Read(path), QStringLiteral("http://w/ไทย"));
    }

    void captionsBecomeSafeFileNames_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        QTest::newRow("thai") << QStringLiteral("ข่าววันนี้") << QStringLiteral("ข่าววันนี้");
        QTest::newRow("separators") << "a/b\\c:d"
                                    << "a_b_c_d";
        // Worked case: each slash becomes "_", giving ".._.._etc", and the leading dots are
        // dropped, giving "_.._etc", so the name can neither climb out of the folder nor be
        // hidden, as the ".profile" row also shows.
        QTest::newRow("parent") << "../../etc"
                                << "_.._etc";
        QTest::newRow("hidden") << ".profile"
                                << "profile";
        QTest::newRow("control") << "a\nb"
                                 << "a_b";
        // An empty caption gets the name "Favorite".
        QTest::newRow("empty") << ""
                               << "Favorite";
    }
    void captionsBecomeSafeFileNames()
    {
        QFETCH(QString, caption);
        QFETCH(QString, name);
        QCOMPARE(InternetShortcut::FileNameFor(caption), name);
    }

    void theFolderTreeSkipsDotsAndLinkLoops()
    {
        const QString longName = QString(50, QChar('n'));
        // A 50-character name, used below to check that long captions are cut.
        writeBytes(folder_ + "/" + longName + ".url", "[InternetShortcut]\r\nURL=http://long/\r\n");
        writeBytes(folder_ + "/b.url", "[InternetShortcut]\r\nURL=http://b/\r\n");
        // A file that is not a shortcut is still listed, with an empty URL.
        writeBytes(folder_ + "/A.url", "not a shortcut at all");
        QDir().mkpath(folder_ + "/Empty");
        // A folder whose name starts with a dot is left out of the tree, so it does not count
        // among the two folders.
        writeBytes(folder_ + "/.hidden/secret.url", "[InternetShortcut]\r\nURL=http://hidden/\r\n");
        writeBytes(folder_ + "/Only folders/Inner/x.url",
                   "[InternetShortcut]\r\nURL=http://x/\r\n");
        // A symbolic link back to the root, deep in the tree: following it would recurse without
        // end.
        QVERIFY(QFile::link(folder_, folder_ + "/Only folders/Inner/Loop"));

        const TFavoriteFolder tree = ReadFavoriteFolder(folder_);
        QCOMPARE(tree.Folders.size(), 2);
        QCOMPARE(tree.Folders[0].Name, QStringLiteral("Empty"));
        QCOMPARE(tree.Folders[1].Name, QStringLiteral("Only folders"));
        QCOMPARE(tree.Folders[1].Folders[0].Folders.size(), 0); // the loop is not followed
        QCOMPARE(tree.Shortcuts.size(), 3);
        QCOMPARE(tree.Shortcuts[0].Caption, QStringLiteral("A"));
        QCOMPARE(tree.Shortcuts[0].URL, QString());
        QCOMPARE(tree.Shortcuts[1].Caption, QStringLiteral("b"));
        // The 50-character name shows as its first 40 characters followed by "...".
        QCOMPARE(tree.Shortcuts[2].Caption, QString(40, QChar('n')) + "...");
    }

    void theMenuGoesWhereMenuposSays()
    {
        writeBytes(folder_ + "/Sub/Deeper/x.url", "[InternetShortcut]\r\nURL=http://x/\r\n");
        QDir().mkpath(folder_ + "/Empty");
        QMenuBar bar;
        for (const char* t : {"File", "Edit", "View", "Go", "Help"})
            bar.addMenu(QString::fromLatin1(t));
        TFavorites fav;
        fav.FavoritesFolder = folder_;
        fav.MainMenu = &bar;
        fav.SetCaption(QStringLiteral("คลังเว็บของ IE"));
        // Worked case: the bar holds File, Edit, View, Go and Help at indexes 0 to 4. Menupos 4
        // puts the favorites menu at index 3, between View and Go, and Menupos then reads 3.
        fav.Menupos = 4;
        fav.CreateMenu();
        QCOMPARE(bar.actions()[3]->text(), QStringLiteral("คลังเว็บของ IE"));
        QCOMPARE(fav.Menupos, 3);
        // The default options give the add, organise, import and export items with separators,
        // then the folders; an empty folder holds one disabled "( Empty )" item.
        QCOMPARE(texts(fav.Root()), (QStringList{"&Add to Favorites ...", "&Organize Favorites ...",
                                                 "-", "&Import Favorites ...",
                                                 "&Export Favorites ...", "-", "Empty", "Sub"}));
        QCOMPARE(texts(submenu(fav.Root(), "Empty")), QStringList{"( Empty )"});
        QVERIFY(!submenu(fav.Root(), "Empty")->actions()[0]->isEnabled());
        QCOMPARE(texts(submenu(fav.Root(), "Sub")),
                 QStringList{"Deeper"}); // folders only: no "( Empty )"

        TFavorites atEnd;
        atEnd.FavoritesFolder = dir_->filePath(QStringLiteral("none"));
        atEnd.MainMenu = &bar;
        // A position past the end puts the menu last, under the default caption; Options 0 and a
        // missing folder leave only "( Empty )".
        atEnd.Menupos = 99;
        atEnd.Options = 0;
        atEnd.CreateMenu();
        QCOMPARE(bar.actions().last()->text(), QStringLiteral("Favorites"));
        QCOMPARE(texts(atEnd.Root()), QStringList{"( Empty )"});
    }

    void itemsOpenInTheConnectedBrowser()
    {
        writeBytes(folder_ + "/site.url", "[InternetShortcut]\r\nURL=http://site/\r\n");
        writeBytes(folder_ + "/broken.url", "[InternetShortcut]\r\n");
        TFavorites fav;
        fav.FavoritesFolder = folder_;
        fav.Options = 0;
        fav.CreateMenu();
        // With Options 0 there are no command items, so the actions are the two shortcuts in name
        // order: "broken" at 0, "site" at 1.
        const QList<QAction*> items = fav.Root()->actions();
        QStringList messages;
        MessageBoxService::ScopedHandler answer([&](const MessageBoxService::Request& r) {
            messages << r.text;
            return int(MessageBoxService::IDOK);
        });
        // With no browser connected, opening an item only reports so in a message box.
        items[1]->trigger();
        QCOMPARE(messages, QStringList{"No Webbrowser connected to Favorites-menu"});

        FakeBrowser browser;
        fav.Webbrowser = &browser;
        items[1]->trigger();
        items[0]->trigger(); // no address: nothing opens
        QCOMPARE(browser.navigated, QStringList{"http://site/"});
        // OnNavigate can veto an item by setting allow to false; the browser then gets no further
        // Navigate.
        fav.OnNavigate = [](const QString&, bool& allow) { allow = false; };
        items[1]->trigger();
        QCOMPARE(browser.navigated.size(), 1);
    }

    void addWritesAShortcutAndRebuilds()
    {
        TFavorites fav;
        fav.FavoritesFolder = folder_;
        fav.Options = int(TFavOption::AddFavorites);
        fav.CreateMenu();
        FakeBrowser browser;
        fav.Webbrowser = &browser;
        // Accepting the proposed name unchanged, so the file name comes from the browser's
        // LocationName.
        fav.AskFavoriteName = [](QString&) { return true; };
        fav.AddFavoriteClick();
        fav.AddFavoriteClick(); // the same name again does not overwrite
        // Worked case: "หน้าแรก: News / Today" has its colon and each slash replaced by "_",
        // giving "หน้าแรก_ News _ Today". The second add finds that name taken and writes a " (2)"
        // file instead of overwriting.
        const QString first = folder_ + QStringLiteral("/หน้าแรก_ News _ Today.url");
        QCOMPARE(InternetShortcut::Read(first), browser.url);
        // The rebuilt menu starts with the add item and a separator, which mid(2) skips before the
        // two shortcuts.
        QVERIFY(QFile::exists(folder_ + QStringLiteral("/หน้าแรก_ News _ Today (2).url")));
        // Sorted by file name: " (2).url" comes before ".url".
        QCOMPARE(texts(fav.Root()).mid(2), (QStringList{QStringLiteral("หน้าแรก_ News _ Today (2)"),
                                                        QStringLiteral("หน้าแรก_ News _ Today")}));
        // With an empty URL, adding writes no file: the folder still holds two.
        browser.url.clear();
        fav.AddFavoriteClick();
        QCOMPARE(QDir(folder_).entryList(QDir::Files).size(), 2);
    }

    // "Organise" opens the folder through the launcher found in PATH, a
    // real process here, without waiting for it; a folder that does not
    // open is reported in a message box that names it.
    void organiseReportsAFolderThatDoesNotOpen_data()
    {
        // The launcher: none, a whole file ("#!..."), or the end of a script
        // that first writes down its arguments and waits for the test to let
        // it go on.
        QTest::addColumn<QString>("launcher");
        // A null reason means the launcher succeeds and no message box may appear.
        QTest::addColumn<QString>("reason"); // the message's last line, or no message
        QTest::newRow("no launcher") << QString() << "ไม่พบโปรแกรมสำหรับเปิดโฟลเดอร์ (xdg-open)";
        // A whole file whose interpreter does not exist, so the launcher cannot start.
        QTest::newRow("the launcher cannot run") << "#!/nonexistent/interpreter\n"
                                                 << "เรียกใช้โปรแกรม xdg-open ไม่ได้";
        QTest::newRow("the launcher fails") << "exit 4"
                                            << "โปรแกรม xdg-open เปิดโฟลเดอร์ไม่สำเร็จ (รหัส 4)";
        // The script kills its own shell, so the launcher ends by a signal rather than an exit
        // code.
        QTest::newRow("the launcher is killed") << "kill -9 $$"
                                                << "โปรแกรม xdg-open หยุดทำงานกลางคัน";
        QTest::newRow("the launcher opens it") << "exit 0" << QString();
    }
    void organiseReportsAFolderThatDoesNotOpen()
    {
        QFETCH(QString, launcher);
        QFETCH(QString, reason);
        // A folder name that is neither plain nor markup.
        const QString folder = dir_->filePath(QStringLiteral("คลัง <b>เว็บ</b> & -x"));
        QVERIFY(QDir().mkpath(folder));
        const QString bin = dir_->filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString go = dir_->filePath(QStringLiteral("go"));
        const QString arguments = dir_->filePath(QStringLiteral("arguments"));
        // Only a script tail is wrapped in the waiting script; a row starting with "#!" is written
        // as the whole file.
        const bool waits = !launcher.isNull() && !launcher.startsWith(QLatin1String("#!"));
        if (!launcher.isNull()) {
            // Worked case: the wrapper writes each argument on its own line into `arguments`, then
            // checks for `go` up to 200 times, 0.05 s apart, about 10 s in all, before running the
            // row's tail.
            const QString script =
                waits
                    ? QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" > '%1'\n"
                                     "i=0; while [ ! -e '%2' ] && [ $i -lt 200 ]; do sleep 0.05; "
                                     "i=$((i+1)); done\n%3\n")
                          .arg(arguments, go, launcher)
                    : launcher;
            const QString file = bin + QStringLiteral("/xdg-open");
            writeBytes(file, script.toUtf8());
            // Read, write and execute for the owner, so the script can run as a program.
            QVERIFY(QFile::setPermissions(file,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        // PATH holds only bin, so the "no launcher" row finds none. The scope guard restores the
        // old PATH on every exit, failed checks included.
        qputenv("PATH", bin.toUtf8());
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

        QMenuBar bar;
        TFavorites fav;
        fav.FavoritesFolder = folder;
        fav.MainMenu = &bar;
        fav.Options = int(TFavOption::OrganizeFavorites);
        fav.CreateMenu();
        QList<MessageBoxService::Request> boxes;
        MessageBoxService::ScopedHandler answer([&](const MessageBoxService::Request& r) {
            boxes << r;
            return int(MessageBoxService::IDOK);
        });
        // With only OrganizeFavorites set, the first item is the organise command.
        fav.Root()->actions().first()->trigger();
        // The command has returned, the launcher has not ended yet.
        QVERIFY(boxes.isEmpty());
        if (waits) {
            // While the launcher waits for `go`, its QProcess is still a child of the favorites
            // and nothing has been reported yet; creating `go` lets it continue.
            QTRY_VERIFY(QFile::exists(arguments));
            QVERIFY(!fav.findChildren<QProcess*>().isEmpty());
            QVERIFY(boxes.isEmpty());
            writeBytes(go, QByteArray());
            QFile written(arguments);
            QVERIFY(written.open(QIODevice::ReadOnly));
            // The folder arrives as one argument, unchanged despite its spaces, markup and
            // ampersand.
            QCOMPARE(QString::fromUtf8(written.readAll()), folder + u'\n');
        }
        // The launcher's end has been taken in.
        QTRY_VERIFY(fav.findChildren<QProcess*>().isEmpty());
        QTRY_COMPARE(boxes.size(), reason.isNull() ? 0 : 1);
        // Events are processed once more and the count checked again, so a second, late box would
        // fail the test.
        QCoreApplication::processEvents();
        QCOMPARE(boxes.size(), reason.isNull() ? 0 : 1);
        if (!reason.isNull()) {
            // The message has a fixed first line, then the folder path as it stands, then the
            // row's reason; the box has the menu bar as its owner.
            QCOMPARE(boxes[0].text,
                     QStringLiteral("ไม่สามารถเปิดโฟลเดอร์คลังเว็บได้\n") + folder + u'\n' + reason);
            QCOMPARE(boxes[0].caption, QStringLiteral("Error"));
            QCOMPARE(boxes[0].flags, unsigned(MessageBoxService::MB_ICONWARNING));
            QCOMPARE(boxes[0].owner, &bar);
        }
    }

    // The favorites go while their launcher still runs: it is ended, and
    // nothing is reported to a component that is no more.
    void aLauncherOutlivingTheFavoritesReportsNothing()
    {
        const QString bin = dir_->filePath(QStringLiteral("bin"));
        const QString file = bin + QStringLiteral("/xdg-open");
        const QString pidFile = dir_->filePath(QStringLiteral("pid"));
        // The process number appears whole, then the launcher sleeps.
        writeBytes(file, QStringLiteral("#!/bin/sh\necho $$ > '%1.new'\n/bin/mv '%1.new' '%1'\n"
                                        "exec /bin/sleep 30\n")
                             .arg(pidFile)
                             .toUtf8());
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8());
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        int boxes = 0;
        MessageBoxService::ScopedHandler answer([&](const MessageBoxService::Request&) {
            ++boxes;
            return int(MessageBoxService::IDOK);
        });
        QString pid;
        {
            TFavorites fav;
            fav.FavoritesFolder = folder_;
            // Starts the launcher without a menu, through the organise command itself.
            fav.RunOrganizeDialog();
            QTRY_VERIFY(QFile::exists(pidFile));
            QFile f(pidFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            pid = QString::fromLatin1(f.readAll()).trimmed();
            QVERIFY(!pid.isEmpty());
            // The launcher must still be running while the favorites exist.
            QVERIFY(QFile::exists(QStringLiteral("/proc/") + pid));
        }
        // By the time the favorites are destroyed at the closing brace, the launcher process is
        // already gone.
        QVERIFY(!QFile::exists(QStringLiteral("/proc/") + pid));
        // Pending events are processed, so a report queued by the launcher's end would be counted.
        QTest::qWait(0);
        QCOMPARE(boxes, 0);
    }

    void bookmarksExportAndImportBack()
    {
        // A nested folder and a query string with "&" must survive export and import unchanged.
        writeBytes(folder_ + "/News/Thai/ข่าว.url",
                   "[InternetShortcut]\r\nURL=http://th/?a=1&b=2\r\n");
        writeBytes(folder_ + "/top.url", "[InternetShortcut]\r\nURL=http://top/\r\n");
        TFavorites fav;
        fav.FavoritesFolder = folder_;
        const QString file = dir_->filePath(QStringLiteral("bookmarks.html"));
        QVERIFY(fav.ExportTo(file));

        TFavorites other;
        other.FavoritesFolder = dir_->filePath(QStringLiteral("Imported"));
        QDir().mkpath(other.FavoritesFolder);
        QVERIFY(other.ImportFrom(file));
        QCOMPARE(
            InternetShortcut::Read(other.FavoritesFolder + QStringLiteral("/News/Thai/ข่าว.url")),
            QStringLiteral("http://th/?a=1&b=2"));
        QCOMPARE(InternetShortcut::Read(other.FavoritesFolder + "/top.url"),
                 QStringLiteral("http://top/"));
        // Importing from a file that does not exist returns false.
        QVERIFY(!other.ImportFrom(dir_->filePath(QStringLiteral("missing.html"))));
    }

    // A favorite's shortcut and an exported bookmarks file keep what the
    // user made of the file they replace.
    void savesKeepTheFile_data() { SavedFile::AddRows(); }
    void savesKeepTheFile()
    {
        QFETCH(int, shape);
        QTemporaryDir dir;
        // The URL carries SavedFile's marker, so the written files can be recognised.
        const QString url = QStringLiteral("http://") + QString::fromLatin1(SavedFile::Marker);
        // The shortcut is written over a target that SavedFile prepares in the row's shape;
        // SavedFile::Verify then checks the result, and the shortcut must still read back its URL.
        const SavedFile::Setup link =
            SavedFile::Prepare(SavedFile::Shape(shape), dir.filePath(QStringLiteral("a.url")));
        QVERIFY(InternetShortcut::Write(link.path, url));
        SavedFile::Verify(link, AtomicFile::DefaultMode());
        QCOMPARE(InternetShortcut::Read(link.path), url);

        // Gives the export one shortcut carrying the marker URL.
        InternetShortcut::Write(folder_ + QStringLiteral("/top.url"), url);
        TFavorites fav;
        fav.FavoritesFolder = folder_;
        // The same preparation and check applied to an exported bookmarks file.
        const SavedFile::Setup exported = SavedFile::Prepare(
            SavedFile::Shape(shape), dir.filePath(QStringLiteral("bookmarks.html")));
        QVERIFY(fav.ExportTo(exported.path));
        SavedFile::Verify(exported, AtomicFile::DefaultMode());
    }
    void savesUnderUmask077()
    {
        // Outside the child, the test runs itself again in a child process under umask 077 and
        // passes or fails by its result.
        if (!SavedFile::InUmaskChild()) {
            QVERIFY(SavedFile::RunUnderUmask(077, "savesUnderUmask077"));
            return;
        }
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("new.url"));
        QVERIFY(InternetShortcut::Write(link, QStringLiteral("http://x/")));
        // 0600 is read and write for the owner only, nothing for group or others, as a 077 mask
        // requires for a new file.
        QCOMPARE(SavedFile::ModeOf(link), mode_t(0600));
        TFavorites fav;
        fav.FavoritesFolder = folder_;
        const QString exported = dir.filePath(QStringLiteral("bookmarks.html"));
        QVERIFY(fav.ExportTo(exported));
        QCOMPARE(SavedFile::ModeOf(exported), mode_t(0600));
    }
};

// Creates the application object and runs each private slot of the test class.
QTEST_MAIN(TestFavorites)
#include "test_favorites.moc"
