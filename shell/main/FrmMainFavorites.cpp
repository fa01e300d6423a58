// The main window's favorites panel: the group tree, the list of the
// current group's subgroups and links, and the commands on them.
#include "shell/main/FrmMain.h"

#include "platform/MessageBox.h"
#include "shell/browser/FrmBrowser.h"
#include "shell/favorites/FavoritesPanel.h"
#include "shell/favorites/FrmEnterURLData.h"
#include "shell/favorites/FrmFavorite.h"
#include "toolkit/Controls.h"
#include "toolkit/StandardIcons.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>

using namespace MessageBoxService;

namespace {

// The page of the active browser window: its caption and address.
IBrowserWindow* activeBrowser(TF_Main& main)
{
    // Null unless a web browser is active and the active child is a browser window.
    return main.ActiveWebBrowser() ? dynamic_cast<IBrowserWindow*>(main.ActiveChild()) : nullptr;
}

} // namespace

void TF_Main::BuildFavoritesPanel()
{
    // The buttons fill the three rows above the list: each takes its share
    // of the row's width and the row's height. A caption button shows its
    // text only, an arrow button its arrow only (a text-only tool button
    // draws no arrow).
    const auto button = [](const char* name, QWidget* parent) {
        auto* b = new TToolButton(QLatin1String(name), parent);
        // Text-only by default; arrowButton and the close button switch to icon-only afterwards.
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return b;
    };
    // arrowButton reuses button, which lives as long as this function, so capturing it by
    // reference holds.
    const auto arrowButton = [&button](const char* name, QWidget* parent, Qt::ArrowType arrow) {
        TToolButton* b = button(name, parent);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setArrowType(arrow);
        return b;
    };
    SB_CloseFav = button("SB_CloseFav", P_WebURL);
    SB_CloseFav->setIcon(StandardIcon(QStyle::SP_TitleBarCloseButton));
    // Switched after the icon is set, because button made it text-only.
    SB_CloseFav->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SB_AddFavorite = button("SB_AddFavorite", P_WebURL);
    SB_DelFavorite = button("SB_DelFavorite", P_WebURL);
    SB_EditFavorite = button("SB_EditFavorite", P_WebURL);
    SB_UpFavorite = arrowButton("SB_UpFavorite", P_WebURL, Qt::UpArrow);
    SB_DownFavorite = arrowButton("SB_DownFavorite", P_WebURL, Qt::DownArrow);
    SB_MoveFavorite = button("SB_MoveFavorite", P_WebURL);
    SB_GoFavorite = button("SB_GoFavorite", P_WebURL);

    // Add, delete, edit and close; up, down and move; go.
    auto* buttons = new QGridLayout;
    // A grid four columns wide: row 0 holds four buttons, row 1 has up and down with Move across
    // columns 2 and 3, and row 2 has Go across all four.
    buttons->setSpacing(1);
    buttons->addWidget(SB_AddFavorite, 0, 0);
    buttons->addWidget(SB_DelFavorite, 0, 1);
    buttons->addWidget(SB_EditFavorite, 0, 2);
    buttons->addWidget(SB_CloseFav, 0, 3);
    buttons->addWidget(SB_UpFavorite, 1, 0);
    buttons->addWidget(SB_DownFavorite, 1, 1);
    buttons->addWidget(SB_MoveFavorite, 1, 2, 1, 2);
    buttons->addWidget(SB_GoFavorite, 2, 0, 1, 4);
    // Giving the layout P_WebURL installs it on the panel; stretch 1 gives the list all the spare
    // height below the buttons.
    auto* list = new QVBoxLayout(P_WebURL);
    list->setContentsMargins(0, 0, 0, 0);
    list->addLayout(buttons);
    list->addWidget(LV_WebURL, 1);

    LV_WebURL->setHeaderLabels({QStringLiteral("ชื่อเว็บ")});
    LV_WebURL->setRootIsDecorated(false);
    LV_WebURL->header()->setSectionsClickable(true);
    LV_WebURL->setContextMenuPolicy(Qt::CustomContextMenu);
    TV_URLGroup->setHeaderHidden(true);
    TV_URLGroup->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(TV_URLGroup->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& node) {
                // currentChanged also reports an invalid index when the current node is cleared;
                // only a real node changes the group.
                if (node.isValid())
                    TV_URLGroupChange(node);
            });
    connect(LV_WebURL, &QTreeWidget::itemSelectionChanged, this, &TF_Main::LV_WebURLSelectItem);
    connect(LV_WebURL, &QTreeWidget::itemDoubleClicked, this, [this] { LV_WebURLDblClick(); });
    connect(LV_WebURL->header(), &QHeaderView::sectionClicked, this,
            [this] { LV_WebURLColumnClick(); });
    connect(LV_WebURL, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PM_Favorite->popup(LV_WebURL->viewport()->mapToGlobal(pos));
    });
    connect(SB_GoFavorite, &QToolButton::clicked, this, &TF_Main::LV_WebURLDblClick);
    connect(N_GoFavorite, &QAction::triggered, this, &TF_Main::LV_WebURLDblClick);
    connect(N_GofavoriteNew, &QAction::triggered, this, &TF_Main::N_GofavoriteNewClick);
    connect(SB_AddFavorite, &QToolButton::clicked, this, &TF_Main::SB_AddFavoriteClick);
    connect(N_AddFavorite, &QAction::triggered, this, &TF_Main::SB_AddFavoriteClick);
    connect(SB_EditFavorite, &QToolButton::clicked, this, &TF_Main::SB_EditFavoriteClick);
    connect(N_EditFavorite, &QAction::triggered, this, &TF_Main::SB_EditFavoriteClick);
    connect(SB_DelFavorite, &QToolButton::clicked, this, &TF_Main::SB_DelFavoriteClick);
    connect(N_DelFavorite, &QAction::triggered, this, &TF_Main::SB_DelFavoriteClick);
    connect(SB_UpFavorite, &QToolButton::clicked, this, &TF_Main::SB_UpFavoriteClick);
    connect(SB_DownFavorite, &QToolButton::clicked, this, &TF_Main::SB_DownFavoriteClick);
    connect(SB_MoveFavorite, &QToolButton::clicked, this, &TF_Main::N_MoveFavoriteClick);
    connect(N_MoveFavorite, &QAction::triggered, this, &TF_Main::N_MoveFavoriteClick);
    connect(SB_ChooseFavorite, &QToolButton::clicked, this, &TF_Main::SB_ChooseFavoriteClick);
    connect(SB_CloseFav, &QToolButton::clicked, this, &TF_Main::SB_CloseFavClick);
    // Run once so the buttons start out enabled or disabled to match an empty selection.
    LV_WebURLSelectItem();
}

