/*
 * Builds and runs one browser child window. The constructor makes the address box, status panel,
 * suggestion list and buttons, takes or obtains the control, and wires the control's events to the
 * handlers. It then calls FormCreate, which registers the window with the host and shows it. Each
 * later activation republishes the window's address, commands and control to the host. Key presses
 * in the address box and the list pass through the event filter to their handlers. Layout is
 * recomputed on show, on resize, on entering or leaving maximized, and by a one-shot timer after
 * activation.
 */
#include "shell/browser/FrmBrowser.h"

#include "platform/Registry.h"
#include "shell/browser/BrowserHost.h"
#include "shell/browser/UrlZone.h"
#include "shell/browser/WebBrowser.h"
#include "shell/data/AlLanguager.h"
#include "shell/data/BrowserLists.h"
#include "shell/data/BrowserSettings.h"
#include "shell/data/ShellData.h"
#include "shell/data/ShellGlyphs.h"
#include "toolkit/Controls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>

#include <functional>
#include <utility>

// Copied from PageURL and PageTitle each time a window becomes active, so these follow the last
// activated window.
QString CurrentURL;
QString CurrentTitle;

namespace {

// The caption a window has before any page sets one.
const QString untitledCaption = QStringLiteral("Brevant++ (Untitled Document)");

// The suggestion list. A key that moves its current entry counts as a click
// on that entry, as in the platform's list box; filling, showing or focusing
// the list moves nothing.
class TSuggestionList : public QListWidget
{
public:
    using QListWidget::QListWidget;
    // Called after a key changes the current entry while the list is visible; when it is left
    // empty, it is skipped.
    std::function<void()> OnKeyMove;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The current item is compared before and after the base handling, so only a real move
        // counts. A key that leaves the entry unchanged, for example Down on the last entry, fires
        // nothing.
        const QListWidgetItem* before = currentItem();
        QListWidget::keyPressEvent(event);
        const QListWidgetItem* now = currentItem();
        if (now && now != before && isVisible() && OnKeyMove)
            OnKeyMove();
    }
};

} // namespace

QString F_BrowserLocalization()
{
    return BuildLocalizationString({
        {"*_*f_browser_caption", QStringLiteral("Brevant++ (Untitled Document)")},
        {"*_*sb_go_caption", QStringLiteral("ไป")},
    });
}

