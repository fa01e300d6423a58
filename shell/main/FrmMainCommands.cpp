// The main window's menu, pop-up and toolbar commands and their wiring to
// the components. Almost all of them act on the active browser window and do
// nothing while there is none.

#include "components/speedbar/SpeedBar.h"
#include "platform/Registry.h"
#include "shell/browser/EmbeddedWB.h"
#include "shell/browser/FrmAdvanceWeb.h"
#include "shell/data/MainWindowRules.h"
#include "shell/dialogs/FrmSelURL.h"
#include "shell/dialogs/FrmSetup.h"
#include "shell/dialogs/U_OpenDialog2K.h"
#include "shell/main/FrmMain.h"
#include "shell/main/MainFavorites.h"
#include "toolkit/AlignLayout.h"
#include "toolkit/Controls.h"
#include "toolkit/GraphicControl.h"

#include <QApplication>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWindow>

namespace {

// qobject_cast yields null both when no web browser is active and when the active one is not a
// TWebBrowser, so callers test the result and nothing else.
TWebBrowser* activeControl(const TF_Main& main)
{
    return qobject_cast<TWebBrowser*>(main.ActiveWebBrowser());
}

// dynamic_cast gives null for an active child of any other kind and for no child at all.
IBrowserWindow* activeWindow(const TF_Main& main)
{
    return dynamic_cast<IBrowserWindow*>(main.ActiveChild());
}

// Runs a command of the control; errors of the control are not the
// user's concern here.
template <typename F> void quietly(F&& f)
{
    // catch (...) also takes exceptions not derived from std::exception, so a failing command
    // leaves no message and no status text.
    try {
        f();
    } catch (...) {
    }
}

// A web search, the nearest thing to a search page of the engine's own.
const QString kSearchPage = QStringLiteral("https://duckduckgo.com/");

} // namespace

