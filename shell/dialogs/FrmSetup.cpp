/*
 * Builds and runs the program's settings dialog: a fixed-size window whose icon list on the left
 * switches the pages of a tab widget with its own tab bar hidden. Showing the dialog from code
 * copies the host's TBrowserSettings into the controls. OK parses and range-checks the number
 * fields first and writes all settings back only when every check passes; otherwise it shows the
 * error and focuses the bad field. The banner page edits the ShellData banner list directly as
 * each button is used, independent of OK or Cancel, and the plug-in page lists the plug-in host's
 * entries. Two replaceable hooks, set through SetBannerEntryDialog and SetCurrentPageSource, stand
 * in for the banner entry dialog and for the active page's title and address.
 */
#include "shell/dialogs/FrmSetup.h"

#include "platform/MessageBox.h"
#include "shell/browser/BrowserHost.h"
#include "shell/browser/FrmBrowser.h"
#include "shell/data/AlLanguager.h"
#include "shell/data/ShellData.h"
#include "shell/favorites/FrmEnterURLData.h"
#include "shell/navigation/U_Plugins.h"
#include "toolkit/Controls.h"
#include "toolkit/StandardIcons.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

QPointer<TF_Setup> F_Setup;

namespace {

TBannerEntryDialog& bannerEntryDialog()
{
    // Function-local statics: each hook is created on first use and lives until exit. While it
    // stays empty, the built-in behaviour below is used.
    static TBannerEntryDialog dialog;
    return dialog;
}

TCurrentPageSource& currentPageSource()
{
    static TCurrentPageSource source;
    return source;
}

bool runBannerEntryDialog(QString& name, QString& url)
{
    // An installed hook replaces the dialog entirely. It edits name and url in place, and its
    // result says whether to keep them.
    if (bannerEntryDialog())
        return bannerEntryDialog()(name, url);
    // The favorites' entry dialog, without its group choice.
    if (!F_EnterURLData)
        F_EnterURLData = new TF_EnterURLData(nullptr);
    // The shared entry form is created once without a parent and reused. Name and url are written
    // back only when its edit is accepted.
    F_EnterURLData->E_WebName->setText(name);
    F_EnterURLData->E_URL->setText(url);
    if (!F_EnterURLData->ExecuteEdit())
        return false;
    name = F_EnterURLData->E_WebName->text();
    url = F_EnterURLData->E_URL->text();
    return true;
}

} // namespace

void SetBannerEntryDialog(TBannerEntryDialog dialog)
{
    bannerEntryDialog() = std::move(dialog);
}

void SetCurrentPageSource(TCurrentPageSource source)
{
    currentPageSource() = std::move(source);
}

// Field holds the object name of the edit that failed, which Button1Click uses to find and focus
// it; Message is the text shown to the user.
EConvertError::EConvertError(const QString& field, const QString& message)
    : std::runtime_error(message.toStdString()), Field(field), Message(message)
{}

int SetupIntegerField(const QString& field, const QString& text, int low, int high)
{
    bool ok = false;
    // Surrounding spaces are dropped and only base 10 is accepted: " 80 " gives 80, while "0x50"
    // or "abc" raise EConvertError quoting the text as typed. The range check includes both
    // bounds.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(field, QStringLiteral("'%1' is not a valid integer value").arg(text));
    if (value < low || value > high)
        throw EConvertError(
            field, QStringLiteral("ค่า %1 ต้องอยู่ระหว่าง %2 ถึง %3").arg(value).arg(low).arg(high));
    return value;
}