void TF_Main::CreateFavoriteForms()
{
    // The organiser and the entry dialog live for the whole run.
    if (!F_Favorite)
        F_Favorite = new TF_Favorite(this);
    if (!F_EnterURLData)
        F_EnterURLData = new TF_EnterURLData(this);
    SetTreeIcons();
}

void TF_Main::FillFavoriteList()
{
    // The rows come as the parent entry, then subgroups, then links; link k sits at row URLRowBase
    // - 1 + k, so with URLRowBase 3 the first link is row 2.
    const TFavoriteRows rows = FavoriteRows(FavoriteTree, Data.CurrentGroup, Data.Group);
    URLRowBase = rows.URLRowBase;
    LV_WebURL->clear();
    for (const TFavoriteRow& row : rows.rows) {
        auto* item = new QTreeWidgetItem(LV_WebURL, {row.caption});
        // Links take the second image of IM_List, the parent row the go-up icon, and subgroups a
        // folder.
        item->setIcon(0, row.kind == TFavoriteRow::Link
                             ? IM_List.at(1)
                             : StandardIcon(row.kind == TFavoriteRow::Parent
                                                ? QStyle::SP_FileDialogToParent
                                                : QStyle::SP_DirIcon));
    }
    // clear() dropped the selection, so the button states are worked out again.
    LV_WebURLSelectItem();
}