// Each connect adds a connection, so a second call would run every menu handler twice; the speed
// buttons' OnClick is assigned instead, and a repeat only replaces it.
void TF_Main::ConnectCommands()
{
    connect(Timer1, &QTimer::timeout, this, &TF_Main::Timer1Timer);
    connect(TC_Pages, &QTabBar::currentChanged, this, &TF_Main::TC_PagesChange);
    // The close items are enabled only while there is at least one tab; pos is in the tab bar's
    // coordinates and is mapped to the screen for the popup.
    connect(TC_Pages, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        N_CloseWindow->setEnabled(TC_Pages->count() > 0);
        N_CloseAllWindow->setEnabled(TC_Pages->count() > 0);
        PM_CloseWindow->popup(TC_Pages->mapToGlobal(pos));
    });
    connect(N_CloseWindow, &QAction::triggered, this, &TF_Main::N_CloseWindowClick);
    connect(N_CloseAllWindow, &QAction::triggered, this, &TF_Main::N_CloseAllWindowClick);
    connect(SB_HideMDITab, &QToolButton::clicked, this, &TF_Main::SB_HideMDITabClick);
    connect(MNU_HideMDITab, &QAction::triggered, this, &TF_Main::MNU_HideMDITabClick);
    connect(MNU_HideToolbar, &QAction::triggered, this, &TF_Main::MNU_HideToolbarClick);
    connect(N9, &QAction::triggered, this, &TF_Main::ToggleFavoritesPanel);
    connect(N8, &QAction::triggered, this, &TF_Main::RSB_NewWindowClick);
    connect(MNU_NewWindow, &QAction::triggered, this, &TF_Main::RSB_NewWindowClick);
    connect(About1, &QAction::triggered, this, &TF_Main::About1Click);
    // Test1 opens the same About handler as About1.
    connect(Test1, &QAction::triggered, this, &TF_Main::About1Click);
    connect(N6, &QAction::triggered, this, &TF_Main::N6Click);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TF_Main::OnApplicationFocusWindow);

    // Speed buttons take a callback, not a signal, so the handler is stored as a member-function
    // pointer and called on this.
    auto click = [this](TRxSpeedButton* b, void (TF_Main::*handler)()) {
        b->OnClick = [this, handler] { (this->*handler)(); };
    };
    // Same as click, but for menu actions, through a connection owned by this.
    auto trigger = [this](QAction* a, void (TF_Main::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    click(RSB_NewWindow, &TF_Main::RSB_NewWindowClick);
    click(RSB_Favorite, &TF_Main::RSB_FavoriteClick);
    click(RSB_TileWindow, &TF_Main::RSB_TileWindowClick);
    trigger(Tile1, &TF_Main::RSB_TileWindowClick);
    trigger(N2, &TF_Main::N2Click);
    trigger(N3, &TF_Main::N3Click);
    click(RSB_CascadeWindow, &TF_Main::RSB_CascadeWindowClick);
    trigger(WindowArrangeItem, &TF_Main::RSB_CascadeWindowClick);
    click(RSB_Back, &TF_Main::RSB_BackClick);
    trigger(MNU_PrevPage, &TF_Main::RSB_BackClick);
    click(RSB_Forward, &TF_Main::RSB_ForwardClick);
    trigger(MNU_NextPage, &TF_Main::RSB_ForwardClick);
    click(RSB_Stop, &TF_Main::RSB_StopClick);
    trigger(MNU_Stop, &TF_Main::RSB_StopClick);
    click(RSB_Refresh, &TF_Main::RSB_RefreshClick);
    trigger(MNU_Refresh, &TF_Main::RSB_RefreshClick);
    click(RSB_Home, &TF_Main::RSB_HomeClick);
    click(RSB_Search, &TF_Main::RSB_SearchClick);
    trigger(N4, &TF_Main::N4Click);
    trigger(N_OpenFile, &TF_Main::N_OpenFileClick);
    N_SaveHTML->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    trigger(N_SaveHTML, &TF_Main::N_SaveHTMLClick);
    trigger(N_PSetup, &TF_Main::N_PSetupClick);
    trigger(N_PrintPreview, &TF_Main::N_PrintPreviewClick);
    N_Print->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    trigger(N_Print, &TF_Main::N_PrintClick);
    trigger(HTML1, &TF_Main::HTML1Click);
    trigger(N15, &TF_Main::N15Click);
    // Checkable, so the click flips the check mark before MNU_WebOffLineClick reads it.
    MNU_WebOffLine->setCheckable(true);
    trigger(MNU_WebOffLine, &TF_Main::MNU_WebOffLineClick);
    trigger(MNU_Both, &TF_Main::MNU_BothClick);
    trigger(MNU_PicOnly, &TF_Main::MNU_PicOnlyClick);
    trigger(MNU_TextOnly, &TF_Main::MNU_TextOnlyClick);
    // Each size item carries a tag from 0 (smallest) to 4 (biggest), the index of the same item in
    // the array in MNU_TextBiggestClick; MNU_TextBig gives 3, and items[3] is MNU_TextBig again.
    const std::pair<TMenuItem*, int> sizes[] = {{MNU_TextBiggest, 4},
                                                {MNU_TextBig, 3},
                                                {MNU_TextMedium, 2},
                                                {MNU_TextSmall, 1},
                                                {MNU_TextSmallest, 0}};
    for (const auto& [item, tag] : sizes)
        connect(item, &QAction::triggered, this, [this, tag = tag] { MNU_TextBiggestClick(tag); });
    // Tags 0 and 1 are the only two N_SetThatEncodeClick accepts; each picks one code page and
    // charset pair.
    connect(N_SetThatEncode, &QAction::triggered, this, [this] { N_SetThatEncodeClick(0); });
    connect(N_SetEngEncode, &QAction::triggered, this, [this] { N_SetThatEncodeClick(1); });
    trigger(Link1, &TF_Main::Link1Click);
    trigger(N23, &TF_Main::N23Click);
    trigger(Brevant1, &TF_Main::Brevant1Click);
    trigger(N11, &TF_Main::N11Click);
    connect(PM_menu, &QMenu::aboutToShow, this, &TF_Main::PM_menuPopup);
    // The window list is rebuilt each time just before the submenu opens, so it always matches the
    // current children.
    connect(M_N_Window->SubMenu(), &QMenu::aboutToShow, this, &TF_Main::FillWindowMenu);
}

// windowMenuItems_ holds only the entries added last time; deleting each action removes it from
// the menu and leaves the menu's own commands.
void TF_Main::FillWindowMenu()
{
    // The window menu lists the child windows after its own commands,
    // numbered, the active one checked.
    QMenu* menu = M_N_Window->SubMenu();
    for (QAction* item : std::as_const(windowMenuItems_))
        delete item;
    windowMenuItems_.clear();
    // The QPointers turn null for forms already deleted; those are skipped below but still use up
    // their number.
    const QList<QPointer<TForm>> windows = WindowList;
    // With no windows, not even the separator is added.
    if (windows.isEmpty())
        return;
    windowMenuItems_ << menu->addSeparator();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        TForm* form = windows.at(i);
        if (!form)
            continue;
        // Only the first nine get a keyboard mnemonic, since a mnemonic is a single character: i =
        // 0 gives "&1 ", i = 9 gives "10 ".
        const QString number =
            i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1);
        QAction* item = menu->addAction(number + DoubleAmpersands(form->Caption()));
        item->setCheckable(true);
        item->setChecked(form == ActiveChild());
        // A guarded pointer, so a window closed between showing the menu and the click is ignored
        // at the check below.
        QPointer<TForm> target(form);
        connect(item, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            // A minimized window is restored before its tab is activated.
            if (target->isMinimized())
                target->showNormal();
            ActivateChildTab(target);
        });
        windowMenuItems_ << item;
    }
}