QString F_SetupLocalization()
{
    // Caption texts for the dialog's controls, one entry per key, handed to the languager at the
    // end of the constructor.
    return BuildLocalizationString({
        {"*_*f_setup_caption", QStringLiteral("ปรับแต่งค่าโปรแกรม")},
        {"*_*button1_caption", QStringLiteral("ตกลง")},
        {"*_*button2_caption", QStringLiteral("ยกเลิก")},
        {"*_*button3_caption", QStringLiteral("เลือก")},
        {"*_*groupbox1_caption", QStringLiteral("หน้าแรกเมื่อเปิดหน้าต่างใหม่")},
        {"*_*chb_usespash_caption", QStringLiteral("แสดงหน้าจอต้อนรับเมื่อเริ่มโปรแกรม")},
        {"*_*chb_usebanner_caption", QStringLiteral("ปิดหน้าต่างโฆษณาอัตโนมัติ")},
        {"*_*chb_usecc_caption", QStringLiteral("จดจำ URL ที่เคยเปิด")},
        {"*_*g_maxurl_caption", QStringLiteral("จำนวน URL ที่จดจำได้สูงสุด")},
        {"*_*label4_caption",
         QStringLiteral("คำเตือน: ยิ่งเก็บ URL ไว้มาก โปรแกรมจะทำงานช้าลงและใช้หน่วยความจำมากขึ้น")},
        {"*_*chb_usefav_caption", QStringLiteral("เปิดสารบัญเว็บเมื่อเริ่มโปรแกรม")},
        {"*_*chb_usetelnet_caption", QStringLiteral("ใช้ Telnet ของโปรแกรม")},
        {"*_*chb_newwindowmaximize_caption", QStringLiteral("เปิดหน้าต่างใหม่แบบเต็มจอ")},
        {"*_*chb_defaultthaicodepage_caption", QStringLiteral("ใช้รหัสภาษาไทยเป็นค่าเริ่มต้น")},
        {"*_*label1_caption", QStringLiteral("จำนวนคอลัมน์")},
        {"*_*label2_caption", QStringLiteral("จำนวนแถว")},
        {"*_*label3_caption", QStringLiteral("ตัวอักษร")},
        {"*_*sb_addbanner_caption", QStringLiteral("เพิ่ม")},
        {"*_*sb_delbanner_caption", QStringLiteral("ลบ")},
        {"*_*sb_editbanner_caption", QStringLiteral("แก้ไข")},
        {"*_*sb_refreshplugins_caption", QStringLiteral("Refresh")},
        {"*_*sb_plugsetup_caption", QStringLiteral("ปรับแต่ง")},
    });
}