void TF_Main::SetTreeIcons()
{
    const QIcon withChildren = StandardIcon(QStyle::SP_DirOpenIcon);
    const QIcon without = StandardIcon(QStyle::SP_DirIcon);
    // std::function lets the lambda call itself; a node with children gets the open-folder icon, a
    // leaf the closed one.
    std::function<void(QStandardItem*)> walk = [&](QStandardItem* parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem* node = parent->child(r);
            node->setIcon(node->hasChildren() ? withChildren : without);
            walk(node);
        }
    };
    walk(FavoriteTree.invisibleRootItem());
}

void TF_Main::ReloadFavoriteTree()
{
    // With the selection model's signals blocked, the setCurrentIndex below does not run
    // TV_URLGroupChange, which would save and reload the group.
    const QSignalBlocker quiet(TV_URLGroup->selectionModel());
    Data.LoadFavoriteTree(FavoriteTree);
    SetTreeIcons();
    // A current group no longer found in the reloaded tree leaves the tree's current node as it
    // was.
    if (QStandardItem* node = FindGroupNode(FavoriteTree, Data.CurrentGroup))
        TV_URLGroup->setCurrentIndex(node->index());
    FillFavoriteList();
}

void TF_Main::ShowCurrentGroup(const QString& group)
{
    SB_ChooseFavorite->SetCaption(group);
}

void TF_Main::AddGroupURL(const QString& name, const QString& url)
{
    Data.AddGroupURL(name, url);
    SaveGroupLinksNow();
    FillFavoriteList();
}

void TF_Main::SaveGroupLinksNow()
{
    // A link the user confirmed is on disk at once, not only at exit.
    try {
        // A failed save shows in the status bar; the link stays in memory and is saved again
        // later.
        Data.SaveGroupURLs();
    } catch (const EInOutError& e) {
        S_Status->SetSimpleText(QString::fromLocal8Bit(e.what()));
    }
}

void TF_Main::SortGroupURLs(bool byAddress)
{
    ::SortGroupURLs(Data.Group, byAddress, SortAscending);
}

void TF_Main::TV_URLGroupChange(const QModelIndex& node)
{
    // The chosen group shows closed, and so do the groups below it.
    std::function<void(const QModelIndex&)> collapseAll = [&](const QModelIndex& index) {
        for (int r = 0; r < FavoriteTree.rowCount(index); ++r)
            collapseAll(FavoriteTree.index(r, 0, index));
        TV_URLGroup->collapse(index);
    };
    collapseAll(node);
    // Every new group starts out sorted ascending.
    SortAscending = true;
    // The save must come before CurrentGroup changes, or the links being left would be written
    // under the new group.
    try {
        Data.SaveGroupURLs(); // the group being left
    } catch (const EInOutError& e) {
        S_Status->SetSimpleText(QString::fromLocal8Bit(e.what()));
    }
    Data.CurrentGroup = node.data().toString();
    SB_ChooseFavorite->SetCaption(Data.CurrentGroup);
    Data.LoadGroupURLs();
    FillFavoriteList();
    // Blocked so the sort's reordering of the model does not re-enter this handler through the
    // selection model.
    const QSignalBlocker quiet(TV_URLGroup->selectionModel());
    FavoriteTree.sort(0);
}

void TF_Main::LV_WebURLSelectItem()
{
    const TFavoriteRows rows = FavoriteRows(FavoriteTree, Data.CurrentGroup, Data.Group);
    QTreeWidgetItem* item = LV_WebURL->currentItem();
    // -1 when no row is selected, whether the current item is missing or merely unselected.
    const int row = item && item->isSelected() ? LV_WebURL->indexOfTopLevelItem(item) : -1;
    const TFavoriteSelection s =
        SelectFavoriteRow(rows, row, Data.Group, ActiveWebBrowser() != nullptr);
    SelectedFavorite = s.SelectedFavorite;
    SB_DelFavorite->setEnabled(s.del);
    N_DelFavorite->setEnabled(s.del);
    SB_GoFavorite->setEnabled(s.go);
    N_GoFavorite->setEnabled(s.goMenu);
    N_GofavoriteNew->setEnabled(s.goNewMenu);
    SB_UpFavorite->setEnabled(s.up);
    SB_DownFavorite->setEnabled(s.down);
    SB_EditFavorite->setEnabled(s.edit);
    N_EditFavorite->setEnabled(s.edit);
    SB_MoveFavorite->setEnabled(s.move);
    N_MoveFavorite->setEnabled(s.move);
    // The status text changes only for a selected row; clearing the selection leaves the old text.
    if (row >= 0)
        S_Status->SetSimpleText(s.status);
}