TF_Browser::TF_Browser(TBrowserHost& host, TWebBrowser* control)
    : TForm(nullptr, Qt::Widget), host_(host)
{
    setObjectName(QStringLiteral("F_Browser"));
    SetCaption(untitledCaption);
    resize(364, 270);

    CB_URL = new TComboBox(QStringLiteral("CB_URL"), this);
    CB_URL->setEditable(true);
    // NoInsert stops Enter from adding the text on its own; navigateAddressBox adds it to the
    // items once per navigation.
    CB_URL->setInsertPolicy(QComboBox::NoInsert);
    P_WB = new TPanel(QStringLiteral("P_WB"), this);
    P_WB->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P_WB->setAutoFillBackground(true);
    P_WB->setPalette(QPalette(Qt::white));
    P_Stat = new TPanel(QStringLiteral("P_Stat"), this);
    // Hidden until SetBusy swaps it in place of the address box.
    P_Stat->hide();
    SB_Stop = new TSpeedButton(QStringLiteral("SB_Stop"), P_Stat);
    SB_Stop->SetGlyph(ShellGlyph(QStringLiteral("stop16")));
    SB_Stop->setFixedSize(20, 20);
    L_Stat = new TLabel(QStringLiteral("L_Stat"), P_Stat);
    L_Stat->setTextFormat(Qt::PlainText);
    G_Progress = new QProgressBar(P_Stat);
    G_Progress->setObjectName(QStringLiteral("G_Progress"));
    G_Progress->setRange(0, 100);
    G_Progress->setValue(0);
    G_Progress->setFixedWidth(100);
    auto* stat = new QHBoxLayout(P_Stat);
    stat->setContentsMargins(0, 0, 0, 0);
    stat->addWidget(SB_Stop);
    stat->addWidget(L_Stat, 1);
    stat->addWidget(G_Progress);

    // The list is a child of the page panel so that it lies over the control.
    auto* suggestions = new TSuggestionList(P_WB);
    // A keyboard move in the list copies the entry into the address box, exactly as a click does.
    suggestions->OnKeyMove = [this] { LB_URLClick(); };
    LB_URL = suggestions;
    LB_URL->setObjectName(QStringLiteral("LB_URL"));
    LB_URL->hide();
    QPalette listColours = LB_URL->palette();
    listColours.setColor(QPalette::Base, QColor(0xe2, 0xe2, 0xe2));
    LB_URL->setPalette(listColours);
    // A control the caller passes in is used as it is; otherwise the host makes one.
    if (!control)
        control = host_.NewBrowserControl();
    WB_Document = control;
    // Also held in a QPointer so the destructor can tell whether the control still exists.
    control_ = control;
    WB_Document->setParent(P_WB);
    WB_Document->setObjectName(QStringLiteral("WB_Document"));
    WB_Document->SetDownloadOptions({DLCTL_DLIMAGES, DLCTL_VIDEOS, DLCTL_BGSOUNDS});
    WB_Document->SetUserInterfaceOptions({NO3DBORDER, FLAT_SCROLLBAR});
    WB_Document->SetUserAgent(QStringLiteral("Brevant++ 1.00 SE"));
    WB_Document->ReplaceCaption = true;
    WB_Document->EnableDDE = false;
    WB_Document->fpExceptions = true;
    TPrintOptions* print = WB_Document->PrintOptions();
    print->Margins()->Left = print->Margins()->Right = 19.05;
    print->Margins()->Top = print->Margins()->Bottom = 19.05;
    print->Header = QStringLiteral("&w&bPage &p of &P");
    print->Footer = QStringLiteral("&u&b&d");
    print->SetHTMLHeader({QStringLiteral("<HTML></HTML>")});
    print->Orientation = TPrintOptions::poPortrait;
    // Raised after the control joined the same panel, which would otherwise cover the list.
    LB_URL->raise();

    SB_Go = new TSpeedButton(QStringLiteral("SB_Go"), this);
    SB_Go->SetCaption(QStringLiteral("ไป"));
    SB_Go->SetFlat(true);
    SB_ShowMenu = new TSpeedButton(QStringLiteral("SB_ShowMenu"), this);
    SB_ShowMenu->SetGlyph(ShellGlyph(QStringLiteral("up7")));
    IM_NetInfo = new TImage(QStringLiteral("IM_NetInfo"), this);
    IM_NetInfo->setFixedSize(16, 16);
    AL_Language = new TAlLanguager(this, QStringLiteral("AL_Language"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1Timer stops the timer at its first timeout, so each start gives a single relayout 50
    // ms later.
    Timer1->setInterval(50);
    // Flat speed buttons for back, forward and the back list.
    auto navButton = [this](const char* name, const char* glyph) {
        auto* b = new TRxSpeedButton(QLatin1String(name), this);
        b->SetFlat(true);
        b->SetGlyph(ShellGlyph(QLatin1String(glyph)));
        return b;
    };
    SB_Back = navButton("SB_Back", "back12");
    SB_Next = navButton("SB_Next", "next12");
    SB_SelBack = navButton("SB_SelBack", "down7");
    // Stays disabled until UpdateNavButtons finds a non-empty back list.
    SB_SelBack->setEnabled(false);
    PM_SelURL = new TPopupMenu(QStringLiteral("PM_SelURL"), this);

    SB_Stop->OnClick = [this] { SB_StopClick(); };
    SB_Go->OnClick = [this] { SB_GoClick(); };
    SB_ShowMenu->OnClick = [this] { SB_ShowMenuClick(); };
    SB_Back->OnClick = [this] { SB_BackClick(); };
    SB_Next->OnClick = [this] { SB_NextClick(); };
    SB_SelBack->OnClick = [this] { SB_SelBackClick(); };
    // Each of the six buttons gets Loaded() only after its glyph and click handler are set.
    for (TRxSpeedButton* b :
         {static_cast<TRxSpeedButton*>(SB_Stop), static_cast<TRxSpeedButton*>(SB_Go),
          static_cast<TRxSpeedButton*>(SB_ShowMenu), SB_Back, SB_Next, SB_SelBack})
        b->Loaded();
    connect(Timer1, &QTimer::timeout, this, &TF_Browser::Timer1Timer);
    connect(CB_URL->lineEdit(), &QLineEdit::textEdited, this, &TF_Browser::CB_URLChange);
    connect(LB_URL, &QListWidget::itemClicked, this, &TF_Browser::LB_URLClick);
    // Filters on the box, its line edit and the list let key presses reach CB_URLKeyPress and
    // LB_URLKeyPress before the widgets handle them.
    CB_URL->installEventFilter(this);
    CB_URL->lineEdit()->installEventFilter(this);
    LB_URL->installEventFilter(this);

    connect(WB_Document, &TWebBrowser::BeforeNavigate2, this,
            &TF_Browser::WB_DocumentBeforeNavigate2);
    connect(WB_Document, &TWebBrowser::NavigateComplete2, this,
            &TF_Browser::WB_DocumentNavigateComplete2);
    connect(WB_Document, &TWebBrowser::DocumentComplete, this,
            &TF_Browser::WB_DocumentDocumentComplete);
    connect(WB_Document, &TWebBrowser::TitleChange, this, &TF_Browser::WB_DocumentTitleChange);
    connect(WB_Document, &TWebBrowser::StatusTextChange, this,
            &TF_Browser::WB_DocumentStatusTextChange);
    connect(WB_Document, &TWebBrowser::ProgressChange, this,
            &TF_Browser::WB_DocumentProgressChange);
    connect(WB_Document, &TWebBrowser::CommandStateChange, this,
            &TF_Browser::WB_DocumentCommandStateChange);
    connect(WB_Document, &TWebBrowser::DownloadBegin, this, &TF_Browser::WB_DocumentDownloadBegin);
    connect(WB_Document, &TWebBrowser::DownloadComplete, this,
            &TF_Browser::WB_DocumentDownloadComplete);
    connect(WB_Document, &TWebBrowser::NewWindow2, this, &TF_Browser::WB_DocumentNewWindow2);
    connect(WB_Document, &TWebBrowser::CloseQuery, this, &TF_Browser::WB_DocumentCloseQuery);
    // A close that arrived during a modal command of the control set closeAfterCommand_. Here the
    // window closes once that command ends, and exchange clears the flag so the close happens only
    // once.
    connect(WB_Document, &TWebBrowser::ModalCommandEnded, this, [this] {
        if (std::exchange(closeAfterCommand_, false))
            CloseWindow();
    });
    connect(WB_Document, &TWebBrowser::TranslateAccelerator, this,
            &TF_Browser::WB_DocumentTranslateAccelerator);

    // Called last, once every component and connection exists, because it shows the window.
    FormCreate();
}

TF_Browser::~TF_Browser()
{
    // The control goes with the window's children, after this: what it
    // announces on its way finds no handler of a window that is no more.
    if (control_)
        control_->disconnect(this);
}

void TF_Browser::FormCreate()
{
    // A new window starts with empty back lists and no pending downloads.
    BackURLs.clear();
    BackTitles.clear();
    IsActive = true;
    // Marks the window as open. HandleMdiActivate publishes nothing once this is cleared at
    // closing.
    SelfRef = this;
    // The setting can only turn maximizing on; otherwise ChildMaximized is left as it was.
    if (host_.BrowserSettings().NewWindowMaximize)
        ChildMaximized = true;

    AL_Language->SetLanguagesStore(host_.LanguagesStore());
    AL_Language->SetLocalizationString(F_BrowserLocalization());

    DownloadCount = 0;
    CloseAfterLoad = DocumentLoaded = DocumentDone = false;

    // The tab and the window list, so that the window's index is its tab's.
    host_.RegisterChildTab(this);
    host_.SetTabCaption(this, QStringLiteral("(ยังไม่ได้เปิด)"));
    host_.SetChildBusy(this, false);
    // The window is the active one from now on: the home and search
    // commands navigate the window they have just made.
    host_.SetActiveChild(this);
    host_.SetActiveWebBrowser(WB_Document);
    UpdateDocumentMenus();

    // There is nothing to go back or forward to yet, so both directions start disabled.
    CanGoForward = CanGoBack = false;
    UpdateNavButtons();

    // Shown, the window enters the main form's area as its active child.
    SetFormStyle(fsMDIChild);
    connect(this, &TForm::Activated, this, [this] { HandleMdiActivate(true); });
    connect(this, &TForm::Deactivated, this, [this] { HandleMdiActivate(false); });
    // Only moves into and out of maximized matter. Maximized to minimized matches neither branch
    // and changes nothing.
    connect(this, &TForm::WindowStateChanged, this, [this](TWindowState before, TWindowState now) {
        if (now == wsMaximized && before != wsMaximized)
            HandleSysCommand(true);
        else if (now == wsNormal && before == wsMaximized)
            HandleSysCommand(false);
    });
    // The page appears once the window has its place and size: a web view
    // shown on the way draws a frame at every size it passes through.
    WB_Document->hide();
    SetWindowState(ChildMaximized ? wsMaximized : wsNormal);
    show();
    WB_Document->show();
}

QWidget* TF_Browser::Browser()
{
    return WB_Document;
}

void TF_Browser::Navigate(const QString& url)
{
    // The address box shows what the shell asked for while it loads.
    CB_URL->SetText(url);
    WB_Document->Navigate(url);
}

void TF_Browser::GoHome()
{
    TRegistry reg;
    Navigate(EngineHomePage(reg));
}

QString TF_Browser::AddressText() const
{
    return CB_URL->Text();
}

// --- layout ---

void TF_Browser::Relayout()
{
    // The page panel fills the window above the 24-pixel bottom strip. The control sits one pixel
    // in from each edge, hence 2 pixels less in each direction: a 364×270 window gives a 364×246
    // panel and a 362×244 control. Sizes are set only when they differ, so repeated calls do not
    // resize the web view again.
    const QSize panel(width(), height() - 24);
    if (P_WB->size() != panel)
        P_WB->resize(panel);
    const QSize control(P_WB->width() - 2, P_WB->height() - 2);
    if (WB_Document->size() != control)
        WB_Document->resize(control);
    // The list spans the panel's width along its bottom edge and is at most 120 pixels tall. In a
    // 246-pixel panel it starts at y 126; in an 80-pixel panel it takes the whole height.
    const int listHeight = qMin(120, P_WB->height());
    LB_URL->setGeometry(0, P_WB->height() - listHeight, P_WB->width(), listHeight);
}

void TF_Browser::LayoutStatusBar()
{
    // Places the bottom strip from the window's size. The menu button is at x 0, the back-list,
    // back and forward buttons at 35, 46 and 64, and the address box starts at 85 and leaves 49
    // pixels for Go. At width 364 the box is 230 wide; qMax keeps widths from going negative in a
    // narrow window.
    const int w = width();
    const int h = height();
    CB_URL->setGeometry(85, h - 22, qMax(0, w - 134), 20);
    P_Stat->setGeometry(17, h - 23, qMax(0, w - 18), 22);
    SB_SelBack->setGeometry(35, h - 22, 11, 20);
    SB_Back->setGeometry(46, h - 22, 18, 20);
    SB_Next->setGeometry(64, h - 22, 18, 20);
    IM_NetInfo->move(17, h - 20);
    SB_ShowMenu->setGeometry(0, h - 23, 15, 20);
    SB_Go->setGeometry(w - 49, h - 23, 49, 20);
}

void TF_Browser::FormShow()
{
    // Sets the panel and control positions first, because Relayout only resizes.
    P_WB->setGeometry(0, 0, width(), height() - 24);
    WB_Document->move(1, 1);
    Relayout();
    LayoutStatusBar();
    // Shows the Internet zone icon until ShowZone sets one; an icon already present is kept when
    // the window is shown again.
    if (IM_NetInfo->pixmap().isNull())
        IM_NetInfo->setPixmap(ZoneIcon(TUrlZone::Internet).pixmap(16, 16));
    // Focus goes to the address box only in the idle look, because the busy look hides it.
    if (CB_URL->isVisible()) {
        CB_URL->setFocus();
        CB_URL->lineEdit()->deselect();
    }
}

void TF_Browser::FormResize()
{
    LayoutStatusBar();
    // While maximized, only the bottom strip follows a resize. The page panel is relaid by
    // HandleSysCommand and by the activation timer.
    if (!ChildMaximized)
        Relayout();
}

void TF_Browser::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    FormShow();
}

void TF_Browser::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    FormResize();
}