TF_Setup::TF_Setup(TBrowserHost& host, QWidget* parent)
    : TForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), host_(host)
{
    setObjectName(QStringLiteral("F_Setup"));
    SetCaption(QStringLiteral("ปรับแต่งค่าโปรแกรม"));
    setFixedSize(566, 381);

    LV_Select = new QListWidget(this);
    LV_Select->setObjectName(QStringLiteral("LV_Select"));
    LV_Select->setViewMode(QListView::IconMode);
    LV_Select->setFlow(QListView::TopToBottom);
    LV_Select->setMovement(QListView::Static);
    LV_Select->setIconSize(QSize(32, 32));
    LV_Select->setFixedWidth(130);
    // Each caption whole, on two lines where it needs them.
    LV_Select->setWordWrap(true);
    // A 120 by 72 grid cell in a 130-wide list leaves room for a 32-pixel icon above a caption of
    // up to two lines.
    LV_Select->setGridSize(QSize(120, 72));
    LV_Select->setCursor(Qt::PointingHandCursor);
    const QStyle::StandardPixmap pageIcons[] = {
        QStyle::SP_ComputerIcon, QStyle::SP_MessageBoxCritical, QStyle::SP_DriveNetIcon,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DriveNetIcon};
    const char* pageNames[] = {"Program Customization", "Banner Filter Manager", "Telnet",
                               "Plugins", "Internet Setting"};
    // Row i of the list matches tab i of PC_Select for the first four entries; the fifth has no
    // tab.
    for (int i = 0; i < 5; ++i)
        new QListWidgetItem(StandardIcon(pageIcons[i]), QLatin1String(pageNames[i]), LV_Select);
    // There is no control panel of Internet options on this platform.
    LV_Select->item(4)->setHidden(true);

    PC_Select = new QTabWidget(this);
    PC_Select->setObjectName(QStringLiteral("PC_Select"));
    // Pages change only through LV_Select, so the tab bar is hidden. Tabs 0 to 3 are the program,
    // banner, terminal and plug-in pages.
    PC_Select->tabBar()->hide();
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    TabSheet4 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PC_Select->addTab(TabSheet1, QStringLiteral("TabSheet1"));
    PC_Select->addTab(TabSheet2, QStringLiteral("TabSheet2"));
    PC_Select->addTab(TabSheet3, QStringLiteral("TabSheet3"));
    PC_Select->addTab(TabSheet4, QStringLiteral("TabSheet4"));

    // Program page.
    GroupBox1 = new TGroupBox(QStringLiteral("GroupBox1"), TabSheet1);
    // All four start-page buttons share GroupBox1, so auto-exclusivity makes them one choice.
    // Their order matches StartMode 0 to 3.
    auto radio = [&](const char* name, const QString& text) {
        auto* b = new QRadioButton(text, GroupBox1);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    RB_NoStartPage = radio("RB_NoStartPage", QStringLiteral("หน้าว่าง"));
    RB_IEStartPage = radio("RB_IEStartPage", QStringLiteral("หน้าแรกของเครื่องมือเปิดเว็บ"));
    RB_SFStartPage = radio("RB_SFStartPage", QStringLiteral("หน้าแรกของ Brevant++"));
    RB_CustomStartPage = radio("RB_CustomStartPage", QStringLiteral("กำหนดเอง"));
    E_StartPage = new TEdit(QStringLiteral("E_StartPage"), GroupBox1);
    auto* startBox = new QGridLayout(GroupBox1);
    startBox->setVerticalSpacing(0);
    startBox->addWidget(RB_NoStartPage, 0, 0);
    startBox->addWidget(RB_IEStartPage, 0, 1);
    startBox->addWidget(RB_SFStartPage, 1, 0);
    startBox->addWidget(RB_CustomStartPage, 1, 1);
    startBox->addWidget(E_StartPage, 2, 0, 1, 2);

    ChB_UseSpash = new TCheckBox(QStringLiteral("ChB_UseSpash"), TabSheet1);
    ChB_UseBanner = new TCheckBox(QStringLiteral("ChB_UseBanner"), TabSheet1);
    ChB_UseCC = new TCheckBox(QStringLiteral("ChB_UseCC"), TabSheet1);
    G_MaxURL = new TGroupBox(QStringLiteral("G_MaxURL"), TabSheet1);
    E_MaxURL = new TEdit(QStringLiteral("E_MaxURL"), G_MaxURL);
    Label4 = new TLabel(QStringLiteral("Label4"), G_MaxURL);
    Label4->setWordWrap(true);
    QPalette maroon = Label4->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    Label4->setPalette(maroon);
    auto* maxBox = new QVBoxLayout(G_MaxURL);
    maxBox->addWidget(E_MaxURL);
    maxBox->addWidget(Label4);
    ChB_UseFav = new TCheckBox(QStringLiteral("ChB_UseFav"), TabSheet1);
    ChB_UseTelnet = new TCheckBox(QStringLiteral("ChB_UseTelnet"), TabSheet1);
    ChB_newWindowMaximize = new TCheckBox(QStringLiteral("ChB_newWindowMaximize"), TabSheet1);
    ChB_DefaultThaiCodePage = new TCheckBox(QStringLiteral("ChB_DefaultThaiCodePage"), TabSheet1);
    // The page is laid out to fit the dialog's fixed size with every
    // control shown: the start page group across the top, the check boxes
    // in a column below it, and the history size, shown while the history
    // is kept, beside them.
    auto* checks = new QVBoxLayout;
    checks->setSpacing(0);
    for (QWidget* w : std::initializer_list<QWidget*>{
             ChB_UseSpash, ChB_UseBanner, ChB_UseCC, ChB_UseFav, ChB_UseTelnet,
             ChB_newWindowMaximize, ChB_DefaultThaiCodePage})
        checks->addWidget(w);
    checks->addStretch();
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addWidget(G_MaxURL, 1, Qt::AlignTop);
    auto* page1 = new QVBoxLayout(TabSheet1);
    page1->setContentsMargins(6, 6, 6, 6);
    page1->setSpacing(4);
    page1->addWidget(GroupBox1);
    page1->addLayout(options, 1);

    // Banner page.
    LV_Banner = new TListView(QStringLiteral("LV_Banner"), TabSheet2);
    LV_Banner->setRootIsDecorated(false);
    LV_Banner->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_Banner->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_Banner->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Banner->setColumnCount(2);
    LV_Banner->setHeaderLabels(
        {QStringLiteral("Title เว็บที่ต้องการปิดอัตโนมัติ"), QStringLiteral("URL ของเว็บที่ต้องการปิดอัตโนมัติ")});
    LV_Banner->setColumnWidth(0, 232);
    LV_Banner->header()->setStretchLastSection(true);
    SB_AddBanner = new TToolButton(QStringLiteral("SB_AddBanner"), TabSheet2);
    SB_DelBanner = new TToolButton(QStringLiteral("SB_DelBanner"), TabSheet2);
    SB_EditBanner = new TToolButton(QStringLiteral("SB_EditBanner"), TabSheet2);
    // Delete and edit stay disabled until a row is selected.
    SB_DelBanner->setEnabled(false);
    SB_EditBanner->setEnabled(false);
    auto* bannerButtons = new QHBoxLayout;
    bannerButtons->addWidget(SB_AddBanner);
    bannerButtons->addWidget(SB_DelBanner);
    bannerButtons->addWidget(SB_EditBanner);
    bannerButtons->addStretch();
    auto* page2 = new QVBoxLayout(TabSheet2);
    page2->addWidget(LV_Banner);
    page2->addLayout(bannerButtons);

    // Terminal page.
    Label1 = new TLabel(QStringLiteral("Label1"), TabSheet3);
    Label2 = new TLabel(QStringLiteral("Label2"), TabSheet3);
    Label3 = new TLabel(QStringLiteral("Label3"), TabSheet3);
    E_TCols = new TEdit(QStringLiteral("E_TCols"), TabSheet3);
    E_TRows = new TEdit(QStringLiteral("E_TRows"), TabSheet3);
    E_TFont = new TEdit(QStringLiteral("E_TFont"), TabSheet3);
    // The font name cannot be typed; it changes only through Button3's font dialog.
    E_TFont->setReadOnly(true);
    E_TFont->setBackgroundRole(QPalette::Button);
    Button3 = new TButton(QStringLiteral("Button3"), TabSheet3);
    auto* page3 = new QGridLayout(TabSheet3);
    page3->addWidget(Label1, 0, 0);
    page3->addWidget(E_TCols, 0, 1);
    page3->addWidget(Label2, 1, 0);
    page3->addWidget(E_TRows, 1, 1);
    page3->addWidget(Label3, 2, 0);
    page3->addWidget(E_TFont, 2, 1);
    page3->addWidget(Button3, 2, 2);
    page3->setRowStretch(3, 1);

    // Plug-ins page.
    LV_Plugins = new QListWidget(TabSheet4);
    LV_Plugins->setObjectName(QStringLiteral("LV_Plugins"));
    LV_Plugins->setViewMode(QListView::IconMode);
    LV_Plugins->setMovement(QListView::Static);
    LV_Plugins->setResizeMode(QListView::Adjust);
    LV_Plugins->setIconSize(QSize(32, 32));
    LV_Plugins->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SB_RefreshPlugins = new TToolButton(QStringLiteral("SB_RefreshPlugins"), TabSheet4);
    SB_PlugSetup = new TToolButton(QStringLiteral("SB_PlugSetup"), TabSheet4);
    // Setup stays disabled until a plug-in is selected.
    SB_PlugSetup->setEnabled(false);
    auto* pluginButtons = new QHBoxLayout;
    pluginButtons->addWidget(SB_RefreshPlugins);
    pluginButtons->addWidget(SB_PlugSetup);
    pluginButtons->addStretch();
    auto* page4 = new QVBoxLayout(TabSheet4);
    page4->addWidget(LV_Plugins);
    page4->addLayout(pluginButtons);

    Button1 = new TButton(QStringLiteral("Button1"), this);
    Button2 = new TButton(QStringLiteral("Button2"), this);
    // As the default button, Button1 is triggered by Enter in a field.
    Button1->setDefault(true);
    AL_Language = new TAlLanguager(this, QStringLiteral("AL_Language"));

    auto* top = new QHBoxLayout;
    top->addWidget(LV_Select);
    top->addWidget(PC_Select, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TF_Setup::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_Setup::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TF_Setup::Button3Click);
    // The three fixed start modes all just hide the custom address edit.
    for (QRadioButton* b : {RB_NoStartPage, RB_IEStartPage, RB_SFStartPage})
        connect(b, &QRadioButton::clicked, this, &TF_Setup::RB_NoStartPageClick);
    connect(RB_CustomStartPage, &QRadioButton::clicked, this, &TF_Setup::RB_CustomStartPageClick);
    connect(ChB_UseCC, &QCheckBox::clicked, this, &TF_Setup::ChB_UseCCClick);
    // A click, not a selection change, switches pages. That lets LV_SelectSelectItem clear the
    // selection so the same entry can be chosen again.
    connect(LV_Select, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { LV_SelectSelectItem(LV_Select->row(item)); });
    // Entering the banner or plug-in page reloads its list.
    connect(PC_Select, &QTabWidget::currentChanged, this, &TF_Setup::pageChanged);
    connect(LV_Banner, &QTreeWidget::itemSelectionChanged, this, &TF_Setup::LV_BannerSelectItem);
    connect(SB_AddBanner, &QToolButton::clicked, this, &TF_Setup::SB_AddBannerClick);
    connect(SB_EditBanner, &QToolButton::clicked, this, &TF_Setup::SB_EditBannerClick);
    connect(SB_DelBanner, &QToolButton::clicked, this, &TF_Setup::SB_DelBannerClick);
    connect(SB_RefreshPlugins, &QToolButton::clicked, this, &TF_Setup::SB_RefreshPluginsClick);
    connect(LV_Plugins, &QListWidget::itemSelectionChanged, this, &TF_Setup::LV_PluginsSelectItem);
    connect(SB_PlugSetup, &QToolButton::clicked, this, &TF_Setup::SB_PlugSetupClick);

    AL_Language->SetLanguagesStore(host_.LanguagesStore());
    AL_Language->SetLocalizationString(F_SetupLocalization());
}

void TF_Setup::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    // Only a show requested by the program reloads the settings. A spontaneous show from the
    // window system, such as a restore from minimized, keeps what the user has typed.
    if (!event->spontaneous())
        ShowSettings();
}