void TF_Main::LV_WebURLDblClick()
{
    QTreeWidgetItem* item = LV_WebURL->currentItem();
    if (!item || !item->isSelected())
        return;
    // A negative SelectedFavorite marks a row that is not a link: a subgroup, or ".." for the
    // parent group.
    if (SelectedFavorite < 0) {
        QString target = item->text(0);
        if (target == QLatin1String("..")) {
            const QModelIndex current = TV_URLGroup->currentIndex();
            // At the top level ".." has no parent group to go to.
            if (!current.parent().isValid())
                return;
            target = current.parent().data().toString();
        }
        SB_ChooseFavorite->SetCaption(target);
        // This change is not blocked, so it runs TV_URLGroupChange, which saves the old group and
        // loads the new one.
        if (QStandardItem* node = FindGroupNode(FavoriteTree, target))
            TV_URLGroup->setCurrentIndex(node->index());
        return;
    }
    if (SelectedFavorite >= Data.Group.count())
        return;
    const QString url = Data.Group.URLs[SelectedFavorite];
    // A link opens in the active browser window when there is one, otherwise in a new window.
    if (IBrowserWindow* browser = activeBrowser(*this))
        browser->Navigate(url);
    else if (IBrowserWindow* browser = NewBrowserWindow())
        browser->Navigate(url);
}

void TF_Main::N_GofavoriteNewClick()
{
    if (SelectedFavorite < 0 || SelectedFavorite >= Data.Group.count())
        return;
    if (IBrowserWindow* browser = NewBrowserWindow())
        browser->Navigate(Data.Group.URLs[SelectedFavorite]);
}

void TF_Main::SB_AddFavoriteClick()
{
    if (!F_EnterURLData)
        return;
    // The title and address of the page last shown active.
    F_EnterURLData->E_WebName->setText(CurrentTitle);
    F_EnterURLData->E_URL->setText(CurrentURL);
    // The result is not checked; the tree and list are refreshed whether the dialog added a link
    // or was cancelled.
    F_EnterURLData->ExecuteAdd();
    // The dialog may have chosen another group: show where the link went.
    SB_ChooseFavorite->SetCaption(Data.CurrentGroup);
    if (QStandardItem* node = FindGroupNode(FavoriteTree, Data.CurrentGroup)) {
        const QSignalBlocker quiet(TV_URLGroup->selectionModel());
        TV_URLGroup->setCurrentIndex(node->index());
    }
    FillFavoriteList();
}

void TF_Main::SB_EditFavoriteClick()
{
    const int index = SelectedFavorite;
    if (!F_EnterURLData || index < 0 || index >= Data.Group.count())
        return;
    F_EnterURLData->E_WebName->setText(Data.Group.Names[index]);
    F_EnterURLData->E_URL->setText(Data.Group.URLs[index]);
    // On cancel the link stays as it was and nothing is saved.
    if (!F_EnterURLData->ExecuteEdit())
        return;
    Data.Group.Names[index] = F_EnterURLData->E_WebName->text();
    Data.Group.URLs[index] = F_EnterURLData->E_URL->text();
    SaveGroupLinksNow();
    // Only that row's caption changes, with no refill; URLRowBase 4 and index 0 give row 3.
    if (QTreeWidgetItem* item = LV_WebURL->topLevelItem(URLRowBase - 1 + index))
        item->setText(0, Data.Group.Names[index]);
}