void TF_Browser::Timer1Timer()
{
    Relayout();
    Timer1->stop();
}

// --- state published to the main window ---

void TF_Browser::UpdateDocumentMenus()
{
    // Print, preview, page setup, save and work-offline are enabled only once a document has
    // loaded.
    TDocumentCommands commands;
    commands.Print = commands.PrintPreview = commands.PageSetup = commands.Save =
        commands.WorkOffline = DocumentLoaded;
    commands.Offline = TWebBrowser::GetOffline();
    host_.EnableDocumentCommands(commands);
}

void TF_Browser::UpdateNavButtons()
{
    TDocumentCommands navigation;
    navigation.ForwardButton = navigation.ForwardItem = CanGoForward;
    navigation.BackButton = navigation.BackItem = CanGoBack;
    host_.EnableDocumentCommands(navigation);
    host_.UpdateGoFavorite();
    SB_Next->setEnabled(CanGoForward);
    SB_Back->setEnabled(CanGoBack);
    // This depends on the window's own back list, not on the control's back state.
    SB_SelBack->setEnabled(!BackURLs.isEmpty());
}

void TF_Browser::HandleMdiActivate(bool thisWindow)
{
    // Deactivation only clears IsActive; the window that activates next publishes its own state.
    if (!thisWindow) {
        IsActive = false;
        return;
    }
    // Once closing has cleared SelfRef, a late activation cannot make this window the host's
    // active one again.
    if (!SelfRef)
        return;
    IsActive = true;
    host_.SetStatusText(QString());
    host_.SetAddFavoriteEnabled(true);
    CurrentURL = PageURL;
    CurrentTitle = PageTitle;
    UpdateDocumentMenus();
    host_.SetActiveWebBrowser(WB_Document);
    host_.SetActiveChild(this);
    UpdateNavButtons();
    // Schedules the delayed single Relayout.
    Timer1->start();
    host_.ActivateChildTab(this);
    // Focus moves into the page last, after the host has switched tab and active control.
    WB_Document->FocusDocument();
}