void TF_Setup::ShowSettings()
{
    const TBrowserSettings& s = host_.BrowserSettings();
    E_StartPage->hide();
    QRadioButton* const starts[] = {RB_NoStartPage, RB_IEStartPage, RB_SFStartPage,
                                    RB_CustomStartPage};
    for (QRadioButton* b : starts)
        b->setAutoExclusive(false), b->setChecked(false), b->setAutoExclusive(true);
    if (s.StartMode >= 0 && s.StartMode <= 3)
        starts[s.StartMode]->setChecked(true);
    // The address stays in the edit whatever the mode: OK takes it back.
    E_StartPage->setText(s.StartURL);
    if (s.StartMode == 3)
        E_StartPage->show();
    ChB_UseSpash->setChecked(s.UseSpash);
    ChB_UseBanner->setChecked(s.UseBanner);
    ChB_UseCC->setChecked(s.UseCC);
    // The history size group shows only while history is kept.
    G_MaxURL->setVisible(s.UseCC);
    E_MaxURL->setText(QString::number(s.MaxURLSave));
    ChB_UseFav->setChecked(s.OpenFav);
    ChB_UseTelnet->setChecked(s.UseTelnet);
    ChB_newWindowMaximize->setChecked(s.NewWindowMaximize);
    ChB_DefaultThaiCodePage->setChecked(s.DefaultThaiCodePage);
    E_TCols->setText(QString::number(s.TCols));
    E_TRows->setText(QString::number(s.TRows));
    E_TFont->setText(s.TFont);
    // FD_Font starts from the family name, plus the saved point size when it is positive. It seeds
    // the font dialog and gives TakeSettings its size.
    FD_Font = QFont(s.TFont);
    if (s.TFontSize > 0)
        FD_Font.setPointSize(s.TFontSize);
}

