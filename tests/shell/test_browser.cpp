/*
 * Drives TF_Browser windows built on FakeWebBrowser inside one real TF_Main that lives for the
 * whole run. Each test opens windows with open() and plays the control's part by emitting its
 * signals. It then checks the window, the main window and the shared globals such as CurrentURL,
 * ChildMaximized and AdvanceWebTarget. cleanup() closes every window after each test, so each test
 * starts from no windows. History and settings on the main window are not reset, so tests that
 * depend on them set them first.
 */
#include "FakeWebBrowser.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "shell/browser/FrmAdvanceWeb.h"
#include "shell/browser/FrmBrowser.h"
#include "shell/data/BrowserSettings.h"
#include "shell/main/FrmMain.h"
#include "toolkit/Controls.h"

#include "QuietHome.h"
#include "TestServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The browser window on a fake control, inside a real main window.
class TestBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // The BrowserControl factory set in initTestCase makes windows that the main window opens by
    // itself (Ctrl+N, a page's new window, reopened windows) use fakes too.
    TTestServices services_;
    // One main window for the whole run, freed in cleanupTestCase before the application object
    // goes away.
    std::unique_ptr<TF_Main> main_;

    struct Window
    {
        TF_Browser* form;
        FakeWebBrowser* control;
    };

    // Only raw pointers are kept. As closingClearsEveryReference checks, the control is freed
    // together with its window, and cleanup closes any window a test leaves open.
    Window open()
    {
        auto* control = new FakeWebBrowser;
        auto* form = new TF_Browser(*main_, control);
        return {form, control};
    }

    static QStringList numbered(const QString& stem, int count)
    {
        QStringList list;
        for (int i = 1; i <= count; ++i)
            list << QStringLiteral("http://%1%2/").arg(stem).arg(i);
        return list;
    }

    // Completes a page in the window as the control would report it.
    static void complete(Window w, const QString& url, const QString& title)
    {
        // Emits navigate-complete, then the title, then document-complete, in that order for every
        // page. The back list and history tests rely on this order.
        emit w.control->NavigateComplete2(url, true);
        emit w.control->TitleChange(title);
        emit w.control->DocumentComplete(url, true);
    }

    void closeAll()
    {
        // Works on a copy, because Close() changes WindowList. Null QPointers are windows that are
        // already freed.
        const QList<QPointer<TForm>> windows = main_->WindowList;
        for (const QPointer<TForm>& form : windows)
            if (form)
                form->Close();
        // Waits because freeing a window is deferred. qWait(0) then lets the events still queued
        // run before the next test.
        QTRY_COMPARE(main_->WindowCount(), 0);
        QTest::qWait(0);
    }

