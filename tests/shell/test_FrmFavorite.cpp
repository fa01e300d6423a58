/*
 * Tests the favorites organiser and the favorites panel of the main window by driving the real
 * forms. Each test gets a fresh home folder holding a three-line favorites file (two top-level
 * groups, the first with one subgroup), and a message box handler that records every text and
 * answers yes. Dialogs a click will open are answered in advance through OnModal, so the click
 * returns once the queued answer has run. Every test ends through exitSaving, which answers the
 * exit dialog with OK so the exit's saves run; one test then starts a second main window to check
 * what those saves left on disk.
 */
#include "platform/LineFile.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "shell/data/BrowserSettings.h"
#include "shell/dialogs/FrmExit.h"
#include "shell/favorites/FrmEnterURLData.h"
#include "shell/favorites/FrmEnterURLGroup.h"
#include "shell/favorites/FrmFavorite.h"
#include "shell/main/FrmMain.h"
#include "toolkit/Controls.h"

#include "ModalWindow.h"
#include "QuietHome.h"
#include "TestServices.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace MessageBoxService;

namespace {

// Answers the next modal form of class T with `answer`, as a person would.
template <typename T> void answerModal(std::function<void(T*)> answer)
{
    // The answer is queued for the next modal window. If that window is not a T, the QVERIFY
    // records the failure and returns from this lambda only, so the answer is not run.
    OnModal([answer = std::move(answer)](QWidget* modal) {
        auto* form = qobject_cast<T*>(modal);
        QVERIFY(form);
        answer(form);
    });
}

// Searches the organiser's tree by exact text at every depth, subgroups included. On duplicate
// names it returns the first match, and nullptr when there is none.
QStandardItem* node(TF_Favorite* f, const QString& text)
{
    const QList<QStandardItem*> found =
        f->URLTree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class TestFrmFavorite : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    TTestServices services_;
    QString home_;
    // Texts of every message box shown since init, in order; the handler answers each with IDYES.
    QStringList messages_;

    // Reads a file under the test's home folder in the same line format the program saves, for
    // comparison with expected lines.
    QStringList lines(const QString& name) { return LineFile::read(home_ + u'/' + name).lines; }

    // Builds a new main window from the shared services and shows it. The caller owns it and ends
    // it through exitSaving.
    std::unique_ptr<TF_Main> start()
    {
        auto main = std::make_unique<TF_Main>(services_);
        main->show();
        return main;
    }

    // The exit dialog's answer must be queued before close(), because close() opens that dialog
    // modally. OK makes the exit's saves run, and ShuttingDown must be set by the time close()
    // returns. Resetting the pointer destroys the window, so a following start() is the only main
    // window.
    void exitSaving(std::unique_ptr<TF_Main>& main)
    {
        answerModal<TF_Exit>([](TF_Exit* exit) { exit->B_OK->click(); });
        main->close();
        QVERIFY(main->ShuttingDown);
        main.reset();
    }

private slots:
    // Closing a main window must not end the application, because later tests and restarts open
    // more windows.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Each test gets its own temporary home and registry file, so files saved by one test never
    // reach the next. The favorites file is written before any window starts: the tab-led line
    // makes "ข่าว" a subgroup of "เว็บในไทย".
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        home_ = dir_->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home_));
        QVERIFY(UseQuietHome(home_, dir_->filePath(QStringLiteral("registry.reg"))));
        messages_.clear();
        SetHandler([this](const Request& r) {
            messages_ << r.text;
            return int(IDYES);
        });
        QVERIFY(LineFile::write(
            home_ + QStringLiteral("/brevantfavorite.dat"),
            {QStringLiteral("เว็บในไทย"), QStringLiteral("\tข่าว"), QStringLiteral("เว็บต่างประเทศ")}));
    }

    // Removes the recording handler, then deletes the temporary folder together with everything
    // the test saved.
    void cleanup()
    {
        SetHandler({});
        dir_.reset();
    }

    // The panel's buttons in their three rows above the list: each draws its
    // caption or its arrow, enabled or not, and each row is filled from
    // edge to edge without a gap.
    void panelButtonsShowAndFillTheirRows()
    {
        auto main = start();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QVERIFY(main->TB_WebURL->isVisible());
        const QList<QList<TToolButton*>> rows{
            {main->SB_AddFavorite, main->SB_DelFavorite, main->SB_EditFavorite, main->SB_CloseFav},
            {main->SB_UpFavorite, main->SB_DownFavorite, main->SB_MoveFavorite},
            {main->SB_GoFavorite}};
        // Drawn content: pixels that differ from the button's own background.
        const auto inked = [](QWidget* w) {
            // The top-left pixel is taken as the button's background. Every other pixel of a
            // different colour counts as drawn, and at least six are required below.
            const QImage image = w->grab().toImage();
            const QRgb background = image.pixel(0, 0);
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixel(x, y) != background;
            return n;
        };
        const auto name = [](QWidget* w) { return w->objectName().toUtf8(); };
        // The first round runs with nothing selected in the list. The second runs with a middle
        // link selected, so the rows are checked with the buttons both disabled and enabled.
        for (bool selected : {false, true}) {
            if (selected) {
                // A link between two others: every button is enabled.
                main->AddGroupURL(QStringLiteral("a"), QStringLiteral("http://a/"));
                main->AddGroupURL(QStringLiteral("b"), QStringLiteral("http://b/"));
                main->AddGroupURL(QStringLiteral("c"), QStringLiteral("http://c/"));
                main->FillFavoriteList();
                const int links = main->LV_WebURL->topLevelItemCount();
                // links - 2 is the middle one of the three links just added when the list ends
                // with them, so both up and down have somewhere to move.
                main->LV_WebURL->setCurrentItem(main->LV_WebURL->topLevelItem(links - 2));
                QVERIFY(main->SB_UpFavorite->isEnabled() && main->SB_DownFavorite->isEnabled());
            }
            // Pending layout requests are processed first, so the geometries read below reflect
            // the changed enabled state.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // The full row width is taken from the first row, from its first button's left edge to
            // its last button's right edge. Every row must span exactly that width.
            const QRect full =
                rows.first().first()->geometry().united(rows.first().last()->geometry());
            // Starting one pixel above the first row lets the first row pass the same gap check as
            // the others.
            int bottom = full.top() - 1;
            for (const QList<TToolButton*>& row : rows) {
                const QRect first = row.first()->geometry();
                // Each row must start one or two pixels below the previous row's bottom. With
                // bottom at 40, top may be 41 or 42.
                QVERIFY2(first.top() >= bottom + 1 && first.top() <= bottom + 2,
                         name(row.first()).constData());
                QCOMPARE(first.left(), full.left());
                QCOMPARE(row.last()->geometry().right(), full.right());
                for (int i = 0; i < row.size(); ++i) {
                    TToolButton* b = row.at(i);
                    QVERIFY2(b->isVisible(), name(b).constData());
                    QCOMPARE(b->geometry().top(), first.top());
                    QCOMPARE(b->height(), first.height());
                    QVERIFY2(b->height() >= b->sizeHint().height(), name(b).constData());
                    QVERIFY2(b->width() >= b->minimumSizeHint().width(), name(b).constData());
                    if (i > 0)
                        QVERIFY2(b->x() - row.at(i - 1)->geometry().right() - 1 <= 1,
                                 name(b).constData());
                    QVERIFY2(inked(b) >= 6, name(b).constData());
                }
                bottom = first.bottom();
            }
            // The list must begin below the last row of buttons.
            QVERIFY(main->LV_WebURL->geometry().top() > bottom);
        }
        QCOMPARE(main->SB_UpFavorite->arrowType(), Qt::UpArrow);
        QCOMPARE(main->SB_DownFavorite->arrowType(), Qt::DownArrow);
        exitSaving(main);
    }

    void groupsAreAddedRefusedAndDeleted()
    {
        auto main = start();
        QVERIFY(F_Favorite);
        TF_Favorite* f = F_Favorite;
        // Selecting a top-level group disables delete, as the trailing comment says.
        f->TV_URL->setCurrentIndex(node(f, QStringLiteral("เว็บในไทย"))->index());
        QVERIFY(!f->SB_DeleteURL->isEnabled()); // top-level groups stay

        // Queues the dialog's answer (the name typed, then SpeedButton1 clicked) and presses add
        // on the organiser. The new group goes under the selected group.
        const auto addGroup = [&](const QString& name) {
            answerModal<TF_EnterURLGroup>([name](TF_EnterURLGroup* d) {
                d->E_GroupName->setText(name);
                d->SpeedButton1->click();
            });
            f->SB_AddURLClick();
        };
        addGroup(QStringLiteral("Sport"));
        // The file is written back sorted, with the new subgroup after the existing "ข่าว" under
        // "เว็บในไทย".
        QCOMPARE(lines(QStringLiteral("brevantfavorite.dat")),
                 (QStringList{"เว็บต่างประเทศ", "เว็บในไทย", "\tข่าว", "\tSport"}));
        QCOMPARE(f->SelectedGroup(), QStringLiteral("Sport")); // the new group is current
        QCOMPARE(main->Data.CurrentGroup, QStringLiteral("Sport"));
        QVERIFY(f->SB_DeleteURL->isEnabled());
        // The main window's tree follows.
        QVERIFY(
            !main->FavoriteTree.findItems(QStringLiteral("Sport"), Qt::MatchRecursive).isEmpty());

        // Each refused name shows one message and adds nothing: three boxes in all, the first for
        // the duplicate, and the file keeps its four lines.
        addGroup(QStringLiteral("SPORT")); // a duplicate without regard to case
        addGroup(QStringLiteral("a/b"));
        addGroup(QStringLiteral(".."));
        QCOMPARE(messages_.size(), 3);
        QCOMPARE(messages_.first(), QStringLiteral("ไม่สามารถป้อนข้อมูลซ้ำได้"));
        QCOMPARE(lines(QStringLiteral("brevantfavorite.dat")).size(), 4);

        // The close box adds nothing.
        answerModal<TF_EnterURLGroup>([](TF_EnterURLGroup* d) {
            d->E_GroupName->setText(QStringLiteral("Closed"));
            d->close();
        });
        f->SB_AddURLClick();
        QVERIFY(!node(f, QStringLiteral("Closed")));

        // Deleting "Sport" (absolute index 3 of the sorted tree: the user group
        // sorts before "เว็บในไทย") selects the node at index 2 of the tree
        // read back, where the user group is last again.
        f->SB_DeleteURLClick();
        // After the delete, the file is back to its three starting lines.
        QCOMPARE(lines(QStringLiteral("brevantfavorite.dat")),
                 (QStringList{"เว็บต่างประเทศ", "เว็บในไทย", "\tข่าว"}));
        QCOMPARE(f->SelectedGroup(), QStringLiteral("ข่าว"));
        exitSaving(main);
    }

    void changingGroupsKeepsEditsAndEverythingSurvivesARestart()
    {
        auto main = start();
        TF_Favorite* f = F_Favorite;
        // Links go into the current group. The file checked below shows that this is "เว็บในไทย"
        // at start.
        main->AddGroupURL(QStringLiteral("สนุก"), QStringLiteral("http://sanook/"));
        main->AddGroupURL(QStringLiteral("b"), QStringLiteral("http://b/"));
        main->SB_UpFavoriteClick(); // nothing selected: nothing moves
        // Another group chosen in the organiser: the edits of the first are kept.
        f->TV_URL->setCurrentIndex(node(f, QStringLiteral("ข่าว"))->index());
        // Choosing another group writes the first group's links to its own file, as a name line
        // then an address line for each link, in the order they were added.
        QCOMPARE(lines(QStringLiteral("data/เว็บในไทย0.url")),
                 (QStringList{"สนุก", "http://sanook/", "b", "http://b/"}));
        QCOMPARE(main->Data.CurrentGroup, QStringLiteral("ข่าว"));
        QCOMPARE(main->SB_ChooseFavorite->Caption(), QStringLiteral("ข่าว"));
        // The new current group has no links yet, so the list holds only the ".." item that leads
        // back up.
        QCOMPARE(main->LV_WebURL->topLevelItemCount(), 1); // ".." only
        main->AddGroupURL(QStringLiteral("news"), QStringLiteral("http://news/"));
        exitSaving(main);

        // The second window reads back what the first one's exit saved: the current group and its
        // one link.
        main = start();
        QCOMPARE(main->Data.CurrentGroup, QStringLiteral("ข่าว"));
        QCOMPARE(main->Data.Group.Names, QStringList{"news"});
        // Double-clicking ".." goes up to the parent group, whose file gives back its two links in
        // their saved order.
        main->LV_WebURL->setCurrentItem(main->LV_WebURL->topLevelItem(0)); // ".."
        main->LV_WebURLDblClick();
        QCOMPARE(main->Data.CurrentGroup, QStringLiteral("เว็บในไทย"));
        QCOMPARE(main->Data.Group.Names, (QStringList{"สนุก", "b"}));
        exitSaving(main);
    }
};

QTEST_MAIN(TestFrmFavorite)
#include "test_FrmFavorite.moc"