void TF_Setup::TakeSettings()
{
    TBrowserSettings& s = host_.BrowserSettings();
    // Every field is checked first, so that a refused dialog changes nothing.
    const bool useCC = ChB_UseCC->isChecked();
    // With history off, the size field is not parsed and the old value stays, so a bad entry in
    // the hidden field cannot block OK. A throw from any of these three parses leaves s untouched.
    const int maxURL = useCC ? SetupIntegerField(E_MaxURL->objectName(), E_MaxURL->text(),
                                                 kMinMaxURLSave, std::numeric_limits<int>::max())
                             : s.MaxURLSave;
    const int cols = SetupIntegerField(E_TCols->objectName(), E_TCols->text(), kMinTerminalCols,
                                       kMaxTerminalCols);
    const int rows = SetupIntegerField(E_TRows->objectName(), E_TRows->text(), kMinTerminalRows,
                                       kMaxTerminalRows);

    // If no button is checked, StartMode keeps its previous value.
    if (RB_NoStartPage->isChecked())
        s.StartMode = 0;
    else if (RB_IEStartPage->isChecked())
        s.StartMode = 1;
    else if (RB_SFStartPage->isChecked())
        s.StartMode = 2;
    else if (RB_CustomStartPage->isChecked())
        s.StartMode = 3;
    // The address is saved whatever the mode.
    s.StartURL = E_StartPage->text();
    s.UseSpash = ChB_UseSpash->isChecked();
    s.UseBanner = ChB_UseBanner->isChecked();
    s.UseCC = useCC;
    s.NewWindowMaximize = ChB_newWindowMaximize->isChecked();
    s.DefaultThaiCodePage = ChB_DefaultThaiCodePage->isChecked();
    s.MaxURLSave = maxURL;
    s.OpenFav = ChB_UseFav->isChecked();
    s.UseTelnet = ChB_UseTelnet->isChecked();
    s.TCols = cols;
    s.TRows = rows;
    s.TFont = E_TFont->text();
    // Only a positive size replaces the saved one; a font set by pixel size reports -1 here and
    // leaves the saved size alone.
    if (FD_Font.pointSize() > 0)
        s.TFontSize = FD_Font.pointSize();
}