// --- windows ---

void TF_Main::RSB_TileWindowClick()
{
    // A chosen direction sets TileMode; dismissing keeps the last one.
    PopupMenu1->exec(QCursor::pos());
    // exec blocks until an item is chosen or the menu is dismissed; N2Click or N3Click only set
    // TileMode during it, and the tiling happens here either way.
    TileChildren();
}

void TF_Main::N2Click()
{
    TileMode = tbHorizontal;
}

void TF_Main::N3Click()
{
    TileMode = tbVertical;
}

// Visible, unminimized windows in creation order are cut into n equal strips of the viewport; each
// strip ends where the next starts, so integer division leaves no gap: a height of 100 with n = 3
// gives heights 33, 33 and 34.
void TF_Main::TileChildren()
{
    // Tiled windows are shown normal, so the maximized flag no longer holds.
    ChildMaximized = false;
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : MDIClient->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isHidden() && !sub->isMinimized())
            windows.append(sub);
    if (windows.isEmpty())
        return;
    const QRect area = MDIClient->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QRect r;
        if (TileMode == tbHorizontal) {
            // One above the other, each the full width.
            const int top = area.height() * i / n;
            const int bottom = area.height() * (i + 1) / n;
            r = QRect(area.left(), area.top() + top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / n;
            const int right = area.width() * (i + 1) / n;
            r = QRect(area.left() + left, area.top(), right - left, area.height());
        }
        // A maximized window is restored first, so the geometry set next becomes its normal one.
        windows.at(i)->showNormal();
        windows.at(i)->setGeometry(r);
    }
}

void TF_Main::RSB_CascadeWindowClick()
{
    ChildMaximized = false;
    // Back to front, the active window last: it ends in front, and every
    // title bar behind it stays in sight.
    QMdiSubWindow* active = MDIClient->activeSubWindow();
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : MDIClient->subWindowList(QMdiArea::StackingOrder))
        if (sub != active && !sub->isHidden() && !sub->isMinimized())
            windows.append(sub);
    if (active && !active->isHidden() && !active->isMinimized())
        windows.append(active);
    if (windows.isEmpty())
        return;
    // Each window steps one title bar (with its frame) from the one behind.
    QMdiSubWindow* first = windows.constFirst();
    QStyleOptionTitleBar titleBar;
    titleBar.initFrom(first);
    // The step is the style's title-bar height plus its frame width; a title bar of 22 and a frame
    // of 4 give 26 pixels between successive windows.
    const int step = first->style()->pixelMetric(QStyle::PM_TitleBarHeight, &titleBar, first) +
                     first->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, first);
    const QList<QRect> places =
        CascadeRects(MDIClient->viewport()->rect(), int(windows.size()), step);
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows.at(i);
        if (sub->isMaximized())
            sub->showNormal();
        sub->setGeometry(places.at(i));
        // Raising in list order leaves the last window, the active one when it was placed, on top.
        sub->raise();
    }
    // Focus goes back to the active window only if it was cascaded; a hidden or minimized active
    // window is left alone.
    if (active && windows.constLast() == active)
        MDIClient->setActiveSubWindow(active);
}

// --- navigation ---

void TF_Main::RSB_BackClick()
{
    if (TWebBrowser* wb = activeControl(*this))
        quietly([wb] { wb->GoBack(); });
}

void TF_Main::RSB_ForwardClick()
{
    if (TWebBrowser* wb = activeControl(*this))
        quietly([wb] { wb->GoForward(); });
}

// A child without a browser control does nothing, even if it is a browser window.
void TF_Main::RSB_StopClick()
{
    // The window's own stop: its download count and status panel too.
    if (!activeControl(*this))
        return;
    if (IBrowserWindow* window = activeWindow(*this))
        quietly([window] { window->StopCommand(); });
}