private slots:
    void initTestCase()
    {
        // Closing browser windows must not end the event loop in the middle of a test.
        QApplication::setQuitOnLastWindowClosed(false);
        // Gives the program a home and a registry file inside the temporary directory. The saved
        // window list written in the cascade test and the start-page value written in the home
        // test land there.
        QVERIFY(UseQuietHome(dir_.path(), dir_.filePath(QStringLiteral("registry.reg"))));
        services_.BrowserControl = [] { return new FakeWebBrowser; };
        main_ = std::make_unique<TF_Main>(services_);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }

    // Runs after every test, so window counts in the next test start at zero.
    void cleanup() { closeAll(); }

    // Frees the main window while the QApplication still exists.
    void cleanupTestCase() { main_.reset(); }

    void creationRegistersAndPublishes()
    {
        Window w = open();
        // Before any title arrives, the caption shows the untitled placeholder.
        QCOMPARE(w.form->Caption(), QStringLiteral("Brevant++ (Untitled Document)"));
        QCOMPARE(w.form->SB_Go->Caption(), QStringLiteral("ไป"));
        QCOMPARE(main_->WindowCount(), 1);
        QCOMPARE(main_->TC_Pages->tabText(0), QStringLiteral("(ยังไม่ได้เปิด)"));
        QCOMPARE(main_->ActiveWebBrowser(), w.control);
        QCOMPARE(main_->ActiveChild(), w.form);
        QVERIFY(w.form->SelfRef);
        QVERIFY(w.form->IsActive);
        // The window's control carries the window's options.
        QCOMPARE(w.control->DownloadMask(), 0x70u);
        QCOMPARE(w.control->UIMask(), 0x84u);
        QCOMPARE(w.control->UserAgent(), QStringLiteral("Brevant++ 1.00 SE"));
        QCOMPARE(w.control->PrintOptions()->Margins()->Left, 19.05);
        QCOMPARE(w.control->PrintOptions()->Header, QStringLiteral("&w&bPage &p of &P"));
        // Printing stays off until a page has completed a navigation; activationPublishesTheWindow
        // sees it turn on.
        QVERIFY(!main_->N_Print->isEnabled());
        // The back list button stays off until completed pages fill the back list.
        QVERIFY(!w.form->SB_SelBack->isEnabled());
        // The bottom row's speed buttons: back, forward and the back list
        // flat, go flat with its caption, stop and the menu plain.
        for (TRxSpeedButton* b : {w.form->SB_Back, w.form->SB_Next, w.form->SB_SelBack}) {
            QVERIFY(b->Flat());
            QVERIFY(!b->Transparent());
            QVERIFY(!b->Glyph().isNull());
            // Magenta pixels of each glyph are drawn as transparent.
            QCOMPARE(b->ButtonGlyph().TransparentColor(), qRgb(255, 0, 255));
        }
        QVERIFY(w.form->SB_Go->Flat());
        QVERIFY(!w.form->SB_Stop->Flat());
        QVERIFY(!w.form->SB_Stop->Glyph().isNull());
        QVERIFY(!w.form->SB_ShowMenu->Glyph().isNull());
    }

    // Typing into the address box with the history behind it.
    void suggestionsFromTheHistory_data()
    {
        QTest::addColumn<int>("matching");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1") << 1 << true;
        QTest::newRow("20") << 20 << true;
        QTest::newRow("21") << 21 << false;
    }
    void suggestionsFromTheHistory()
    {
        QFETCH(int, matching);
        // Gives `matching` entries that contain "match" and one that does not.
        main_->Data.URLHistory = numbered("match", matching) + QStringList{"http://other/"};
        Window w = open();
        // The setting is set after the window opens, which shows it is read when the text changes.
        main_->Settings.UseCC = true;
        w.form->CB_URL->SetText(QStringLiteral("match"));
        w.form->CB_URLChange();
        // The list shows for up to 20 matches and stays hidden at 21.
        QTEST(w.form->LB_URL->isVisibleTo(w.form), "shown");
    }

    void keysInTheSuggestionList()
    {
        main_->Data.URLHistory = {"http://hello/", "http://help/", "http://other/"};
        main_->Settings.UseCC = true;
        Window w = open();
        w.form->CB_URL->SetText(QStringLiteral("http://hel"));
        w.form->CB_URLChange();
        QVERIFY(w.form->LB_URL->isVisibleTo(w.form));
        QCOMPARE(w.form->LB_URL->count(), 2);

        // A printable key typed in the list is added to the box's text and the list is filtered
        // again. True means the list handled the key.
        QVERIFY(w.form->LB_URLKeyPress(QLatin1Char('l')));
        QCOMPARE(w.form->CB_URL->Text(), QStringLiteral("http://hell"));
        QCOMPARE(w.form->LB_URL->count(), 1);

        // Backspace (8) removes the last character and widens the list again.
        QVERIFY(w.form->LB_URLKeyPress(QChar(8)));
        QCOMPARE(w.form->CB_URL->Text(), QStringLiteral("http://hel"));
        QCOMPARE(w.form->LB_URL->count(), 2);

        // Escape (27) hides the list and keeps the typed text.
        QVERIFY(w.form->LB_URLKeyPress(QChar(27)));
        QVERIFY(!w.form->LB_URL->isVisibleTo(w.form));
        QCOMPARE(w.form->CB_URL->Text(), QStringLiteral("http://hel"));

        // With the list shown again, Enter goes to the typed text.
        w.form->CB_URLChange();
        QVERIFY(w.form->LB_URL->isVisibleTo(w.form));
        QVERIFY(w.form->CB_URLKeyPress(QChar(13))); // handed to the list
        QVERIFY(!w.form->LB_URL->isVisibleTo(w.form));
        // Only the typed text is opened, not a list entry.
        QCOMPARE(w.control->navigated, QStringList{"http://hel"});

        // No suggestions while the setting is off.
        main_->Settings.UseCC = false;
        // With the setting off, a change shows no list even when entries match.
        w.form->CB_URLChange();
        QVERIFY(!w.form->LB_URL->isVisibleTo(w.form));
    }

    // Keys through the window: typing shows the list without touching the
    // text, moving in the list with the keys puts the entry into the box as
    // a click does, and Enter opens what the box then holds.
    void suggestionChosenWithTheKeys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<bool>("listShown");
        QTest::addColumn<QStringList>("navigated");
        const QString first = QStringLiteral("http://127.0.0.1:8111/index.html");
        const QString second = QStringLiteral("http://127.0.0.2/");
        const QString third = QStringLiteral("http://10.127.0.3/");
        // Enter with no move in the list opens the typed text as it is.
        QTest::newRow("typed, Enter")
            << "127.0" << QList<int>{Qt::Key_Return} << "127.0" << false << QStringList{"127.0"};
        QTest::newRow("Down") << "127.0" << QList<int>{Qt::Key_Down} << first << true
                              << QStringList();
        QTest::newRow("Down, Enter") << "127.0" << QList<int>{Qt::Key_Down, Qt::Key_Return} << first
                                     << false << QStringList{first};
        QTest::newRow("keypad Enter") << "127.0" << QList<int>{Qt::Key_Down, Qt::Key_Enter} << first
                                      << false << QStringList{first};
        QTest::newRow("Down, Down, Enter")
            << "127.0" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << second << false
            << QStringList{second};
        QTest::newRow("Down, Down, Up, Enter")
            << "127.0" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}
            << first << false << QStringList{first};
        // End jumps to the last of the three matches.
        QTest::newRow("Down, End, Enter")
            << "127.0" << QList<int>{Qt::Key_Down, Qt::Key_End, Qt::Key_Return} << third << false
            << QStringList{third};
        // The entry the box already holds hides the list, as a click does.
        QTest::newRow("the same text")
            << second << QList<int>{Qt::Key_Down} << second << false << QStringList();
        QTest::newRow("the same text, Enter") << second << QList<int>{Qt::Key_Down, Qt::Key_Return}
                                              << second << false << QStringList{second};
        // After a move, typing goes on from the chosen entry.
        QTest::newRow("Down, Backspace")
            << "127.0" << QList<int>{Qt::Key_Down, Qt::Key_Backspace}
            << QStringLiteral("http://127.0.0.1:8111/index.htm") << true << QStringList();
    }
    void suggestionChosenWithTheKeys()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        main_->Data.URLHistory = {"http://127.0.0.1:8111/index.html", "http://127.0.0.2/",
                                  "http://other/", "http://10.127.0.3/"};
        main_->Settings.UseCC = true;
        Window w = open();
        // Real key events need the main window active and the box focused.
        main_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main_.get()));
        w.form->CB_URL->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w.form->CB_URL);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        // Filling, showing and focusing the list leave the typed text.
        QVERIFY(w.form->LB_URL->isVisibleTo(w.form));
        // Once the list shows, focus moves to it, so the loop below sends each key to whichever
        // widget holds focus at that moment.
        QCOMPARE(QApplication::focusWidget(), w.form->LB_URL);
        QCOMPARE(w.form->CB_URL->Text(), typed);
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTEST(w.form->CB_URL->Text(), "boxText");
        QTEST(w.form->LB_URL->isVisibleTo(w.form), "listShown");
        QTEST(w.control->navigated, "navigated");
    }

    // A click puts the entry into the box once; a second click on it hides
    // the list.
    void suggestionChosenWithTheMouse()
    {
        main_->Data.URLHistory = {"http://hello/", "http://help/"};
        main_->Settings.UseCC = true;
        Window w = open();
        w.form->CB_URL->setFocus();
        // Typing "hel" through the line edit fires the change handler, which fills the list with
        // both entries.
        QTest::keyClicks(w.form->CB_URL->lineEdit(), QStringLiteral("hel"));
        QVERIFY(w.form->LB_URL->isVisibleTo(w.form));
        QListWidget* list = w.form->LB_URL;
        const QPoint second = list->visualItemRect(list->item(1)).center();
        // The first click on an entry copies it into the box and leaves the list open.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(w.form->CB_URL->Text(), QStringLiteral("http://help/"));
        QVERIFY(list->isVisibleTo(w.form));
        // A second click on the entry that the box already holds hides the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
        QVERIFY(!list->isVisibleTo(w.form));
        QCOMPARE(w.form->CB_URL->Text(), QStringLiteral("http://help/"));
        // Mouse choices only fill the box, they never navigate.
        QVERIFY(w.control->navigated.isEmpty());
    }

    void enterInTheAddressBoxNavigates()
    {
        Window w = open();
        w.form->CB_URL->SetText(QStringLiteral("http://typed/"));
        // With no list shown, false leaves Enter to the box as well. It navigates and adds the
        // text to the box's items.
        QVERIFY(!w.form->CB_URLKeyPress(QChar(13))); // the box sees Enter too
        QCOMPARE(w.control->navigated, QStringList{"http://typed/"});
        QVERIFY(w.form->CB_URL->Items()->lines().contains(QStringLiteral("http://typed/")));
        // The Go button opens the same text again, so the control sees two navigations.
        w.form->SB_GoClick();
        QCOMPARE(w.control->navigated.size(), 2);
    }

    // Cascade leaves every window big enough to use: the window area less
    // one title bar's offset for each window behind it, at least two-thirds
    // of the area each way, the active window in front and last.
    void cascadeKeepsTheWindowsUsable_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("tiled") << "tiled";
        QTest::newRow("restored from maximised") << "restored";
        QTest::newRow("maximised") << "maximised";
        QTest::newRow("reopened at start") << "reopened";
    }
    void cascadeKeepsTheWindowsUsable()
    {
        QFETCH(QString, before);
        // A fixed size gives a window area big enough for the size checks below.
        main_->resize(800, 600);
        if (before == QLatin1String("reopened")) {
            QFile saved(QDir(dir_.path()).filePath(QStringLiteral("brevantwindow.dat")));
            QVERIFY(saved.open(QIODevice::WriteOnly));
            // Three saved addresses, one per CRLF line, for start-up to reopen.
            saved.write("http://one/\r\nhttp://two/\r\nhttp://three/\r\n");
            saved.close();
            // Every message box is answered Yes while this handler is in scope.
            MessageBoxService::ScopedHandler yes(
                [](const MessageBoxService::Request&) { return int(MessageBoxService::IDYES); });
            // With FirstStart false and StartMode 0, start-up opens nothing besides the saved
            // windows.
            main_->FirstStart = false;
            main_->Settings.StartMode = 0;
            main_->Timer1Timer();
            // Removing the file keeps later tests from reopening these windows.
            QVERIFY(saved.remove());
        } else {
            for (int i = 0; i < 3; ++i)
                open();
        }
        QList<QMdiSubWindow*> subs = main_->MDIClient->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(subs.size(), 3);
        if (before == QLatin1String("tiled")) {
            main_->N3Click();
            main_->TileChildren();
        } else if (before == QLatin1String("restored")) {
            subs[2]->showMaximized();
            // The shared flag follows a window's maximised state.
            QVERIFY(ChildMaximized);
            subs[2]->showNormal();
        } else if (before == QLatin1String("maximised")) {
            subs[2]->showMaximized();
        }
        QMdiSubWindow* active = subs[1];
        main_->MDIClient->setActiveSubWindow(active);
        // The flag is forced on, so the test can see that cascading clears it.
        ChildMaximized = true;

        main_->RSB_CascadeWindowClick();
        QApplication::processEvents();

        QVERIFY(!ChildMaximized);
        // The viewport's rect is the area the windows are arranged in.
        const QRect area = main_->MDIClient->viewport()->rect();
        QVERIFY2(area.width() > 300 && area.height() > 200, "a window area to arrange in");
        const QList<QMdiSubWindow*> stack =
            main_->MDIClient->subWindowList(QMdiArea::StackingOrder);
        QCOMPARE(stack.size(), 3);
        QCOMPARE(stack.last(), active);
        QCOMPARE(main_->MDIClient->activeSubWindow(), active);
        QCOMPARE(main_->ActiveChild(), active->widget());
        // The offset is about a title bar: the height above the window's
        // contents.
        const int titleBar = active->widget()->geometry().top();
        const QPoint step = stack[1]->geometry().topLeft() - stack[0]->geometry().topLeft();
        // The step must be the same on both axes and between half and twice the title bar.
        QVERIFY2(step.x() == step.y() && step.y() >= titleBar / 2 && step.y() <= titleBar * 2,
                 qPrintable(QStringLiteral("step %1,%2, title bar %3")
                                .arg(step.x())
                                .arg(step.y())
                                .arg(titleBar)));
        for (int i = 0; i < stack.size(); ++i) {
            const QRect r = stack[i]->geometry();
            const QString shown = QStringLiteral("window %1 at %2,%3 %4x%5 in %6x%7")
                                      .arg(i)
                                      .arg(r.x())
                                      .arg(r.y())
                                      .arg(r.width())
                                      .arg(r.height())
                                      .arg(area.width())
                                      .arg(area.height());
            QVERIFY2(!stack[i]->isMaximized() && !stack[i]->isMinimized(), qPrintable(shown));
            // Window i sits i steps from the corner, with the active window last in the stack and
            // so in front.
            QVERIFY2(r.topLeft() == area.topLeft() + step * i, qPrintable(shown));
            // Three windows take two steps, so each is 2 * step smaller than the area on each
            // axis.
            QVERIFY2(r.width() == area.width() - 2 * step.x(), qPrintable(shown));
            QVERIFY2(r.height() == area.height() - 2 * step.y(), qPrintable(shown));
            // Each window also keeps at least two-thirds of the area each way.
            QVERIFY2(3 * r.width() >= 2 * area.width() && 3 * r.height() >= 2 * area.height(),
                     qPrintable(shown));
            QVERIFY2(area.contains(r), qPrintable(shown));
        }
    }

    void completedPagesFillTheBackList()
    {
        // Starts from an empty history so the history check below is exact.
        main_->Data.URLHistory.clear();
        Window w = open();
        complete(w, "http://a/", "A");
        complete(w, "http://b/", "B&C");
        complete(w, "http://a/", "A");
        complete(w, "http://untitled/", "");
        // After pages a, b, a and an untitled one, the back list holds b then a, each once. Titles
        // are stored beside the URLs with '&' as given.
        QCOMPARE(w.form->BackURLs, (QStringList{"http://b/", "http://a/"}));
        QCOMPARE(w.form->BackTitles, (QStringList{"B&C", "A"}));
        QVERIFY(w.form->SB_SelBack->isEnabled());
        QTest::mouseClick(w.form->SB_SelBack, Qt::LeftButton);
        // The list pops up above the button.
        QVERIFY(w.form->PM_SelURL->isVisible());
        QVERIFY(w.form->PM_SelURL->geometry().top() <
                w.form->SB_SelBack->mapToGlobal(QPoint(0, 0)).y());
        const QList<QAction*> items = w.form->PM_SelURL->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("B&C"));
        // Choosing the second entry navigates to its URL.
        items[1]->trigger();
        QCOMPARE(w.control->navigated.last(), QStringLiteral("http://a/"));
        w.form->PM_SelURL->close();
        // The history takes each address once, without its trailing slash.
        QCOMPARE(main_->Data.URLHistory, (QStringList{"http://a", "http://b", "http://untitled"}));
        // The current page is recorded without its trailing slash, even though it has no title.
        QCOMPARE(w.form->PageURL, QStringLiteral("http://untitled"));
        QCOMPARE(CurrentURL, QStringLiteral("http://untitled"));
    }

    void titleShowsOnTheTabDoubled()
    {
        Window w = open();
        emit w.control->TitleChange(QStringLiteral("A&B"));
        QCOMPARE(w.form->Caption(), QStringLiteral("Brevant++ (A&B)"));
        // Tab text treats '&' as a mnemonic marker, so the tab shows it doubled while the caption,
        // PageTitle and CurrentTitle keep it single.
        QCOMPARE(main_->TC_Pages->tabText(main_->IndexOfChild(w.form)), QStringLiteral("A&&B"));
        QCOMPARE(w.form->PageTitle, QStringLiteral("A&B"));
        QCOMPARE(CurrentTitle, QStringLiteral("A&B"));
    }

    void homeIsTheEnginesHomePage()
    {
        Window w = open();
        w.form->GoHome();
        // With no start page stored, Home falls back to MakerHomePage().
        QCOMPARE(w.control->navigated.last(), MakerHomePage());
        TRegistry reg;
        reg.RootKey = RegRoot::HKEY_CURRENT_USER;
        // The start page is written under the current user's key in the test's registry file.
        QVERIFY(reg.OpenKey(QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"), true));
        reg.WriteString(QStringLiteral("Start Page"), QStringLiteral("http://home.example/"));
        w.form->GoHome();
        QCOMPARE(w.control->navigated.last(), QStringLiteral("http://home.example/"));
        // Home also puts the address into the box.
        QCOMPARE(w.form->CB_URL->Text(), QStringLiteral("http://home.example/"));
        // The value is deleted so that later tests see no start page.
        QVERIFY(reg.DeleteValue(QStringLiteral("Start Page")));
    }

    void busyAndIdle()
    {
        Window w = open();
        emit w.control->DownloadBegin();
        emit w.control->DownloadBegin();
        // Each DownloadBegin counts up, and while the count is above zero the status panel
        // replaces the address box.
        QVERIFY(w.form->P_Stat->isVisibleTo(w.form));
        QVERIFY(!w.form->CB_URL->isVisibleTo(w.form));
        emit w.control->DownloadComplete();
        // One completion out of two leaves the panel shown.
        QVERIFY(w.form->P_Stat->isVisibleTo(w.form));
        emit w.control->DownloadComplete();
        emit w.control->DownloadComplete(); // never below zero
        QCOMPARE(w.form->DownloadCount, 0);
        QVERIFY(!w.form->P_Stat->isVisibleTo(w.form));

        emit w.control->StatusTextChange(QStringLiteral("Opening page http://x/..."));
        QVERIFY(w.form->P_Stat->isVisibleTo(w.form));
        emit w.control->StatusTextChange(QStringLiteral("Done."));
        // Only the exact text "Done" hides the panel, so "Done." keeps it shown.
        QVERIFY(w.form->P_Stat->isVisibleTo(w.form));
        emit w.control->StatusTextChange(QStringLiteral("Done"));
        QVERIFY(!w.form->P_Stat->isVisibleTo(w.form));
        emit w.control->StatusTextChange(QStringLiteral("a&b"));
        // Status text reaches both the window's label and the main status bar with '&' doubled.
        QCOMPARE(w.form->L_Stat->Caption(), QStringLiteral("a&&b"));
        QCOMPARE(main_->S_Status->SimpleText(), QStringLiteral("a&&b"));

        emit w.control->ProgressChange(30, 60);
        // 30 of 60 gives 50 per cent.
        QCOMPARE(w.form->G_Progress->value(), 50);
        emit w.control->ProgressChange(-1, 60);
        emit w.control->ProgressChange(10, 0);
        // A negative progress or a zero maximum is ignored, so the bar keeps 50.
        QCOMPARE(w.form->G_Progress->value(), 50);

        // Marks the window busy by hand, so stop has something to end.
        w.form->SetBusy(true);
        w.form->SB_StopClick();
        QVERIFY(!w.form->P_Stat->isVisibleTo(w.form));
        QCOMPARE(w.control->calls.last(), QStringLiteral("Stop"));

        // The main window's stop is the window's own stop command.
        emit w.control->DownloadBegin();
        emit w.control->DownloadBegin();
        w.control->calls.clear();
        // The main window's stop resets the count to zero, shows the box again and calls Stop on
        // the control exactly once.
        main_->RSB_StopClick();
        QCOMPARE(w.form->DownloadCount, 0);
        QVERIFY(!w.form->P_Stat->isVisibleTo(w.form));
        QVERIFY(w.form->CB_URL->isVisibleTo(w.form));
        QCOMPARE(w.control->calls, QStringList{QStringLiteral("Stop")});
        emit w.control->DownloadComplete(); // the count stays at zero
        QCOMPARE(w.form->DownloadCount, 0);
    }

    void navigationShowsTheZone()
    {
        Window w = open();
        w.form->Navigate(QStringLiteral("file:///tmp/x.html"));
        // A file URL is shown as the local computer's zone and an http URL as the Internet zone.
        QCOMPARE(w.form->IM_NetInfo->Hint(), QStringLiteral("My Computer"));
        w.form->Navigate(QStringLiteral("http://www.example.com/"));
        QCOMPARE(w.form->IM_NetInfo->Hint(), QStringLiteral("Internet"));
        // Navigating also shows the status panel.
        QVERIFY(w.form->P_Stat->isVisibleTo(w.form));
        QVERIFY(!w.control->fpExceptions);
    }

    void backAndForwardButtonsFollowTheControl()
    {
        Window w = open();
        emit w.control->CommandStateChange(CSC_NAVIGATEBACK, true);
        QVERIFY(main_->RSB_Back->isEnabled());
        QVERIFY(w.form->SB_Back->isEnabled());
        // Back and forward are tracked apart, so enabling back leaves forward off.
        QVERIFY(!main_->RSB_Forward->isEnabled());
        emit w.control->CommandStateChange(CSC_NAVIGATEFORWARD, true);
        QVERIFY(main_->RSB_Forward->isEnabled());
        // The forward state reaches the main window's button and its menu item too.
        QVERIFY(main_->MNU_NextPage->isEnabled());
        // An unknown command number changes nothing, so CanGoBack stays set.
        emit w.control->CommandStateChange(99, false); // ignored
        QVERIFY(w.form->CanGoBack);
        QTest::mouseClick(w.form->SB_Back, Qt::LeftButton);
        QTest::mouseClick(w.form->SB_Next, Qt::LeftButton);
        // The window's own buttons call the control's GoBack and GoForward.
        QCOMPARE(w.control->calls.mid(w.control->calls.size() - 2),
                 (QStringList{"GoBack", "GoForward"}));
    }

    void acceleratorsRunTheMainWindowsCommands()
    {
        Window w = open();
        // Save is disabled in the menu because no page is loaded, yet Ctrl+S below still reaches
        // the control.
        QVERIFY(!main_->N_SaveHTML->isEnabled()); // no page loaded
        bool handled = false;
        emit w.control->TranslateAccelerator(Qt::Key_S, Qt::ControlModifier, &handled);
        QCOMPARE(w.control->calls.count(QStringLiteral("SaveAs")), 1);
        // S without Ctrl is not an accelerator and calls nothing.
        emit w.control->TranslateAccelerator(Qt::Key_S, Qt::NoModifier, &handled);
        QCOMPARE(w.control->calls.count(QStringLiteral("SaveAs")), 1);
        QVERIFY(!handled); // the page handles the key as well
        const int windows = main_->WindowCount();
        // Ctrl+N opens a new window through the services' control factory.
        emit w.control->TranslateAccelerator(Qt::Key_N, Qt::ControlModifier, &handled);
        QCOMPARE(main_->WindowCount(), windows + 1);
    }

    void activationPublishesTheWindow()
    {
        Window a = open();
        Window b = open();
        // The window opened last is the active one.
        QCOMPARE(main_->ActiveChild(), b.form);
        // Only window a completes a page, so the checks below show its state being published.
        emit a.control->NavigateComplete2(QStringLiteral("http://first/"), true);
        main_->MDIClient->setActiveSubWindow(a.form->MDIFrame());
        QCOMPARE(main_->ActiveChild(), a.form);
        QCOMPARE(main_->ActiveWebBrowser(), a.control);
        QVERIFY(a.form->IsActive);
        QVERIFY(!b.form->IsActive);
        // Activating a window sets CurrentURL to its page without the trailing slash.
        QCOMPARE(CurrentURL, QStringLiteral("http://first"));
        // The tab bar follows the active window.
        QCOMPARE(main_->TC_Pages->currentIndex(), main_->IndexOfChild(a.form));
        QVERIFY(main_->N_Print->isEnabled());
    }

    void maximisingIsShared()
    {
        Window a = open();
        auto* sub = a.form->MDIFrame();
        sub->showNormal();
        QVERIFY(!ChildMaximized);
        sub->showMaximized();
        QVERIFY(ChildMaximized);
        Window b = open();
        // A new window opens maximised while the shared flag is set.
        QVERIFY(b.form->MDIFrame()->isMaximized());
    }

    void newWindowFromAPageCopiesTheOptions()
    {
        Window w = open();
        // The options that the created window must inherit.
        w.control->SetDownloadOptions({DLCTL_NO_SCRIPTS});
        TWebBrowser* created = nullptr;
        bool cancel = false;
        // A page asking for a new window gets a fresh window from the main window. The created
        // control comes back through the pointer and the request is not cancelled.
        emit w.control->NewWindow2(&created, &cancel);
        QVERIFY(created);
        QVERIFY(!cancel);
        QCOMPARE(created->DownloadOptions(), TDownloadControlOptions{DLCTL_NO_SCRIPTS});
        QCOMPARE(main_->WindowCount(), 2);
        // The new window becomes the active one.
        QCOMPARE(main_->ActiveWebBrowser(), created);
    }

    // Closing clears every reference to the window and its control, and the
    // window is freed only after the event that closed it has returned.
    void closingClearsEveryReference()
    {
        Window w = open();
        QPointer<TF_Browser> form = w.form;
        QPointer<FakeWebBrowser> control = w.control;
        TF_AdvanceWeb dialog;
        // The options dialog targets this control, so closing must clear that target too.
        dialog.ShowOptions(control);
        control->SetDownloadOptions({DLCTL_DLIMAGES, DLCTL_NO_SCRIPTS, DLCTL_NO_JAVA,
                                     DLCTL_NO_RUNACTIVEXCTLS, DLCTL_PRAGMA_NO_CACHE});
        // Back enabled before closing, so the test can see closing turn it off.
        emit control->CommandStateChange(CSC_NAVIGATEBACK, true);
        bool canClose = true;
        emit control->CloseQuery(&canClose); // a script closes the window
        QVERIFY(form);                       // not inside the control's event
        QVERIFY(!form->SelfRef);
        // Closing clears the no-scripts, no-Java and no-ActiveX flags and keeps the image and
        // no-cache flags.
        QCOMPARE(control->DownloadOptions(),
                 (TDownloadControlOptions{DLCTL_DLIMAGES, DLCTL_PRAGMA_NO_CACHE}));
        // The control is sent to a blank page before it is released.
        QCOMPARE(control->navigated, QStringList{"about:blank"});
        QVERIFY(!main_->ActiveWebBrowser());
        QVERIFY(!main_->ActiveChild());
        QVERIFY(AdvanceWebTarget.isNull());
        QVERIFY(!main_->RSB_Back->isEnabled());
        QVERIFY(!main_->RSB_Forward->isEnabled());
        // The main window stops counting the window at once, although it is freed later.
        QCOMPARE(main_->WindowCount(), 0);
        QTRY_VERIFY(form.isNull());
        QVERIFY(control.isNull());
    }

    void eventsAfterClosingDoNothing()
    {
        Window w = open();
        // A null SelfRef marks the window as closed, so the events below must be ignored.
        w.form->SelfRef = nullptr;
        emit w.control->TitleChange(QStringLiteral("late"));
        emit w.control->DocumentComplete(QStringLiteral("http://late/"), true);
        QVERIFY(w.form->BackURLs.isEmpty());
        QCOMPARE(w.form->PageTitle, QString());
        TWebBrowser* created = nullptr;
        bool cancel = false;
        emit w.control->NewWindow2(&created, &cancel);
        // A closed window cancels a page's request for a new window and creates none.
        QVERIFY(cancel);
        QVERIFY(!created);
        // SelfRef is restored so that cleanup closes this window the normal way.
        w.form->SelfRef = w.form;
    }

    // While a modal command of the control runs, a close that the page asks
    // for or the user's close command waits for its end; a window freed
    // with a command still running (the program's end) hears nothing that
    // the control announces on its way.
    void aCloseWaitsForTheControlsModalCommand()
    {
        Window w = open();
        QPointer<TF_Browser> form = w.form;
        // The fake now reports a modal command as running until EndCommand.
        w.control->BeginCommand();
        bool canClose = true;
        emit w.control->CloseQuery(&canClose);
        main_->N_CloseWindowClick();
        // Lets queued events run, so a close that was wrongly deferred would already have
        // happened.
        QTest::qWait(0);
        QVERIFY(form);
        QVERIFY(form->SelfRef);
        QCOMPARE(main_->WindowCount(), 1);
        // The end of the command carries out the held close.
        w.control->EndCommand();
        QVERIFY(!form->SelfRef);
        QTRY_VERIFY(form.isNull());
        QCOMPARE(main_->WindowCount(), 0);

        Window v = open();
        v.control->BeginCommand();
        // A close during the command is held, so SelfRef stays set.
        v.form->CloseWindow();
        QVERIFY(v.form->SelfRef);
        // Deleting the window directly, with the command still running, must still take it off the
        // main window's list.
        delete v.form;
        QTRY_COMPARE(main_->WindowCount(), 0);
    }

    void closingTheLastWindowDisablesBackAndForward()
    {
        Window a = open();
        Window b = open();
        emit b.control->CommandStateChange(CSC_NAVIGATEBACK, true);
        QVERIFY(main_->RSB_Back->isEnabled());
        b.form->CloseWindow();
        // After b closes, the main window shows either a or nothing, never the freed control.
        QVERIFY(!main_->ActiveWebBrowser() || main_->ActiveWebBrowser() == a.control);
        a.form->CloseWindow();
        QTRY_COMPARE(main_->WindowCount(), 0);
        QVERIFY(!main_->ActiveWebBrowser());
        // With no windows left, back and forward in the main window are off.
        QVERIFY(!main_->RSB_Back->isEnabled());
        QVERIFY(!main_->RSB_Forward->isEnabled());
    }

    void closeAfterLoadClosesAtTheNextDocument()
    {
        Window w = open();
        QPointer<TF_Browser> form = w.form;
        w.form->CloseAfterLoad = true;
        // A completion with false as its flag leaves the window open.
        emit w.control->DocumentComplete(QStringLiteral("http://frame/"), false);
        QVERIFY(form->SelfRef);
        // The first completion with true closes the window, and it is freed later.
        emit w.control->DocumentComplete(QStringLiteral("http://ad/"), true);
        QVERIFY(!form->SelfRef);
        QTRY_VERIFY(form.isNull());
    }
};

// A full QApplication is needed, since these tests create and show widgets.
QTEST_MAIN(TestBrowser)
#include "test_browser.moc"