void TF_Browser::FormDeactivate()
{
    host_.SetAddFavoriteEnabled(false);
}

void TF_Browser::HandleSysCommand(bool maximized)
{
    ChildMaximized = maximized;
    Relayout();
}

// --- address box and suggestions ---

void TF_Browser::focusAddressBox()
{
    CB_URL->setFocus();
    CB_URL->lineEdit()->deselect();
}

void TF_Browser::navigateAddressBox()
{
    const QString text = CB_URL->Text();
    // The navigated text joins the box's items on every navigation.
    CB_URL->Items()->Add(text);
    CB_URL->SetText(text);
    WB_Document->Navigate(text);
}

void TF_Browser::SB_GoClick()
{
    LB_URL->hide();
    navigateAddressBox();
}

bool TF_Browser::CB_URLKeyPress(QChar key)
{
    // While suggestions show, an address-box key is handled as a list key: the list takes focus
    // and the key is consumed.
    if (LB_URL->isVisible()) {
        LB_URL->setFocus();
        LB_URLKeyPress(key);
        return true;
    }
    // Code 13 is Enter, which hides the list and navigates. It is still reported as not consumed;
    // the event filter consumes Enter itself.
    if (key.unicode() == 13) {
        LB_URL->hide();
        navigateAddressBox();
    }
    return false;
}