void TF_Main::SB_DelFavoriteClick()
{
    const int index = SelectedFavorite;
    if (index < 0 || index >= Data.Group.count())
        return;
    // Anything but Yes keeps the link.
    if (MessageBox(this, QStringLiteral("ยืนยันการลบ"), QStringLiteral("Message"),
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Data.DeleteGroupURL(index);
    SaveGroupLinksNow();
    FillFavoriteList();
}

namespace {

void swapAndSelect(TF_Main& main, int from, int to)
{
    // Both indices must lie within the group, so Up on the first link (to = -1) or Down on the
    // last does nothing.
    if (from < 0 || to < 0 || from >= main.Data.Group.count() || to >= main.Data.Group.count())
        return;
    main.Data.SwapGroupURLs(from, to);
    main.SaveGroupLinksNow();
    main.FillFavoriteList();
    // Selecting the moved row fires itemSelectionChanged, so LV_WebURLSelectItem sets
    // SelectedFavorite to the new index; repeated clicks keep moving the same link.
    if (QTreeWidgetItem* item = main.LV_WebURL->topLevelItem(main.URLRowBase - 1 + to)) {
        main.LV_WebURL->setCurrentItem(item);
        item->setSelected(true);
    }
}

} // namespace

void TF_Main::SB_UpFavoriteClick()
{
    // With SelectedFavorite 2, links 2 and 1 swap, and row 1 ends up selected.
    swapAndSelect(*this, SelectedFavorite, SelectedFavorite - 1);
}

void TF_Main::SB_DownFavoriteClick()
{
    swapAndSelect(*this, SelectedFavorite, SelectedFavorite + 1);
}

void TF_Main::N_MoveFavoriteClick()
{
    const int index = SelectedFavorite;
    if (!F_Favorite || index < 0 || index >= Data.Group.count())
        return;
    const QString source = Data.CurrentGroup;
    const TLinkPairs before = Data.Group;
    try {
        // If this save fails, the move is abandoned before the organiser can load another group
        // over the unsaved links.
        Data.SaveGroupURLs(); // the organiser may load another group over these
    } catch (const EInOutError& e) {
        MessageBox(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Error"), MB_ICONWARNING);
        return;
    }
    const bool chosen = F_Favorite->ChooseGroup();
    // ChooseGroup leaves its choice in Data.CurrentGroup; it is read here and then replaced by the
    // source group.
    const QString target = Data.CurrentGroup;
    // Back to the group the link is in, as it was shown.
    Data.CurrentGroup = source;
    Data.LoadGroupURLs();
    // The copy made before the dialog replaces what was loaded, so the list is the one the index
    // was taken from.
    Data.Group = before;
    // Nothing is moved on cancel, or when the chosen group is the one the link is already in.
    if (chosen && target != source) {
        try {
            MoveGroupURL(Data, index, target);
        } catch (const EInOutError& e) {
            MessageBox(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Error"),
                       MB_ICONWARNING);
        }
    }
    SB_ChooseFavorite->SetCaption(Data.CurrentGroup);
    FillFavoriteList();
}

void TF_Main::SB_ChooseFavoriteClick()
{
    try {
        Data.SaveGroupURLs();
    } catch (const EInOutError& e) {
        // A failed save is reported, but the group can still be chosen.
        MessageBox(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Error"), MB_ICONWARNING);
    }
    if (F_Favorite)
        F_Favorite->ChooseGroup();
    if (QStandardItem* node = FindGroupNode(FavoriteTree, Data.CurrentGroup))
        TV_URLGroup->setCurrentIndex(node->index());
    FillFavoriteList();
}

void TF_Main::LV_WebURLColumnClick()
{
    // false sorts by name, not by address; the order is saved at once.
    SortGroupURLs(false);
    SaveGroupLinksNow();
    FillFavoriteList();
}

void TF_Main::SB_CloseFavClick()
{
    ToggleFavoritesPanel();
}

void TF_Main::Splitter1Moved()
{
    // The splitter changed the space left for the browser, so it is laid out again.
    RelayoutActiveBrowser();
}