void TF_Main::RSB_RefreshClick()
{
    if (TWebBrowser* wb = activeControl(*this))
        quietly([wb] { wb->Refresh(); });
}

void TF_Main::RSB_HomeClick()
{
    // The active window is reused only while it has a web browser; otherwise a new window is made,
    // and if that fails nothing happens.
    IBrowserWindow* window = ActiveWebBrowser() ? activeWindow(*this) : nullptr;
    if (!window)
        window = NewBrowserWindow();
    if (!window)
        return;
    // StartMode 1 uses the control's own home, 2 the program's home page, and 3 the user's
    // StartURL; any other value leaves the window, possibly new and blank, where it is.
    switch (Settings.StartMode) {
    case 1:
        window->GoHome();
        break;
    case 2:
        window->Navigate(MakerHomePage());
        break;
    case 3:
        window->Navigate(Settings.StartURL);
        break;
    default:
        break;
    }
}

void TF_Main::RSB_SearchClick()
{
    IBrowserWindow* window = ActiveWebBrowser() ? activeWindow(*this) : nullptr;
    if (!window)
        window = NewBrowserWindow();
    if (window)
        window->Navigate(kSearchPage);
}

void TF_Main::RSB_FavoriteClick()
{
    ToggleFavoritesPanel();
}

void TF_Main::Brevant1Click()
{
    // Always a new window, never the active one.
    if (IBrowserWindow* window = NewBrowserWindow())
        window->Navigate(MakerHomePage());
}

void TF_Main::N11Click()
{
    // There is no help viewer on this platform: the help is the page shipped
    // with the program for a first start.
    if (IBrowserWindow* window = NewBrowserWindow())
        window->Navigate(MakerStartPage());
}

// --- toolbar modes ---

void TF_Main::SetToolbarHeights(int height, int barHeight)
{
    // Only the height changes; each button and bevel keeps its position and width. The bar is
    // always 4 pixels taller than its buttons (46/50, 26/30).
    for (TRxSpeedButton* b : ToolbarButtons)
        b->SetBounds(b->x(), b->y(), b->width(), height);
    for (TBevel* bevel : {BV1, BV2, BV3})
        bevel->setGeometry(bevel->x(), bevel->y(), bevel->width(), height);
    SpB_ToolBar->SetHeight(barHeight);
}

void TF_Main::SetButtonsBoth()
{
    // value(i) returns an empty caption or image when a list is shorter than ToolbarButtons, so
    // extra buttons show nothing.
    for (int i = 0; i < ToolbarButtons.size(); ++i) {
        ToolbarButtons.at(i)->SetCaption(ToolbarCaptions.value(i));
        ToolbarButtons.at(i)->SetGlyph(ToolbarGlyphs.value(i));
    }
    SetToolbarHeights(46, 50);
}

void TF_Main::SetButtonsPicOnly()
{
    for (int i = 0; i < ToolbarButtons.size(); ++i) {
        ToolbarButtons.at(i)->SetCaption(QString());
        ToolbarButtons.at(i)->SetGlyph(ToolbarGlyphs.value(i));
    }
    SetToolbarHeights(26, 30);
}

void TF_Main::SetButtonsTextOnly()
{
    for (int i = 0; i < ToolbarButtons.size(); ++i) {
        ToolbarButtons.at(i)->SetGlyph(QImage());
        ToolbarButtons.at(i)->SetCaption(ToolbarCaptions.value(i));
    }
    SetToolbarHeights(26, 30);
}

// --- dialogs ---

void TF_Main::N4Click()
{
    // The setup dialog is made on first use, parented to this window, and reused afterwards.
    if (!F_Setup)
        F_Setup = new TF_Setup(*this, this);
    F_Setup->CenterOnScreen();
    F_Setup->ShowModal();
}

void TF_Main::N_OpenFileClick()
{
    TAgOpenDialog dialog;
    // The filter alternates a description and its patterns, separated by bars: web pages first,
    // then every file.
    dialog.SetFilter(QStringLiteral("เอกสารเว็บ (*.htm,*.html)|*.htm;*.html|All (*.*)|*.*"));
    if (dialog.Execute(this))
        OpenLocalFile(dialog.FileName());
}

