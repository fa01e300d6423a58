/*
 * Tests the settings dialog against one main window shared by the whole run. initTestCase points
 * the program's home and registry at a temporary folder through environment variables, installs a
 * message box handler that records each text and returns answer_, and builds the window. init
 * resets the settings, the banner list and the two banner hooks before each test, because the
 * window outlives every test. Each test makes a fresh dialog through dialog(), drives its controls
 * or calls its click handlers directly, and checks what reached main_->Settings or main_->Data.
 * Banner entry and the page it offers can be replaced through SetBannerEntryDialog and
 * SetCurrentPageSource; two tests run without those replacements.
 */
#include "FakeWebBrowser.h"

#include "platform/MessageBox.h"
#include "shell/browser/FrmBrowser.h"
#include "shell/dialogs/FrmSetup.h"
#include "shell/favorites/FrmEnterURLData.h"
#include "shell/main/FrmMain.h"
#include "toolkit/Controls.h"

#include "ModalWindow.h"
#include "TestServices.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace MessageBoxService;

class TestFrmSetup : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    TTestServices services_;
    std::unique_ptr<TF_Main> main_;
    // Texts of the message boxes shown in the current test, in order; cleared by init.
    QStringList boxes_;
    // What every message box returns. It is reset to IDYES in init, so a test that refuses a box
    // does not affect the next one.
    int answer_ = IDYES;
    // Stays installed for the whole run and is destroyed with the test object.
    std::unique_ptr<ScopedHandler> handler_;

    // ShowSettings fills the controls from main_->Settings at this moment, so a test must set the
    // settings before calling this. The dialog is not shown; tests that need real geometry or
    // input show it themselves.
    std::unique_ptr<TF_Setup> dialog()
    {
        auto d = std::make_unique<TF_Setup>(*main_);
        d->ShowSettings();
        return d;
    }

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Both variables are set before main_ is built, so everything the window reads or writes
        // goes into the temporary folder.
        qputenv("BREVANT_HOME", dir_->path().toUtf8());
        qputenv("BREVANT_REGISTRY", (dir_->path() + QStringLiteral("/registry.reg")).toUtf8());
        handler_ = std::make_unique<ScopedHandler>([this](const Request& r) {
            boxes_.append(r.text);
            return answer_;
        });
        main_ = std::make_unique<TF_Main>(services_);
        QVERIFY(!main_->CreationFailed);
    }

    void init()
    {
        boxes_.clear();
        answer_ = IDYES;
        // Default settings and an empty banner list give each test the same starting point. The
        // hooks are cleared so a replacement set by an earlier test cannot answer in this one.
        main_->Settings = TBrowserSettings();
        main_->Data.Banners.clear();
        SetBannerEntryDialog({});
        SetCurrentPageSource({});
    }

    void cleanupTestCase()
    {
        // The shared window is destroyed without going through the exit dialog; ShuttingDown is
        // set by hand before that.
        main_->ShuttingDown = true;
        main_.reset();
    }

    void showAndTakeRoundTrip()
    {
        TBrowserSettings& s = main_->Settings;
        s.StartMode = 3;
        s.StartURL = QStringLiteral("http://example.test/start");
        s.UseSpash = false;
        s.UseBanner = true;
        s.UseCC = true;
        s.MaxURLSave = 77;
        s.OpenFav = false;
        s.UseTelnet = true;
        s.NewWindowMaximize = false;
        s.DefaultThaiCodePage = true;
        s.TCols = 100;
        s.TRows = 40;
        s.TFont = QStringLiteral("DejaVu Sans Mono");
        s.TFontSize = 14;
        auto d = dialog();
        // StartMode 3 checks the custom start page button, and that choice shows the address edit.
        QVERIFY(d->RB_CustomStartPage->isChecked());
        QVERIFY(!d->E_StartPage->isHidden());
        QCOMPARE(d->E_StartPage->text(), s.StartURL);
        QVERIFY(!d->ChB_UseSpash->isChecked());
        // UseCC true shows the history-size group, with MaxURLSave as its text.
        QVERIFY(!d->G_MaxURL->isHidden());
        QCOMPARE(d->E_MaxURL->text(), QStringLiteral("77"));
        QVERIFY(!d->ChB_UseFav->isChecked());
        QVERIFY(!d->ChB_newWindowMaximize->isChecked());
        QCOMPARE(d->E_TCols->text(), QStringLiteral("100"));
        QCOMPARE(d->E_TRows->text(), QStringLiteral("40"));
        QCOMPARE(d->E_TFont->text(), s.TFont);
        QCOMPARE(d->FD_Font.pointSize(), 14);

        // Another start page hides the address, which OK still takes.
        d->RB_SFStartPage->click();
        QVERIFY(d->E_StartPage->isHidden());
        d->E_StartPage->setText(QStringLiteral("http://example.test/other"));
        d->ChB_UseSpash->setChecked(true);
        d->ChB_UseBanner->setChecked(false);
        d->ChB_UseFav->setChecked(true);
        d->ChB_UseTelnet->setChecked(false);
        d->ChB_newWindowMaximize->setChecked(true);
        d->ChB_DefaultThaiCodePage->setChecked(false);
        // Surrounding spaces are accepted: " 12 " is stored as 12.
        d->E_MaxURL->setText(QStringLiteral(" 12 "));
        d->E_TCols->setText(QStringLiteral("132"));
        d->E_TRows->setText(QStringLiteral("1"));
        d->FD_Font.setPointSize(9);
        // With every field valid, OK stores all the controls at once and raises no box; the mode
        // chosen by the SF button is stored as 2.
        d->Button1Click();
        QCOMPARE(d->ModalResult(), int(TForm::mrOk));
        QVERIFY(boxes_.isEmpty());
        QCOMPARE(s.StartMode, 2);
        QCOMPARE(s.StartURL, QStringLiteral("http://example.test/other"));
        QVERIFY(s.UseSpash);
        QVERIFY(!s.UseBanner);
        QVERIFY(s.OpenFav);
        QVERIFY(!s.UseTelnet);
        QVERIFY(s.NewWindowMaximize);
        QVERIFY(!s.DefaultThaiCodePage);
        QCOMPARE(s.MaxURLSave, 12);
        QCOMPARE(s.TCols, 132);
        QCOMPARE(s.TRows, 1);
        QCOMPARE(s.TFontSize, 9);
    }

    // At the dialog's fixed size, with every control that can be hidden
    // shown (the custom start page chosen, the URL history ticked), each
    // page shows every one of its controls whole: inside the page, and at
    // least as tall as the control asks (for a wrapped label, the height
    // its width needs).
    void everyControlFitsItsPage()
    {
        main_->Settings.StartMode = 3;
        main_->Settings.UseCC = true;
        auto d = dialog();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // The dialog has a fixed size, so every check below is made at exactly 566 by 381.
        QCOMPARE(d->size(), QSize(566, 381));
        QVERIFY(!d->E_StartPage->isHidden());
        QVERIFY(!d->G_MaxURL->isHidden());
        // The dialog's own controls.
        for (QWidget* w :
             std::initializer_list<QWidget*>{d->LV_Select, d->PC_Select, d->Button1, d->Button2})
            QVERIFY2(d->rect().contains(w->geometry()), qPrintable(w->objectName()));
        for (QWidget* page : {d->TabSheet1, d->TabSheet2, d->TabSheet3, d->TabSheet4}) {
            d->PC_Select->setCurrentWidget(page);
            // The page is made current and its pending layout processed, so the geometries read
            // below are the ones it will show.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY(page->isVisible());
            QVERIFY2(d->PC_Select->rect().contains(
                         QRect(page->mapTo(d->PC_Select, QPoint(0, 0)), page->size())),
                     qPrintable(page->objectName()));
            int checked = 0;
            // The page's controls: its named children, and theirs inside
            // a group box.
            for (QWidget* w : page->findChildren<QWidget*>()) {
                // Only named controls count: hidden ones, Qt's own internal children and deeper
                // descendants are skipped, except the direct children of a group box.
                if (!w->isVisibleTo(page) || w->objectName().isEmpty() ||
                    w->objectName().startsWith(QLatin1String("qt_")) ||
                    (w->parentWidget() != page && !qobject_cast<QGroupBox*>(w->parentWidget())))
                    continue;
                ++checked;
                const QString what = page->objectName() + u' ' + w->objectName();
                const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
                QVERIFY2(page->rect().contains(r),
                         qPrintable(what + QStringLiteral(" at %1,%2 %3x%4 outside %5x%6")
                                               .arg(r.x())
                                               .arg(r.y())
                                               .arg(r.width())
                                               .arg(r.height())
                                               .arg(page->width())
                                               .arg(page->height())));
                // A wrapped label asks for a height that depends on its width, so heightForWidth
                // is used where the control has one; other controls use their size hint.
                const int needed =
                    w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
                QVERIFY2(
                    w->height() >= needed,
                    qPrintable(what +
                               QStringLiteral(" %1 high, needs %2").arg(w->height()).arg(needed)));
                QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(what));
                // Controls of one page do not overlap, but for a group
                // box and what it holds.
                for (QWidget* o : page->findChildren<QWidget*>()) {
                    // Only siblings under the same parent are compared, so a group box is never
                    // tested against the controls inside it.
                    if (o == w || !o->isVisibleTo(page) || o->parentWidget() != w->parentWidget() ||
                        o->objectName().isEmpty() ||
                        o->objectName().startsWith(QLatin1String("qt_")))
                        continue;
                    QVERIFY2(!o->geometry().intersects(w->geometry()),
                             qPrintable(what + QStringLiteral(" overlaps ") + o->objectName()));
                }
            }
            // Requiring at least two checked controls per page stops a filter that skips
            // everything from passing the test.
            QVERIFY2(checked >= 2, qPrintable(page->objectName()));
        }
        d->close();
    }

    // The start address and the history size take what is typed into them
    // (clicked into and typed as a user does, through the window), and OK
    // stores it.
    void typedStartPageAndMaxURLAreStored()
    {
        TBrowserSettings& s = main_->Settings;
        s.StartMode = 3;
        s.StartURL = QStringLiteral("http://before.test/");
        s.UseCC = true;
        s.MaxURLSave = 50;
        auto d = dialog();
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        const QList<QPair<QLineEdit*, QString>> typed{
            {d->E_StartPage, QStringLiteral("http://typed.test/")},
            {d->E_MaxURL, QStringLiteral("123")}};
        for (const auto& [edit, text] : typed) {
            // The edit's centre in dialog coordinates is hit-tested first, so a control drawn over
            // the edit fails here rather than taking the click.
            const QPoint centre = edit->mapTo(d.get(), edit->rect().center());
            QWidget* hit = d->childAt(centre);
            QVERIFY2(hit == edit || edit->isAncestorOf(hit),
                     qPrintable(edit->objectName() + QStringLiteral(" is covered by ") +
                                (hit ? hit->objectName() : QStringLiteral("nothing"))));
            // The click goes through the window as real input; QTRY_COMPARE waits until focus has
            // actually moved to the edit.
            QTest::mouseClick(d->windowHandle(), Qt::LeftButton, {}, centre);
            QTRY_COMPARE(QApplication::focusWidget(), edit);
            // Ctrl+A selects the stored text, so the typed characters replace it instead of being
            // appended.
            QTest::keyClick(d->windowHandle(), Qt::Key_A, Qt::ControlModifier);
            for (QChar c : text)
                QTest::keyClick(d->windowHandle(), c.toLatin1());
            QCOMPARE(edit->text(), text);
        }
        QTest::mouseClick(d->Button1, Qt::LeftButton);
        QCOMPARE(d->ModalResult(), int(TForm::mrOk));
        QCOMPARE(s.StartURL, QStringLiteral("http://typed.test/"));
        QCOMPARE(s.MaxURLSave, 123);
    }

    void startModeOutOfRangeSelectsNone()
    {
        // 7 matches none of the four start-page buttons.
        main_->Settings.StartMode = 7;
        auto d = dialog();
        for (QRadioButton* b :
             {d->RB_NoStartPage, d->RB_IEStartPage, d->RB_SFStartPage, d->RB_CustomStartPage})
            QVERIFY(!b->isChecked());
        // With no button checked, OK leaves StartMode at 7 instead of replacing it.
        d->Button1Click();
        QCOMPARE(main_->Settings.StartMode, 7);
    }

    void uncheckedHistoryKeepsMaxURL()
    {
        main_->Settings.MaxURLSave = 500;
        auto d = dialog();
        d->E_MaxURL->setText(QStringLiteral("not a number"));
        // The box is ticked under default settings, so this click unticks it and hides the history
        // group. The text in the edit is then neither checked nor stored.
        d->ChB_UseCC->click();
        QVERIFY(d->G_MaxURL->isHidden());
        d->Button1Click();
        QVERIFY(boxes_.isEmpty());
        QVERIFY(!main_->Settings.UseCC);
        QCOMPARE(main_->Settings.MaxURLSave, 500);
        // Ticking again brings back the stored value, not the edit.
        d->E_MaxURL->setText(QStringLiteral("9"));
        // Ticking again refills the edit from the stored 500, dropping the "9" typed while it was
        // unticked.
        d->ChB_UseCC->click();
        QCOMPARE(d->E_MaxURL->text(), QStringLiteral("500"));
    }

    // Bounds shown by these rows and the round-trip test. The history size must be 1 or more and
    // fit in an int (99999999999 is beyond 2147483647). Columns must lie above 0 and at most 132,
    // rows at most 50. Hex and fractions are refused.
    void validation_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("max url letters") << "E_MaxURL"
                                         << "abc" << false;
        QTest::newRow("max url empty") << "E_MaxURL"
                                       << "" << false;
        QTest::newRow("max url zero") << "E_MaxURL"
                                      << "0" << false;
        QTest::newRow("max url negative") << "E_MaxURL"
                                          << "-5" << false;
        QTest::newRow("max url one") << "E_MaxURL"
                                     << "1" << true;
        QTest::newRow("max url overflow") << "E_MaxURL"
                                          << "99999999999" << false;
        QTest::newRow("cols zero") << "E_TCols"
                                   << "0" << false;
        QTest::newRow("cols 133") << "E_TCols"
                                  << "133" << false;
        QTest::newRow("cols 132") << "E_TCols"
                                  << "132" << true;
        QTest::newRow("cols hex") << "E_TCols"
                                  << "0x50" << false;
        QTest::newRow("rows 51") << "E_TRows"
                                 << "51" << false;
        QTest::newRow("rows 50") << "E_TRows"
                                 << "50" << true;
        QTest::newRow("rows fraction") << "E_TRows"
                                       << "2.5" << false;
    }

    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        auto d = dialog();
        // Fields before and after the tested one change too: a refused
        // dialog must leave every one of them as it was.
        d->RB_NoStartPage->click();
        d->ChB_UseSpash->setChecked(false);
        d->E_TFont->setText(QStringLiteral("Changed"));
        d->findChild<QLineEdit*>(field)->setText(text);
        // Taken before OK: the settings still hold their values from init at this point.
        const TBrowserSettings before = main_->Settings;
        d->Button1Click();
        const TBrowserSettings& s = main_->Settings;
        if (accepted) {
            QVERIFY(boxes_.isEmpty());
            QCOMPARE(d->ModalResult(), int(TForm::mrOk));
            QCOMPARE(s.StartMode, 0);
            QCOMPARE(s.TFont, QStringLiteral("Changed"));
        } else {
            // A refused value shows exactly one box, and ModalResult stays mrNone, which keeps the
            // dialog open.
            QCOMPARE(boxes_.size(), 1);
            QCOMPARE(d->ModalResult(), int(TForm::mrNone));
            QCOMPARE(s.StartMode, before.StartMode);
            QCOMPARE(s.UseSpash, before.UseSpash);
            QCOMPARE(s.TFont, before.TFont);
            QCOMPARE(s.MaxURLSave, before.MaxURLSave);
            QCOMPARE(s.TCols, before.TCols);
            QCOMPARE(s.TRows, before.TRows);
        }
    }

    void bannerAddEditDelete()
    {
        main_->Data.AddBanner(QStringLiteral("Ads"), QStringLiteral("http://ads.test/"));
        auto d = dialog();
        d->PC_Select->setCurrentWidget(d->TabSheet2);
        QCOMPARE(d->LV_Banner->topLevelItemCount(), 1);
        // Edit and delete stay disabled until a row is selected.
        QVERIFY(!d->SB_EditBanner->isEnabled());

        // Add: prefilled from the shown page.
        QStringList offered;
        // The page source fills in the title and address that the entry dialog is offered. The
        // entry hook receives both by reference, may change them, and returns whether they are
        // taken.
        SetCurrentPageSource([](QString& title, QString& url) {
            title = QStringLiteral("หน้าโฆษณา");
            url = QStringLiteral("http://pop.test/x");
        });
        SetBannerEntryDialog([&](QString& name, QString& url) {
            offered << name << url;
            name = QStringLiteral("Pop");
            return true;
        });
        d->SB_AddBanner->click();
        QCOMPARE(offered,
                 (QStringList{QStringLiteral("หน้าโฆษณา"), QStringLiteral("http://pop.test/x")}));
        // A new banner is appended after the existing ones, in main_->Data and in the list.
        QCOMPARE(main_->Data.Banners.Names, (QStringList{"Ads", "Pop"}));
        QCOMPARE(main_->Data.Banners.URLs, (QStringList{"http://ads.test/", "http://pop.test/x"}));
        QCOMPARE(d->LV_Banner->topLevelItem(1)->text(0), QStringLiteral("Pop"));

        // A cancelled entry dialog changes nothing.
        SetBannerEntryDialog([](QString& name, QString&) {
            name = QStringLiteral("Never");
            return false;
        });
        // Selecting row 0 sets BannerIndex to 0 and enables both edit and delete.
        d->LV_Banner->topLevelItem(0)->setSelected(true);
        QCOMPARE(d->BannerIndex, 0);
        QVERIFY(d->SB_EditBanner->isEnabled());
        QVERIFY(d->SB_DelBanner->isEnabled());
        // With the hook returning false, neither the edit nor the add changes the list.
        d->SB_EditBanner->click();
        d->SB_AddBanner->click();
        QCOMPARE(main_->Data.Banners.Names, (QStringList{"Ads", "Pop"}));
        QCOMPARE(d->LV_Banner->topLevelItemCount(), 2);

        // Edit the selected row.
        offered.clear();
        SetBannerEntryDialog([&](QString& name, QString& url) {
            offered << name << url;
            name = QStringLiteral("Ads2");
            url = QStringLiteral("http://ads2.test/");
            return true;
        });
        d->SB_EditBanner->click();
        // Edit offers the selected row's current name and address, then writes the returned pair
        // into that same row.
        QCOMPARE(offered, (QStringList{"Ads", "http://ads.test/"}));
        QCOMPARE(main_->Data.Banners.Names.at(0), QStringLiteral("Ads2"));
        QCOMPARE(d->LV_Banner->topLevelItem(0)->text(1), QStringLiteral("http://ads2.test/"));

        // Delete, refused then confirmed; cancelling the dialog keeps it deleted.
        answer_ = IDNO;
        d->SB_DelBanner->click();
        QCOMPARE(boxes_, QStringList{QStringLiteral("ยืนยันการลบ")});
        QCOMPARE(main_->Data.Banners.count(), 2);
        answer_ = IDYES;
        // Confirmed, row 0 ("Ads2") is deleted and the selection is cleared to -1, which disables
        // delete again.
        d->SB_DelBanner->click();
        QCOMPARE(main_->Data.Banners.Names, QStringList{"Pop"});
        QCOMPARE(d->LV_Banner->topLevelItemCount(), 1);
        QCOMPARE(d->BannerIndex, -1);
        QVERIFY(!d->SB_DelBanner->isEnabled());
        // Button2Click does not bring the deleted banner back, because the buttons change
        // main_->Data at once rather than on OK.
        d->Button2Click();
        QCOMPARE(main_->Data.Banners.Names, QStringList{"Pop"});
    }

    void emptyBannerTextsShowAsNoData()
    {
        main_->Data.AddBanner(QString(), QStringLiteral("http://ads.test/"));
        auto d = dialog();
        d->PC_Select->setCurrentWidget(d->TabSheet2);
        SetCurrentPageSource([](QString& title, QString& url) {
            title = QStringLiteral("Pop");
            url.clear();
        });
        // The hook takes the offered pair unchanged: name "Pop" with an empty address.
        SetBannerEntryDialog([](QString&, QString&) { return true; });
        d->SB_AddBanner->click();
        // The list shows this placeholder for an empty name or address.
        const QString none = QStringLiteral("<ไม่มีข้อมูล>");
        QCOMPARE(d->LV_Banner->topLevelItemCount(), 2);
        QCOMPARE(d->LV_Banner->topLevelItem(0)->text(0), none);
        QCOMPARE(d->LV_Banner->topLevelItem(0)->text(1), QStringLiteral("http://ads.test/"));
        QCOMPARE(d->LV_Banner->topLevelItem(1)->text(0), QStringLiteral("Pop"));
        QCOMPARE(d->LV_Banner->topLevelItem(1)->text(1), none);
        // The list keeps the empty texts.
        QCOMPARE(main_->Data.Banners.Names, (QStringList{QString(), "Pop"}));
        QCOMPARE(main_->Data.Banners.URLs, (QStringList{"http://ads.test/", QString()}));
        // Every row carries the banner image.
        const QImage banner = main_->ListImage(1).pixmap(16).toImage();
        QVERIFY(banner != main_->ListImage(0).pixmap(16).toImage());
        for (int r = 0; r < 2; ++r)
            QCOMPARE(d->LV_Banner->topLevelItem(r)->icon(0).pixmap(16).toImage(), banner);
        // Clears its own hooks as well, although init clears them for the next test too.
        SetCurrentPageSource({});
        SetBannerEntryDialog({});
    }

    void bannerAddOffersTheActiveWindowsPage()
    {
        // The window's current title and address, its address without the
        // trailing "/", not what the control itself reports.
        FakeWebBrowser page;
        page.title = QStringLiteral("the control's own title");
        page.url = QStringLiteral("http://active.test/");
        // The window's current title and address are held in these globals, apart from the browser
        // control's own LocationName and LocationURL.
        CurrentTitle = QStringLiteral("หน้าที่เปิดอยู่");
        CurrentURL = QStringLiteral("http://active.test");
        // The fake control makes a browser window active. It is set back to nullptr before the
        // checks, while page still exists.
        main_->SetActiveWebBrowser(&page);
        auto d = dialog();
        QStringList offered;
        SetBannerEntryDialog([&](QString& name, QString& url) {
            offered << name << url;
            return false;
        });
        d->SB_AddBanner->click();
        main_->SetActiveWebBrowser(nullptr);
        QCOMPARE(offered, (QStringList{"หน้าที่เปิดอยู่", "http://active.test"}));
        // No browser window, nothing offered.
        offered.clear();
        // With no active browser the pair offered is empty, even though CurrentTitle and
        // CurrentURL still hold text.
        d->SB_AddBanner->click();
        QCOMPARE(offered, (QStringList{QString(), QString()}));
        // Cleared so the globals do not carry into later tests.
        CurrentTitle.clear();
        CurrentURL.clear();
    }

    void refillForgetsSelection()
    {
        main_->Data.AddBanner(QStringLiteral("A"), QStringLiteral("http://a.test/"));
        main_->Data.AddBanner(QStringLiteral("B"), QStringLiteral("http://b.test/"));
        auto d = dialog();
        d->PC_Select->setCurrentWidget(d->TabSheet2);
        d->LV_Banner->topLevelItem(1)->setSelected(true);
        QCOMPARE(d->BannerIndex, 1);
        // The banner is deleted in main_->Data directly. The dialog's list keeps showing two rows
        // until it is refilled.
        main_->Data.DeleteBanner(1);
        // Leaving TabSheet2 and coming back refills the list from main_->Data, which also resets
        // BannerIndex to -1.
        d->PC_Select->setCurrentWidget(d->TabSheet1);
        d->PC_Select->setCurrentWidget(d->TabSheet2);
        QCOMPARE(d->LV_Banner->topLevelItemCount(), 1);
        QCOMPARE(d->BannerIndex, -1);
        QVERIFY(!d->SB_EditBanner->isEnabled());
        QVERIFY(!d->SB_DelBanner->isEnabled());
        // Nothing to edit or delete now, whatever is clicked.
        d->SB_EditBannerClick();
        d->SB_DelBannerClick();
        QCOMPARE(main_->Data.Banners.Names, QStringList{"A"});
        QVERIFY(boxes_.isEmpty());
    }

    // The banner entry runs the favorites' own entry dialog.
    void bannerAddThroughEntryDialog()
    {
        // The entry hook is left empty by init, so adding a banner opens the real TF_EnterURLData
        // modally; OnModal answers it.
        auto d = dialog();
        d->PC_Select->setCurrentWidget(d->TabSheet2);
        SetCurrentPageSource([](QString& title, QString& url) {
            title = QStringLiteral("Title");
            url = QStringLiteral("http://shown.test/");
        });
        QString seenName;
        bool groupHidden = false;
        OnModal([&](QWidget* modal) {
            auto* entry = qobject_cast<TF_EnterURLData*>(modal);
            // The entry dialog is prefilled from the page source's title, and its group field is
            // disabled. The typed address replaces the offered one before SpeedButton1Click.
            QVERIFY(entry && entry->IsModal());
            seenName = entry->E_WebName->text();
            groupHidden = !entry->E_Favorite->isEnabled();
            entry->E_URL->setText(QStringLiteral("http://typed.test/"));
            entry->SpeedButton1Click();
        });
        d->SB_AddBanner->click();
        QCOMPARE(seenName, QStringLiteral("Title"));
        QVERIFY(groupHidden);
        // The name comes from the page title and the address from what was typed.
        QCOMPARE(main_->Data.Banners.Names, QStringList{"Title"});
        QCOMPARE(main_->Data.Banners.URLs, QStringList{"http://typed.test/"});
    }

    void pagesAndPlugins()
    {
        auto d = dialog();
        // The list has five entries, and the fifth is hidden.
        QVERIFY(d->LV_Select->item(4)->isHidden());
        QCOMPARE(d->LV_Select->count(), 5);
        // Entry n selects TabSheet n+1 and leaves no entry in the list selected.
        d->LV_SelectSelectItem(2);
        QCOMPARE(d->PC_Select->currentWidget(), d->TabSheet3);
        QVERIFY(d->LV_Select->selectedItems().isEmpty());
        d->LV_SelectSelectItem(3);
        QCOMPARE(d->PC_Select->currentWidget(), d->TabSheet4);
        // No plug-in loaded: an empty page and no setup.
        QCOMPARE(d->LV_Plugins->count(), 0);
        QVERIFY(!d->SB_PlugSetup->isEnabled());
        // The dialog's caption and its two button captions are in Thai.
        QCOMPARE(d->Caption(), QStringLiteral("ปรับแต่งค่าโปรแกรม"));
        QCOMPARE(d->Button1->Caption(), QStringLiteral("ตกลง"));
        QCOMPARE(d->Button2->Caption(), QStringLiteral("ยกเลิก"));
    }
};

QTEST_MAIN(TestFrmSetup)
#include "test_FrmSetup.moc"