void TF_Browser::CB_URLChange()
{
    // textEdited fires only for the user's edits, so text set by code never fills the list.
    // Suggestions also require the UseCC setting.
    if (host_.BrowserSettings().UseCC)
        FillURLSuggestions();
}

void TF_Browser::FillURLSuggestions()
{
    LB_URL->clear();
    const QStringList matches = URLSuggestions(host_.ShellData().URLHistory, CB_URL->Text());
    LB_URL->addItems(matches);
    // ShowsSuggestions decides from the match count. When it declines, the list holds the matches
    // but its visibility is not changed here.
    if (ShowsSuggestions(matches.size())) {
        LB_URL->show();
        LB_URL->raise();
        LB_URL->setFocus();
    }
}

bool TF_Browser::LB_URLKeyPress(QChar key)
{
    const QStringList history = host_.ShellData().URLHistory;
    // SuggestionKeyPress works out the whole outcome from the history, the address text and the
    // key. This method applies it in order: refill, navigate, address text, visibility, then
    // focus.
    const TSuggestionKey r = SuggestionKeyPress(history, CB_URL->Text(), key);
    LB_URL->clear();
    LB_URL->addItems(r.items);
    if (r.navigate) {
        LB_URL->hide();
        navigateAddressBox();
    }
    // Code 27 is Escape, which leaves the address text as it is instead of replacing it with the
    // result's text.
    if (key.unicode() != 27)
        CB_URL->SetText(r.addressText);
    LB_URL->setVisible(r.listVisible);
    if (r.listVisible)
        LB_URL->setFocus();
    // Address focus is applied after list focus, so it wins when the result asks for both.
    if (r.focusAddress)
        focusAddressBox();
    return r.consumed;
}

void TF_Browser::LB_URLClick()
{
    // With no current entry, a click does nothing.
    QListWidgetItem* item = LB_URL->currentItem();
    if (!item)
        return;
    // The first click copies the entry into the address box. A click on the entry the box already
    // shows closes the list.
    if (CB_URL->Text() != item->text())
        CB_URL->SetText(item->text());
    else
        LB_URL->hide();
}