void TF_Setup::Button1Click()
{
    try {
        TakeSettings();
    } catch (const EConvertError& e) {
        // The dialog stays open after the message so the value can be corrected.
        MessageBoxService::MessageBox(this, e.Message, windowTitle(),
                                      MessageBoxService::MB_OK | MessageBoxService::MB_ICONERROR);
        // The field's object name locates its edit. The terminal fields are on TabSheet3; the only
        // other checked field, E_MaxURL, is on TabSheet1.
        if (auto* edit = findChild<QLineEdit*>(e.Field)) {
            if (TabSheet3->isAncestorOf(edit))
                PC_Select->setCurrentWidget(TabSheet3);
            else
                PC_Select->setCurrentWidget(TabSheet1);
            edit->setFocus();
            edit->selectAll();
        }
        return;
    }
    // The result is set before closing so that the caller sees OK.
    SetModalResult(mrOk);
    close();
}

void TF_Setup::Button2Click()
{
    // Cancel leaves the settings unchanged, but banner edits made on this visit stay in ShellData.
    SetModalResult(mrCancel);
    close();
}

void TF_Setup::Button3Click()
{
    bool ok = false;
    // Cancelling the font dialog keeps the previous font. On OK only the family is displayed, but
    // the whole font, size included, is kept for TakeSettings.
    const QFont font = QFontDialog::getFont(&ok, FD_Font, this);
    if (!ok)
        return;
    FD_Font = font;
    E_TFont->setText(font.family());
}