void TF_Main::OpenLocalFile(const QString& path)
{
    // A cancelled dialog gives an empty path, and no window is opened for it.
    if (path.isEmpty())
        return;
    // fromLocalFile escapes "#", "%", "?" and blanks in the name.
    if (IBrowserWindow* window = NewBrowserWindow())
        window->Navigate(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

void TF_Main::N_SaveHTMLClick()
{
    if (TWebBrowser* wb = activeControl(*this))
        wb->SaveAs();
}

void TF_Main::N_PSetupClick()
{
    if (TWebBrowser* wb = activeControl(*this))
        wb->PageSetup(true);
}

void TF_Main::N_PrintPreviewClick()
{
    if (TWebBrowser* wb = activeControl(*this))
        wb->PrintPreview();
}

void TF_Main::N_PrintClick()
{
    if (TWebBrowser* wb = activeControl(*this))
        wb->Print();
}

void TF_Main::HTML1Click()
{
    if (TWebBrowser* wb = activeControl(*this))
        wb->ViewSource();
}

void TF_Main::N15Click()
{
    if (TWebBrowser* wb = activeControl(*this))
        wb->ShowFindDialog();
}

void TF_Main::Link1Click()
{
    // The links of the page shown in the active browser window, once a
    // document has completed there.
    TWebBrowser* wb = activeControl(*this);
    IBrowserWindow* window = nullptr;
    // The browser window is found by climbing the control's parents, so the window checked is the
    // one that holds the control, not just the active child.
    for (QObject* o = wb; o && !window; o = o->parent())
        window = dynamic_cast<IBrowserWindow*>(o);
    // With no control, no owning window, no completed document, or a control that refuses page
    // commands, the menu item does nothing.
    if (wb && window && window->HasCompletedDocument() && !wb->RefusesPageCommand())
        ShowLinksDialog(*this, wb);
}

void TF_Main::N23Click()
{
    TWebBrowser* wb = activeControl(*this);
    if (!wb)
        return;
    // The advanced dialog is made once, without a parent, and reused for each call.
    if (!F_AdvanceWeb)
        F_AdvanceWeb = new TF_AdvanceWeb;
    F_AdvanceWeb->Execute(wb);
}

// --- options ---

void TF_Main::MNU_WebOffLineClick()
{
    // The item's check mark was already flipped by the click: it now
    // shows the state asked for.
    TWebBrowser::SetOffline(MNU_WebOffLine->isChecked());
}

void TF_Main::MNU_BothClick()
{
    // The buttons change first; the setting holds the mode's name, and the browser is laid out
    // again because the toolbar's height changed.
    SetButtonsBoth();
    MNU_Both->setChecked(true);
    Settings.ToolBarButton = QStringLiteral("both");
    RelayoutActiveBrowser();
}

void TF_Main::MNU_PicOnlyClick()
{
    SetButtonsPicOnly();
    MNU_PicOnly->setChecked(true);
    Settings.ToolBarButton = QStringLiteral("pic");
    RelayoutActiveBrowser();
}

void TF_Main::MNU_TextOnlyClick()
{
    SetButtonsTextOnly();
    MNU_TextOnly->setChecked(true);
    Settings.ToolBarButton = QStringLiteral("text");
    RelayoutActiveBrowser();
}

void TF_Main::MNU_TextBiggestClick(int tag)
{
    // The zoom applies only with an active control, but the check mark and Settings.FontSize
    // change regardless.
    if (TWebBrowser* wb = activeControl(*this))
        wb->SetZoom(tag);
    TMenuItem* const items[] = {MNU_TextSmallest, MNU_TextSmall, MNU_TextMedium, MNU_TextBig,
                                MNU_TextBiggest};
    // The range check keeps a stray tag from indexing past the five items.
    if (tag >= 0 && tag <= 4)
        items[tag]->setChecked(true);
    Settings.FontSize = tag;
}

void TF_Main::N_SetThatEncodeClick(int tag)
{
    TWebBrowser* wb = activeControl(*this);
    // Only tags 0 and 1 act, and not on a control that refuses page commands.
    if (!wb || (tag != 0 && tag != 1) || wb->RefusesPageCommand())
        return;
    // Captures by reference are safe because quietly runs the lambda at once; an exception in any
    // step skips the rest, the Refresh included.
    quietly([&] {
        // A shown page cannot be decoded again in place: the default text
        // encoding changes and the page is loaded again.
        const int codePage = tag == 0 ? 874 : 1252;
        const QString charset =
            tag == 0 ? QStringLiteral("windows-874") : QStringLiteral("iso-8859-1");
        // Only an embedded browser gets the page's default encoding; any control gets the registry
        // code page and the reload.
        if (auto* embedded = qobject_cast<TEmbeddedWB*>(wb))
            embedded->Page()->settings()->setDefaultTextEncoding(charset);
        TRegistry reg;
        SetIECodepage(reg, codePage);
        wb->Refresh();
    });
}

void TF_Main::SpB_ToolBarApplyAlign(TSpeedBar*, TAlign align, bool& apply)
{
    // Only top and bottom alignments are accepted for the speed bar; any other alignment is
    // refused.
    apply = align == TAlign::alTop || align == TAlign::alBottom;
}

// --- the Favorites menu ---

TActiveBrowserFavorites::TActiveBrowserFavorites(TF_Main& main) : main_(&main) {}

QString TActiveBrowserFavorites::LocationName() const
{
    // Empty when there is no main window or no active control.
    TWebBrowser* wb = main_ ? activeControl(*main_) : nullptr;
    return wb ? wb->LocationName() : QString();
}

QString TActiveBrowserFavorites::LocationURL() const
{
    TWebBrowser* wb = main_ ? activeControl(*main_) : nullptr;
    return wb ? wb->LocationURL() : QString();
}

void TActiveBrowserFavorites::Navigate(const QString& url)
{
    if (!main_)
        return;
    // Same choice as the Home command: the active window if it has a web browser, otherwise a new
    // one.
    IBrowserWindow* window = main_->ActiveWebBrowser() ? activeWindow(*main_) : nullptr;
    if (!window)
        window = main_->NewBrowserWindow();
    if (window)
        window->Navigate(url);
}

// browser_ answers the base's questions about the current page through the main window's active
// control; rootItem_ holds one hidden item whose enabled state is copied to the real Add command.
TMainFavorites::TMainFavorites(TF_Main& main, const QString& name)
    : TFavorites(&main, name), browser_(main), rootItem_(new TMenuItem(QString(), this))
{
    SetCaption(QStringLiteral("คลังเว็บของ IE"));
    AddToFavoritesCaption = QStringLiteral("เพิ่มลงในคลังเว็บ ...");
    OrganizeFavoritesCaption = QStringLiteral("จัดการคลังเว็บ ...");
    ImportFavoritesCaption = QStringLiteral("นำเข้าคลังเว็บ ...");
    ExportFavoritesCaption = QStringLiteral("ส่งออกคลังเว็บ ...");
    // All four commands are switched on; AddFavoriteAction returns null whenever AddFavorites is
    // missing from Options.
    Options = int(TFavOption::AddFavorites) | int(TFavOption::OrganizeFavorites) |
              int(TFavOption::ImportFavorites) | int(TFavOption::ExportFavorites);
    Menupos = 4;
    MainMenu = main.MainMenu1;
    Webbrowser = &browser_;
    OnNavigate = [&main](const QString& url, bool& allow) {
        main.Fav_FavoriteNavigate(url, allow);
    };
    TMenuItem* add = rootItem_->AddItem(QString());
    // Whenever the hidden item changes, its enabled state is copied to the Add command, if that
    // command exists yet.
    connect(add, &QAction::changed, this, [this, add] {
        if (QAction* command = AddFavoriteAction())
            command->setEnabled(add->isEnabled());
    });
}

TMainFavorites::~TMainFavorites()
{
    // browser_ is a member and is destroyed before the base's destructor runs, so the base must
    // not be left pointing at it.
    Webbrowser = nullptr;
    delete rootItem_->menu();
}

QAction* TMainFavorites::AddFavoriteAction() const
{
    // The first action under Root is taken as the Add command, and only while that option is set.
    if (!Root() || !(Options & int(TFavOption::AddFavorites)))
        return nullptr;
    const QList<QAction*> entries = Root()->actions();
    return entries.isEmpty() ? nullptr : entries.first();
}

void TMainFavorites::SetAddEnabled(bool enabled)
{
    // constFirst needs a non-empty list; the constructor added that single item.
    rootItem_->Items().constFirst()->setEnabled(enabled);
    if (QAction* command = AddFavoriteAction())
        command->setEnabled(enabled);
}

void TF_Main::Fav_FavoriteNavigate(const QString& url, bool& allow)
{
    // The URL and the allow flag are left as given, so the favorites component goes on with its
    // own navigation.
    Q_UNUSED(url);
    Q_UNUSED(allow);
    // With no browser window to open the favorite in, one is made first;
    // the menu then navigates it as the active window.
    if (!ActiveWebBrowser() || !activeWindow(*this))
        NewBrowserWindow();
}