bool TF_Browser::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are examined; every other event goes on to the widget.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter and the keypad's Enter are the same key here, whatever text
    // the platform gives them.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QString text = enter ? QString(QChar(13)) : key->text();
    // Keys with no text or with several characters, such as the arrows, pass to the widget, so the
    // arrows still move through the list.
    if (text.size() != 1)
        return false;
    if (watched == LB_URL)
        return LB_URLKeyPress(text[0]);
    if (watched != CB_URL && watched != CB_URL->lineEdit())
        return false;
    // The box has the keyboard focus and hands keys to its line edit
    // itself; a key sent to the line edit directly and left by it goes on
    // to the box. Either way the key is handled where it arrives first, and
    // Enter, handled there, goes no further: it navigates once, every time.
    return CB_URLKeyPress(text[0]) || enter;
}

// --- buttons ---

void TF_Browser::SB_StopClick()
{
    // Stopping clears the download count and restores the idle look directly, without waiting for
    // the control's download events.
    DownloadCount = 0;
    WB_Document->Stop();
    P_Stat->hide();
    CB_URL->show();
}

void TF_Browser::SB_BackClick()
{
    host_.RunCommand(TMainCommand::Back);
}

void TF_Browser::SB_NextClick()
{
    host_.RunCommand(TMainCommand::Forward);
}

void TF_Browser::SB_SelBackClick()
{
    PM_SelURL->clear();
    // Entries are made only for indexes present in both lists. Each tag is the index plus one, so
    // tag 1 is the first back entry.
    for (int i = 0; i < BackURLs.size() && i < BackTitles.size(); ++i) {
        TMenuItem* item = PM_SelURL->AddItem(QString());
        item->SetCaption(BackTitles[i]);
        item->SetHint(BackURLs[i]);
        item->setToolTip(BackURLs[i]);
        const int tag = i + 1;
        connect(item, &QAction::triggered, this, [this, tag] { BackListClick(tag); });
    }
    const QPoint corner = SB_SelBack->mapToGlobal(QPoint(0, 0));
    // The menu opens above the button, raised 17 pixels per entry plus 8; with 3 entries it is
    // raised 59 pixels.
    PM_SelURL->popup(corner - QPoint(0, 17 * int(BackURLs.size()) + 8));
}

void TF_Browser::BackListClick(int tag)
{
    // A tag outside 1 to the list's size is ignored.
    if (tag >= 1 && tag <= BackURLs.size())
        WB_Document->Navigate(BackURLs[tag - 1]);
}

void TF_Browser::SB_ShowMenuClick()
{
    // The main menu opens 185 pixels above the button's top-left corner.
    host_.PopupMainMenu(SB_ShowMenu->mapToGlobal(QPoint(0, 0)) - QPoint(0, 185));
}

void TF_Browser::WB_DocumentTranslateAccelerator(int key, Qt::KeyboardModifiers modifiers,
                                                 bool* /*handled*/)
{
    // The page goes on with its own handling of the key in every case.
    if (!(modifiers & Qt::ControlModifier))
        return;
    // Only Ctrl+N, Ctrl+O and Ctrl+S run main-window commands; handled is never set.
    if (key == Qt::Key_N)
        host_.RunCommand(TMainCommand::NewWindow);
    else if (key == Qt::Key_O)
        host_.RunCommand(TMainCommand::OpenFile);
    else if (key == Qt::Key_S)
        host_.RunCommand(TMainCommand::SaveAs); // also with no page loaded
}

// --- back list ---

void TF_Browser::AddToBackList(const QString& url, const QString& title)
{
    ::AddToBackList(BackURLs, BackTitles, url, title);
}

// --- busy look and zone ---

void TF_Browser::SetBusy(bool busy)
{
    // Busy shows the status panel in place of the address box, and idle does the reverse; the
    // host's tab gets the same state.
    P_Stat->setVisible(busy);
    CB_URL->setVisible(!busy);
    host_.SetChildBusy(this, busy);
}

void TF_Browser::ShowZone(const QString& url)
{
    // The icon and the hint both come from the one zone that MapUrlToZone returns.
    const TUrlZone zone = MapUrlToZone(url);
    IM_NetInfo->setPixmap(ZoneIcon(zone).pixmap(16, 16));
    IM_NetInfo->SetHint(ZoneDisplayName(zone));
}