void TF_Setup::RB_NoStartPageClick()
{
    E_StartPage->hide();
}

void TF_Setup::RB_CustomStartPageClick()
{
    E_StartPage->show();
}

void TF_Setup::ChB_UseCCClick()
{
    if (ChB_UseCC->isChecked()) {
        G_MaxURL->show();
        // Checking the box again restores the saved size and drops anything typed before it was
        // unchecked.
        E_MaxURL->setText(QString::number(host_.BrowserSettings().MaxURLSave));
    } else {
        G_MaxURL->hide();
    }
}

void TF_Setup::LV_SelectSelectItem(int index)
{
    // Only the four entries with pages switch; the hidden fifth is ignored.
    if (index >= 0 && index <= 3)
        PC_Select->setCurrentIndex(index);
    // The same entry can be chosen again at once.
    LV_Select->clearSelection();
}

void TF_Setup::pageChanged(int index)
{
    // The program (0) and terminal (2) pages need no refresh.
    if (index == 1)
        TabSheet2Show();
    else if (index == 3)
        TabSheet4Show();
}

// --- banners ---

void TF_Setup::TabSheet2Show()
{
    FillBannerList();
}

namespace {

// A banner row shows an empty name or address as "<ไม่มีข้อมูล>" (no data);
// the banner list keeps the empty text.
QString bannerRowText(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("<ไม่มีข้อมูล>") : text;
}

} // namespace

void TF_Setup::AddBannerRow(const QString& name, const QString& url)
{
    auto* row = new QTreeWidgetItem(LV_Banner, {bannerRowText(name), bannerRowText(url)});
    row->setIcon(0, host_.ListImage(1));
}

void TF_Setup::FillBannerList()
{
    // Signals are blocked so that clearing the rows does not run LV_BannerSelectItem; the
    // selection state is reset by hand instead. Rows are added in list order, so each row index
    // equals its banner index.
    const QSignalBlocker block(LV_Banner);
    LV_Banner->clear();
    BannerIndex = -1;
    SB_DelBanner->setEnabled(false);
    SB_EditBanner->setEnabled(false);
    const TLinkPairs& banners = host_.ShellData().Banners;
    for (int i = 0; i < banners.count(); ++i)
        AddBannerRow(banners.Names.at(i), banners.URLs.at(i));
}

void TF_Setup::LV_BannerSelectItem()
{
    const QList<QTreeWidgetItem*> selected = LV_Banner->selectedItems();
    if (selected.isEmpty()) {
        SB_DelBanner->setEnabled(false);
        SB_EditBanner->setEnabled(false);
        return;
    }
    // The row's top-level index doubles as the index into ShellData's Banners. That holds because
    // rows and banners are only appended together at the end and deleted together.
    BannerIndex = LV_Banner->indexOfTopLevelItem(selected.first());
    SB_DelBanner->setEnabled(true);
    SB_EditBanner->setEnabled(true);
}

void TF_Setup::SB_AddBannerClick()
{
    QString name, url;
    // A page source hook supplies the title and address. Without one, the active browser's values
    // are used only when a browser is active; otherwise the dialog opens empty.
    if (currentPageSource()) {
        currentPageSource()(name, url);
    } else if (host_.ActiveWebBrowser()) {
        // The title and address of the active browser window (its address
        // without the trailing "/"), as the window keeps them.
        name = CurrentTitle;
        url = CurrentURL;
    }
    if (!runBannerEntryDialog(name, url))
        return;
    // The banner is stored at once, and Cancel on this dialog does not undo it. Appending to both
    // keeps row and list indices aligned.
    host_.ShellData().AddBanner(name, url);
    AddBannerRow(name, url);
}

void TF_Setup::SB_EditBannerClick()
{
    TLinkPairs& banners = host_.ShellData().Banners;
    // topLevelItem gives null for an index out of range, which covers BannerIndex -1 when nothing
    // is selected.
    QTreeWidgetItem* row = LV_Banner->topLevelItem(BannerIndex);
    if (!row || BannerIndex >= banners.count())
        return;
    QString name = banners.Names.at(BannerIndex);
    QString url = banners.URLs.at(BannerIndex);
    if (!runBannerEntryDialog(name, url))
        return;
    row->setText(0, bannerRowText(name));
    row->setText(1, bannerRowText(url));
    // The list keeps the raw text, empty included, while the row shows the placeholder.
    banners.Names[BannerIndex] = name;
    banners.URLs[BannerIndex] = url;
}

void TF_Setup::SB_DelBannerClick()
{
    if (BannerIndex < 0 || BannerIndex >= LV_Banner->topLevelItemCount() ||
        BannerIndex >= host_.ShellData().Banners.count())
        return;
    // Nothing is removed unless the user answers Yes.
    const int answer = MessageBoxService::MessageBox(
        this, QStringLiteral("ยืนยันการลบ"), QStringLiteral("Message"),
        MessageBoxService::MB_YESNO | MessageBoxService::MB_ICONQUESTION);
    if (answer != MessageBoxService::IDYES)
        return;
    // The index is copied before the row goes, since removing a selected row may emit a selection
    // change that rewrites BannerIndex.
    const int index = BannerIndex;
    delete LV_Banner->takeTopLevelItem(index);
    // The same index is removed from the row list and from Banners so the two stay aligned.
    host_.ShellData().DeleteBanner(index);
    // The row is gone: nothing stays selected to delete or edit.
    LV_Banner->clearSelection();
    BannerIndex = -1;
    SB_DelBanner->setEnabled(false);
    SB_EditBanner->setEnabled(false);
}

// --- plug-ins ---

void TF_Setup::TabSheet4Show()
{
    // Each visit to the page rebuilds the list from the host.
    SB_RefreshPluginsClick();
}

void TF_Setup::SB_RefreshPluginsClick()
{
    // Signals are blocked so that clearing does not run LV_PluginsSelectItem; the selection state
    // is reset by hand. With no plug-in host, the list stays empty.
    const QSignalBlocker block(LV_Plugins);
    LV_Plugins->clear();
    pluginIndex_ = -1;
    SB_PlugSetup->setEnabled(false);
    TPluginHost* host = host_.PluginHost();
    if (!host)
        return;
    for (int i = 0; i < host->PluginCount(); ++i) {
        // Select(i) returns the icon for plug-in i. A null icon is replaced with the default, so
        // every entry shows one.
        QIcon icon = host->Select(i);
        if (icon.isNull())
            icon = TPluginHost::DefaultIcon();
        new QListWidgetItem(icon, host->PluginName(i), LV_Plugins);
    }
}

void TF_Setup::LV_PluginsSelectItem()
{
    const QList<QListWidgetItem*> selected = LV_Plugins->selectedItems();
    TPluginHost* host = host_.PluginHost();
    if (selected.isEmpty() || !host) {
        pluginIndex_ = -1;
        SB_PlugSetup->setEnabled(false);
        return;
    }
    pluginIndex_ = LV_Plugins->row(selected.first());
    // The chosen plug-in is passed to Select as well; the icon it returns is not used here.
    host->Select(pluginIndex_);
    SB_PlugSetup->setEnabled(true);
}

void TF_Setup::SB_PlugSetupClick()
{
    TPluginHost* host = host_.PluginHost();
    // The index is checked again against the current plug-in count, so a list the host has since
    // changed cannot pass an invalid index.
    if (host && pluginIndex_ >= 0 && pluginIndex_ < host->PluginCount())
        host->PluginSetup(pluginIndex_);
}
