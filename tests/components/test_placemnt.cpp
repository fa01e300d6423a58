/*
 * Tests the form placement component in two parts. The first checks its pure helpers: parsing and
 * formatting the saved rectangle text, turning stored show commands into window states, and
 * clamping a rectangle onto the screens. The second attaches the component to real forms that are
 * shown, moved, closed and destroyed, and checks what it writes to and reads back from an ini file
 * or a registry file, both kept in a temporary folder. init removes both files before each test
 * function, so every test starts with nothing stored. Every message box is recorded and answered
 * OK, and cleanup fails any test that leaves a recorded box behind.
 */
#include "components/Placemnt.h"
#include "platform/MessageBox.h"
#include "toolkit/Controls.h"

#include "CrashWriter.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaProperty>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A form of the tests' own with a placement and two edit boxes.
class TF_Test : public TForm
{
    Q_OBJECT
public:
    // Gives the tests a window with a placement and two named edit boxes, so that the saved
    // ActiveControl value has a real control to name.
    explicit TF_Test(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window)
        : TForm(parent, flags)
    {
        // The placement's section is still "TF_Test", as publishedDefaults expects, so the section
        // does not come from this object name.
        setObjectName("F_Test");
        E_Name = new TEdit("E_Name", this);
        E_Other = new TEdit("E_Other", this);
        E_Other->move(0, 30);
        // The placement is created last, after the edit boxes it may have to find by name when it
        // restores the active control.
        Placement = new TFormPlacement(this, "FormPlacement1");
        resize(320, 240);
    }
    TEdit* E_Name;
    TEdit* E_Other;
    TFormPlacement* Placement;
    // Set only by the MDI test. That test creates its children with new and never deletes them, so
    // they must free themselves when closed.
    bool freeOnClose = false;

protected:
    // Choosing caFree deletes the form after it closes. Without it, a closed form is only hidden.
    void FormClose(TCloseAction& action) override
    {
        if (freeOnClose)
            action = caFree;
    }
};

// A main form with a client area for MDI children.
class TF_Frame : public TForm
{
    Q_OBJECT
public:
    // Gives the MDI test a frame with a client area for its children, registered as the
    // application's main form.
    TF_Frame()
    {
        SetFormStyle(fsMDIForm);
        area = new QMdiArea(this);
        area->resize(700, 500);
        SetClientArea(area);
        resize(720, 520);
        // The constructor sets the main form and the destructor clears it, so no later test sees a
        // main form that has already been destroyed.
        Application::SetMainForm(this);
    }
    ~TF_Frame() override { Application::SetMainForm(nullptr); }
    QMdiArea* area;
};

// Returns an empty array when the file cannot be opened. A stored placement that was never written
// therefore compares as empty rather than failing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Any failure stops the whole run with qFatal, because every test after it would read a wrong
// starting file.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Waits until the window is exposed, which is when the placement's restore has run. It stops the
// run if the window never shows.
void showAndWait(QWidget* w)
{
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        qFatal("window not exposed");
}

} // namespace

// Runs every test against files inside home_. The stored helper reads back from the same file or
// registry key that newForm's placement writes to.
class TestPlacemnt : public QObject
{
    Q_OBJECT

    QTemporaryDir home_;
    // Holds the text of each message box shown while a test runs. cleanup requires it to be empty,
    // so a test that expects boxes must count them and then clear them.
    QStringList boxes_;
    // Kept alive for the whole run, so that no box ever waits for a user. The failure test swaps
    // in its own handler for a while and then restores this one.
    std::unique_ptr<MessageBoxService::ScopedHandler> boxHandler_;

    // The default ini file name set up by initTestCase, placed inside the temporary folder.
    QString iniPath() const { return home_.filePath(QStringLiteral("place.INI")); }
    QString registryPath() const { return home_.filePath(QStringLiteral("registry.reg")); }

    // A new test form whose placement keeps to the test's files.
    std::unique_ptr<TF_Test> newForm(bool registry = false)
    {
        // By default the placement writes to place.INI. With registry set, it writes under the key
        // that stored opens.
        auto form = std::make_unique<TF_Test>();
        form->Placement->SetUseRegistry(registry);
        if (registry)
            form->Placement->SetIniFileName("Software\\Brevant Tests");
        return form;
    }

    QString stored(const QString& ident, bool registry = false)
    {
        if (registry) {
            TRegIniFile reg("Software\\Brevant Tests", RegRoot::HKEY_CURRENT_USER, true,
                            registryPath());
            return reg.ReadString("TF_Test", ident, "<none>");
        }
        TIniFile ini(iniPath());
        return ini.ReadString("TF_Test", ident, "<none>");
    }

private slots:
    // Runs once, before any form exists. It points the data folder and registry at the temporary
    // folder and makes "place.INI" the default ini name, as publishedDefaults checks.
    void initTestCase()
    {
        qputenv("BREVANT_HOME", home_.path().toUtf8());
        qputenv("BREVANT_REGISTRY", registryPath().toUtf8());
        DefaultIniFileHook = [] { return QStringLiteral("place.INI"); };
        // The handler answers IDOK to every box and keeps its text, so a failing store shows up in
        // boxes_ instead of blocking the run.
        boxHandler_ = std::make_unique<MessageBoxService::ScopedHandler>(
            [this](const MessageBoxService::Request& r) {
                boxes_ << r.text;
                return MessageBoxService::IDOK;
            });
    }

    // Removes any placement stored by the test before, and any boxes it left.
    void init()
    {
        QFile::remove(iniPath());
        QFile::remove(registryPath());
        boxes_.clear();
    }

    void cleanup() { QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n'))); }

    // ---- Formats and rules ----

    void rectangles_data()
    {
        QTest::addColumn<QString>("text");
        // An unparsed or missing field keeps the default at its position. For example, "10,x,30"
        // keeps 2 and 4 and gives 10,2,30,4.
        QTest::addColumn<QList<int>>("expected"); // defaults 1, 2, 3, 4
        QTest::newRow("four numbers") << "10,20,30,40" << QList<int>{10, 20, 30, 40};
        QTest::newRow("blanks and commas") << " 10 20,,30  -40 " << QList<int>{10, 20, 30, -40};
        QTest::newRow("a word not a number") << "10,x,30" << QList<int>{10, 2, 30, 4};
        QTest::newRow("empty") << "" << QList<int>{1, 2, 3, 4};
        // 99999999999 does not fit an int, so the first field keeps its default of 1, and the next
        // field still reads 5.
        QTest::newRow("beyond an integer") << "99999999999,5" << QList<int>{1, 5, 3, 4};
        // Only the first four fields are read. The fifth, 9, is dropped.
        QTest::newRow("more words") << "5,6,7,8,9" << QList<int>{5, 6, 7, 8};
    }

    void rectangles()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        const auto v = ParsePlacementRect(text, {1, 2, 3, 4});
        QCOMPARE((QList<int>{v[0], v[1], v[2], v[3]}), expected);
        // The stored text is left,top,right,bottom separated by commas, and negative values keep
        // their sign.
        QCOMPARE(FormatPlacementRect(-1, 0, 1024, 768), QStringLiteral("-1,0,1024,768"));
    }

    void showCommands()
    {
        // Codes 1, 5 and 9 mean normal and codes 2, 6 and 7 mean minimised. The codes 3, 0, 4 and
        // -1 are all expected to equal wsMaximized, the state passed as the second argument.
        const QList<std::pair<int, TForm::TWindowState>> table = {
            {1, TForm::wsNormal},    {5, TForm::wsNormal},    {9, TForm::wsNormal},
            {2, TForm::wsMinimized}, {6, TForm::wsMinimized}, {7, TForm::wsMinimized},
            {3, TForm::wsMaximized}, {0, TForm::wsMaximized}, {4, TForm::wsMaximized},
            {-1, TForm::wsMaximized}};
        for (const auto& [cmd, state] : table)
            QCOMPARE(ShowCmdToState(cmd, TForm::wsMaximized), state);
    }

    void clamping_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        // One 800x600 screen, or that screen plus a 1024x768 one to its right.
        const QList<QRect> one{QRect(0, 0, 800, 600)};
        const QList<QRect> two{QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768)};
        QTest::newRow("inside") << QRect(10, 10, 300, 200) << one << QMargins()
                                << QRect(10, 10, 300, 200);
        // The rectangle runs past the right edge at 700+300=1000, so it is moved left to
        // 800-300=500. Its size is kept.
        QTest::newRow("off the right")
            << QRect(700, 10, 300, 200) << one << QMargins() << QRect(500, 10, 300, 200);
        QTest::newRow("above and left")
            << QRect(-500, -80, 300, 200) << one << QMargins() << QRect(0, 0, 300, 200);
        // The rectangle is larger than the screen, so it is cut to 800x600 and placed at the
        // screen's origin.
        QTest::newRow("larger than the screen")
            << QRect(-10, 5, 2000, 1500) << one << QMargins() << QRect(0, 0, 800, 600);
        // The point 1200 is beyond the only screen left, so the rectangle is moved onto it at
        // 800-300=500 and keeps y=300.
        QTest::newRow("on a removed screen")
            << QRect(1200, 300, 300, 200) << one << QMargins() << QRect(500, 300, 300, 200);
        QTest::newRow("on the second screen")
            << QRect(1200, 300, 300, 200) << two << QMargins() << QRect(1200, 300, 300, 200);
        // The rectangle overlaps the second screen by 300x68 and the first by nothing, because 700
        // is below 600. It goes to the second screen: x becomes 800 and y becomes 768-200=568.
        QTest::newRow("mostly on the second")
            << QRect(700, 700, 400, 200) << two << QMargins() << QRect(800, 568, 400, 200);
        // The frame margins must also stay on screen, so the client rectangle moves to 4,30.
        QTest::newRow("frame kept on screen")
            << QRect(0, 0, 300, 200) << one << QMargins(4, 30, 4, 4) << QRect(4, 30, 300, 200);
    }

    void clamping()
    {
        QFETCH(QRect, rect);
        QFETCH(QList<QRect>, screens);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        QCOMPARE(ClampOntoDesktop(rect, screens, frame), expected);
    }

    // ---- The component ----

    void publishedDefaults()
    {
        // An owned form, so the defaults here are those a placement on a form gets.
        TF_Test form;
        TFormPlacement* p = form.Placement;
        // Reads each value through its published property, not through the accessor, so the names
        // the property system exposes are checked too.
        auto prop = [p](const char* name) {
            const QMetaObject* mo = p->metaObject();
            return mo->property(mo->indexOfProperty(name)).read(p);
        };
        QCOMPARE(prop("Active").toBool(), true);
        QCOMPARE(prop("IniFileName").toString(), QStringLiteral("place.INI"));
        QCOMPARE(prop("IniSection").toString(), QStringLiteral("TF_Test"));
        QCOMPARE(prop("Options").value<TFormPlacement::TPlacementOptions>(),
                 TFormPlacement::fpState | TFormPlacement::fpPosition);
        QCOMPARE(prop("PreventResize").toBool(), false);
        QCOMPARE(prop("RegistryRoot").value<TFormPlacement::TPlacementRegRoot>(),
                 TFormPlacement::prCurrentUser);
        QCOMPARE(prop("UseRegistry").toBool(), false);
        QCOMPARE(prop("Version").toInt(), 0);
        auto* info = prop("MinMaxInfo").value<TWinMinMaxInfo*>();
        QVERIFY(info && info->DefaultMinMaxInfo());
        // With the registry on and no name set, IniFileName becomes "Software\" followed by the
        // executable's base name.
        p->SetUseRegistry(true);
        QCOMPARE(p->IniFileName(),
                 "Software\\" + QFileInfo(QCoreApplication::applicationFilePath()).baseName());

        // A placement whose owner is not a form has no options, takes its section from the owner's
        // name, and has no form.
        TComponent holder(nullptr, "Holder");
        TFormPlacement loose(&holder, "Loose");
        QCOMPARE(loose.Options(), TFormPlacement::TPlacementOptions());
        QCOMPARE(loose.IniSection(), QStringLiteral("Holder")); // the owner's
        QVERIFY(!loose.Form());
    }

    // Moved, resized, maximised and closed; a new form of the class opens
    // the same way, from the ini file or from the registry.
    void aClosedFormOpensAgainAsItWas_data()
    {
        QTest::addColumn<bool>("registry");
        QTest::newRow("ini file") << false;
        QTest::newRow("registry") << true;
    }

    void aClosedFormOpensAgainAsItWas()
    {
        QFETCH(bool, registry);
        {
            auto form = newForm(registry);
            showAndWait(form.get());
            QVERIFY(form->Placement->Restored());
            // Stored as 110,120,510,370, meaning left,top,left+400,top+250. The same text is also
            // written under the key carrying the 800x800 screen size, as the test expects.
            form->setGeometry(110, 120, 400, 250);
            // Maximising after setting the geometry makes ShowCmd 3 while NormPos keeps the normal
            // rectangle.
            form->SetWindowState(TForm::wsMaximized);
            QTRY_VERIFY(form->isMaximized());
            form->close();
            QVERIFY(form->Placement->Saved());
        }
        QCOMPARE(stored("NormPos", registry), QStringLiteral("110,120,510,370"));
        QCOMPARE(stored("NormPos(800x800)", registry), QStringLiteral("110,120,510,370"));
        QCOMPARE(stored("ShowCmd", registry), QStringLiteral("3"));
        QCOMPARE(stored("FormVersion", registry), QStringLiteral("0"));
        QCOMPARE(stored("PixelsPerInch", registry), QStringLiteral("96"));
        // Visible is 0 because the save ran on close. MinMaxPos holds -1 in every field.
        QCOMPARE(stored("MinMaxPos", registry), QStringLiteral("-1,-1,-1,-1"));
        QCOMPARE(stored("Visible", registry), QStringLiteral("0"));
        {
            auto form = newForm(registry);
            showAndWait(form.get());
            QVERIFY(form->isMaximized());
            // Maximised again, the form keeps the saved normal rectangle, which shows once it is
            // made normal.
            QCOMPARE(form->normalGeometry(), QRect(110, 120, 400, 250));
            form->SetWindowState(TForm::wsNormal);
            QTRY_COMPARE(form->geometry(), QRect(110, 120, 400, 250));
            // move places the frame, so the next restore is checked through frameGeometry and not
            // through geometry.
            form->move(40, 50); // frame position
            form->close();
        }
        QCOMPARE(stored("ShowCmd", registry), QStringLiteral("1"));
        auto form = newForm(registry);
        showAndWait(form.get());
        QVERIFY(!form->isMaximized());
        QCOMPARE(form->frameGeometry().topLeft(), QPoint(40, 50));
        QCOMPARE(form->size(), QSize(400, 250));
    }

    // Coming back from minimised is no new show: nothing is read again.
    void aFormBackFromMinimisedIsNotRestoredAgain()
    {
        auto form = newForm();
        int restores = 0;
        // Counts OnRestorePlacement, which fires on each restore.
        form->Placement->OnRestorePlacement = [&](QObject*) { ++restores; };
        showAndWait(form.get());
        form->showMinimized();
        QTRY_VERIFY(form->isMinimized());
        form->showNormal();
        QTRY_VERIFY(!form->isMinimized());
        form->hide();
        form->show();
        // Two restores come from the first show and from the show after hide. Returning from
        // minimised adds none.
        QCOMPARE(restores, 2); // the hidden form shown again is
    }

    // A placement that was never restored is never written over: not by a
    // form that was never shown, nor by one whose restore failed.
    void anUnrestoredPlacementIsNotOverwritten()
    {
        // The exact bytes are compared afterwards, so any rewrite, even one with the same values,
        // would fail.
        const QByteArray before = "[TF_Test]\r\nFormVersion=0\r\nNormPos=1,2,301,202\r\n";
        writeAll(iniPath(), before);
        {
            auto form = newForm();
            // An explicit save before the form was ever shown writes nothing and leaves Saved
            // false.
            form->Placement->SaveToStorage();
            QVERIFY(!form->Placement->Saved());
        } // destroyed without being shown
        QCOMPARE(readAll(iniPath()), before);

        auto form = newForm();
        form->Placement->SetUseRegistry(true);
        // HKEY_USERS is not a root the placement accepts. The restore reports it in one box and
        // fails.
        form->Placement->SetRegistryRoot(TFormPlacement::prUsers);
        showAndWait(form.get());
        QCOMPARE(boxes_.size(), 1);
        QVERIFY2(boxes_.first().contains("HKEY_USERS") &&
                     boxes_.first().contains("HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER"),
                 qPrintable(boxes_.first()));
        boxes_.clear();
        QVERIFY(!form->Placement->Restored());
        form->close(); // the form still closes; nothing is saved
        QVERIFY(!form->isVisible());
        QVERIFY(boxes_.isEmpty());
        // The registry file is never created, which shows the close did not save either.
        QVERIFY(!QFile::exists(registryPath()));
    }

    // Only HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are kept.
    void registryRoots()
    {
        {
            auto form = newForm(true);
            form->Placement->SetRegistryRoot(TFormPlacement::prLocalMachine);
            showAndWait(form.get());
            form->close();
        }
        // The placement wrote to HKEY_LOCAL_MACHINE in the test's registry file, and nothing under
        // HKEY_CURRENT_USER.
        TRegIniFile machine("Software\\Brevant Tests", RegRoot::HKEY_LOCAL_MACHINE, true,
                            registryPath());
        QCOMPARE(machine.ReadString("TF_Test", "ShowCmd", {}), QStringLiteral("1"));
        QCOMPARE(stored("ShowCmd", true), QStringLiteral("<none>"));
        // Any other root throws ERegistryException on the first read through the placement.
        for (auto root : {TFormPlacement::prCurrentConfig, TFormPlacement::prClassesRoot,
                          TFormPlacement::prUsers, TFormPlacement::prDynData}) {
            TF_Test form;
            form.Placement->SetUseRegistry(true);
            form.Placement->SetRegistryRoot(root);
            QVERIFY_THROWS_EXCEPTION(ERegistryException, form.Placement->ReadKeyInteger("x", 0));
        }
    }

    // A stored version below Version restores nothing (nor the active
    // control); the next save writes the new version.
    void anOlderVersionIsNotRestored()
    {
        // The stored FormVersion is 1 and the placement expects 2, so the ShowCmd, NormPos and
        // ActiveControl values in this file are all ignored.
        writeAll(iniPath(), "[TF_Test]\nFormVersion=1\nShowCmd=3\nNormPos=10,10,210,110\n"
                            "PixelsPerInch=96\nActiveControl=E_Other\n");
        auto form = newForm();
        form->Placement->SetVersion(2);
        form->Placement->SetOptions(form->Placement->Options() | TFormPlacement::fpActiveControl);
        int restores = 0;
        form->Placement->OnRestorePlacement = [&](QObject*) { ++restores; };
        form->setGeometry(50, 60, 320, 240);
        showAndWait(form.get());
        // Restored is true even though OnRestorePlacement never fired and the geometry set before
        // the show stays.
        QVERIFY(form->Placement->Restored());
        QCOMPARE(restores, 0);
        QVERIFY(!form->isMaximized());
        QCOMPARE(form->geometry(), QRect(50, 60, 320, 240));
        QVERIFY(form->focusWidget() != form->E_Other);
        form->close();
        QCOMPARE(stored("FormVersion"), QStringLiteral("2"));
    }

    // Another pixel density keeps the position but not the state; a value
    // saved at another resolution is passed over for the plain one.
    void densityAndResolution_data()
    {
        // The lines follow a "[TF_Test]" header. The form is given 50,60,320,240 before it is
        // shown, which is the rectangle a row keeps when nothing is applied.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("maximized");
        const QRect unchanged(50, 60, 320, 240);
        // At 120 pixels per inch against 96, the NormPos value is ignored but ShowCmd 3 still
        // maximises, so the normal rectangle stays as it was.
        QTest::newRow("other density")
            << QByteArray("PixelsPerInch=120\nShowCmd=3\nNormPos=10,20,210,120\n") << unchanged
            << true;
        // The key for 1024x768 does not match the 800x800 screen, so the plain key applies:
        // 10,20,210,120 gives 10,20 with size 200x100.
        QTest::newRow("plain key at another resolution")
            << QByteArray("NormPos(1024x768)=500,500,900,800\nNormPos=10,20,210,120\n")
            << QRect(10, 20, 200, 100) << false;
        // The key for this screen's size takes precedence over the plain key whatever their order:
        // 30,40,330,240 gives a size of 300x200.
        QTest::newRow("this resolution wins")
            << QByteArray("NormPos=10,20,210,120\nNormPos(800x800)=30,40,330,240\n")
            << QRect(30, 40, 300, 200) << false;
        QTest::newRow("min and max alone keep the rectangle")
            << QByteArray("MinMaxPos=-1,-1,0,0\n") << unchanged << false;
        // A right edge equal to the left gives zero width, so the value is ignored. The same
        // happens to a value too large for a window.
        QTest::newRow("no width") << QByteArray("NormPos=10,20,10,120\n") << unchanged << false;
        QTest::newRow("out of range")
            << QByteArray("NormPos=10,20,2000000000,120\n") << unchanged << false;
        // The offscreen windows have a frame of 2 pixels, kept on the screen too.
        QTest::newRow("saved on a larger screen")
            << QByteArray("NormPos=1500,900,1900,1200\n") << QRect(398, 498, 400, 300) << false;
    }

    void densityAndResolution()
    {
        QFETCH(QByteArray, file);
        QFETCH(QRect, geometry);
        QFETCH(bool, maximized);
        writeAll(iniPath(), "[TF_Test]\n" + file);
        auto form = newForm();
        form->setGeometry(50, 60, 320, 240);
        showAndWait(form.get());
        QCOMPARE(form->isMaximized(), maximized);
        // A maximised form is checked by the normal rectangle it would return to.
        QCOMPARE(maximized ? form->normalGeometry() : form->geometry(), geometry);
    }

    // ShowCmd 2 on the main form opens it normal and minimises the
    // application; another form is minimised itself.
    void minimisedAtTheLastSave()
    {
        // Only ShowCmd is stored, so the form keeps its own size.
        writeAll(iniPath(), "[TF_Test]\nShowCmd=2\n");
        {
            auto form = newForm();
            Application::SetMainForm(form.get());
            form->show();
            // Right after show the form is not minimised yet. The minimise comes later, through
            // the application, because this form is the main form.
            QVERIFY(!form->isMinimized());
            QTRY_VERIFY(form->isMinimized());
            form->close();
            Application::SetMainForm(nullptr);
            // The close saves ShowCmd 2 again, so a form opened minimised stays that way for the
            // next start.
            QCOMPARE(stored("ShowCmd"), QStringLiteral("2"));
        }
        TForm main;
        Application::SetMainForm(&main);
        auto form = newForm();
        form->show();
        QTRY_VERIFY(form->isMinimized());
        // Here the minimise applies to the form only. The hidden main form is not shown by it.
        QVERIFY(!main.isVisible());
        Application::SetMainForm(nullptr);
    }

    void theActiveControlComesBack()
    {
        {
            auto form = newForm();
            // fpActiveControl is off by default, so it must be set both for the save and for the
            // later restore.
            form->Placement->SetOptions(form->Placement->Options() |
                                        TFormPlacement::fpActiveControl);
            showAndWait(form.get());
            // The window must be active for setFocus to change focusWidget on the offscreen
            // platform used here.
            form->activateWindow();
            form->E_Other->setFocus();
            QCOMPARE(form->focusWidget(), form->E_Other);
            form->close();
        }
        QCOMPARE(stored("ActiveControl"), QStringLiteral("E_Other"));
        auto form = newForm();
        form->Placement->SetOptions(form->Placement->Options() | TFormPlacement::fpActiveControl);
        showAndWait(form.get());
        QCOMPARE(form->focusWidget(), form->E_Other);
    }

    void aFormDestroyedWithoutClosingIsSaved()
    {
        {
            // The form is destroyed while still visible, so its save happens at destruction and
            // stores Visible 1.
            auto form = newForm();
            showAndWait(form.get());
            form->setGeometry(70, 80, 300, 200);
        }
        QCOMPARE(stored("Visible"), QStringLiteral("1"));
        // 70,80,300,200 is stored as 70,80,370,280.
        QCOMPARE(stored("NormPos"), QStringLiteral("70,80,370,280"));
        {
            auto form = newForm();
            showAndWait(form.get());
            form->setGeometry(90, 80, 300, 200);
            form->close();
        } // closed and saved: not again at destruction
        // Visible 0 shows that the last save came from the close and not from the destruction that
        // followed.
        QCOMPARE(stored("Visible"), QStringLiteral("0"));
    }

    // A store that cannot be written never keeps the form from closing.
    void aFailingStoreLetsTheFormClose()
    {
        auto form = newForm();
        // The folder does not exist, so every write of this placement fails and is reported in a
        // box.
        form->Placement->SetIniFileName(home_.filePath("missing/folder/place.INI"));
        showAndWait(form.get());
        form->close();
        QVERIFY(!form->isVisible());
        QCOMPARE(boxes_.size(), 1);
        QVERIFY(!form->Placement->Saved());
        // Since Saved stayed false, destruction tries the save again and a second box is shown.
        form.reset(); // not saved yet: tried again at destruction
        QCOMPARE(boxes_.size(), 2);
        boxes_.clear();
    }

    void eventsAndLinks()
    {
        QStringList log;
        auto form = newForm();
        TFormPlacement* p = form->Placement;
        // Each handler logs "?" if the sender is not the object the event belongs to.
        p->OnSavePlacement = [&](QObject* s) { log << (s == p ? "saved" : "?"); };
        p->OnRestorePlacement = [&](QObject* s) { log << (s == p ? "restored" : "?"); };
        TIniLink link;
        link.OnSave = [&](QObject* s) {
            log << "link save";
            QVERIFY(s == &link && link.IniObject());
            // IniObject is only set while a load or save is running. Outside them the test finds
            // it null, which is checked before the show.
            StorageWriteString(link.IniObject(), link.RootSection() + "Bar", "Position", "3");
        };
        link.OnLoad = [&](QObject*) {
            log << "link load " + StorageReadString(link.IniObject(), link.RootSection() + "Bar",
                                                    "Position", "none");
        };
        // Attaching adds the link to the placement's list, so the placement calls it on each load
        // and save.
        link.SetStorage(p);
        QCOMPARE(p->Links(), QList<TIniLink*>{&link});
        QCOMPARE(link.RootSection(), QString());
        QVERIFY(!link.IniObject());
        showAndWait(form.get());
        form->close();
        // Showing after a close is a new show, so it loads again and reads the 3 saved under
        // "Bar".
        showAndWait(form.get());
        p->SetIniSection("Main");
        // A non-empty section gives the link a root ending in a backslash. With no section, the
        // root is empty, which is why the value landed in the "Bar" section.
        QCOMPARE(link.RootSection(), QStringLiteral("Main\\"));
        // On each show the links load before OnRestorePlacement fires. On close they save before
        // OnSavePlacement fires.
        QCOMPARE(log, (QStringList{"link load none", "restored", "link save", "saved",
                                   "link load 3", "restored"}));
        TIniFile ini(iniPath());
        QCOMPARE(ini.ReadString("Bar", "Position", {}), QStringLiteral("3"));

        // A link moves between placements; a freed placement lets its links go.
        auto* other = new TFormPlacement(form.get(), "Other");
        // Attaching the link to another placement takes it off the first one's list.
        link.SetStorage(other);
        QVERIFY(p->Links().isEmpty());
        // Deleting that placement clears the link's storage.
        delete other;
        QVERIFY(!link.Storage());
    }

    // What a link writes while the placement restores reaches an ini file
    // as a save's writes do; a registry key opened for reading refuses it.
    void writesDuringARestore_data()
    {
        QTest::addColumn<bool>("registry");
        QTest::newRow("ini file: written") << false;
        QTest::newRow("registry: refused") << true;
    }
    void writesDuringARestore()
    {
        QFETCH(bool, registry);
        auto form = newForm(registry);
        TIniLink link;
        link.OnLoad = [&](QObject*) {
            // This writes into the open store during the restore, into the placement's own
            // section.
            StorageWriteString(link.IniObject(), "TF_Test", "Seen", "yes");
        };
        link.SetStorage(form->Placement);
        showAndWait(form.get());
        // In the registry case the refused write fails the restore. One box is shown and Restored
        // stays false.
        QCOMPARE(form->Placement->Restored(), !registry);
        QCOMPARE(stored("Seen", registry),
                 registry ? QStringLiteral("<none>") : QStringLiteral("yes"));
        QCOMPARE(boxes_.size(), registry ? 1 : 0);
        boxes_.clear();
    }

    // What a link wrote during the restore cannot be written (the ini file's
    // folder is a file): the window is still updated, frozen at the size it
    // is shown with, before the failure reaches the application's handler,
    // once.
    void aFailedWriteAfterARestoreStillUpdatesTheWindow()
    {
        // A plain file stands where the ini file's folder should be, so writing place.INI inside
        // it fails.
        const QString notAFolder = home_.filePath(QStringLiteral("not-a-folder"));
        writeAll(notAFolder, "a file");
        auto form = newForm();
        form->Placement->SetIniFileName(notAFolder + QStringLiteral("/place.INI"));
        // With PreventResize on, the 300x200 size the form is shown with becomes both its minimum
        // and its maximum.
        form->Placement->SetPreventResize(true);
        form->resize(300, 200);
        TIniLink link;
        link.OnLoad = [&](QObject*) {
            StorageWriteString(link.IniObject(), "TF_Test", "Seen", "yes");
        };
        link.SetStorage(form->Placement);
        QStringList texts;
        QList<QSize> limits; // the form's minimum and maximum when the box shows
        {
            // This handler replaces the one from initTestCase until the end of the block, so the
            // box from the restore is seen here and not in boxes_.
            MessageBoxService::ScopedHandler box([&](const MessageBoxService::Request& r) {
                texts << r.text;
                // Records the limits at the moment the box appears. The test expects 300x200 both
                // times, so the window has already been updated.
                limits << form->minimumSize() << form->maximumSize();
                return MessageBoxService::IDOK;
            });
            showAndWait(form.get());
        }
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains("not-a-folder"), qPrintable(texts.first()));
        QCOMPARE(limits, (QList<QSize>{QSize(300, 200), QSize(300, 200)}));
        QVERIFY(form->Placement->Restored());
        QVERIFY(form->isVisible());
        QCOMPARE(form->minimumSize(), QSize(300, 200));
        QCOMPARE(form->maximumSize(), QSize(300, 200));
        // The save at destruction fails the same way, and its box reaches boxes_ through the
        // restored handler.
        form.reset(); // its save fails the same way
        boxes_.clear();
        // The QVERIFY also checks that the blocking file is still there.
        QVERIFY(QFile::remove(notAFolder));
    }

    // PreventResize freezes the size the form is shown with and takes the
    // maximise button away; switching it off gives both back. Re-making the
    // window for the button is no new restore.
    void preventResize()
    {
        auto form = newForm();
        form->setMinimumSize(100, 80);
        int restores = 0;
        form->Placement->OnRestorePlacement = [&](QObject*) { ++restores; };
        showAndWait(form.get());
        QCOMPARE(restores, 1);
        // The size the form has after its restore. Switching PreventResize on fixes it.
        const QSize size = form->size();
        form->Placement->SetPreventResize(true);
        QVERIFY(form->isVisible());
        QCOMPARE(form->minimumSize(), size);
        QCOMPARE(form->maximumSize(), size);
        // The maximise button goes but the close button stays. Re-making the window for the new
        // flags must not count as a restore.
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(restores, 1);
        // While the size is frozen, a hook is installed for the form.
        QVERIFY(HookRegistry().Find(form.get())->Installed());
        form->resize(size + QSize(50, 50));
        QCOMPARE(form->size(), size);

        // Switching it off restores the form's own minimum of 100x80, the unbounded maximum and
        // the default window flags, and removes the hook.
        form->Placement->SetPreventResize(false);
        QCOMPARE(form->minimumSize(), QSize(100, 80));
        QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(!(form->windowFlags() & Qt::CustomizeWindowHint));
        QVERIFY(!HookRegistry().Find(form.get())->Installed());
        QCOMPARE(restores, 1);
    }

    // The track limits become the form's size limits while any is set.
    void minMaxInfoLimitsTheSize()
    {
        auto form = newForm();
        form->setMinimumSize(50, 40);
        TWinMinMaxInfo* info = form->Placement->MinMaxInfo();
        info->SetMinTrackWidth(200);
        info->SetMaxTrackHeight(300);
        info->SetMaxPosLeft(5); // no meaning here
        // A track limit replaces only its own dimension. The width minimum becomes 200 and the
        // height minimum keeps the form's 40; the maximum height becomes 300.
        QCOMPARE(form->minimumSize(), QSize(200, 40));
        QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, 300));
        showAndWait(form.get());
        // Asking for 100x600 is limited by the track values to 200x300.
        form->resize(100, 600);
        QCOMPARE(form->size(), QSize(200, 300));

        TF_Test other;
        other.Placement->SetMinMaxInfo(*info);
        // SetMinMaxInfo copies the values. The other form had no minimum of its own, so its height
        // minimum is 0.
        QCOMPARE(other.minimumSize(), QSize(200, 0));
        // Only when every value is zero again does DefaultMinMaxInfo become true, and the form
        // gets back its own limits of 50x40 and the unbounded maximum.
        info->SetMinTrackWidth(0);
        info->SetMaxTrackHeight(0);
        info->SetMaxPosLeft(0);
        QVERIFY(info->DefaultMinMaxInfo());
        QCOMPARE(form->minimumSize(), QSize(50, 40));
        QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    void anMdiChildKeepsItsPlaceInTheArea()
    {
        TF_Frame main;
        showAndWait(&main);
        {
            // Created with new and no parent. freeOnClose makes the child delete itself once it
            // closes.
            auto* child = new TF_Test(nullptr, Qt::Widget);
            child->freeOnClose = true;
            child->SetFormStyle(TForm::fsMDIChild);
            child->show();
            QVERIFY(child->MDIFrame());
            // The placement works with the MDI frame's rectangle inside the area, not the form's:
            // 30,40,260,180 is stored as 30,40,290,220.
            child->MDIFrame()->setGeometry(30, 40, 260, 180);
            child->Close();
            // The child is freed asynchronously after Close, hence the wait until the frame has no
            // children left.
            QTRY_VERIFY(main.MDIChildren().isEmpty());
        }
        QCOMPARE(stored("NormPos"), QStringLiteral("30,40,290,220"));
        // Editing ShowCmd in the saved file makes the next child open maximised.
        writeAll(iniPath(), readAll(iniPath()).replace("ShowCmd=1", "ShowCmd=3"));
        auto* child = new TF_Test(nullptr, Qt::Widget);
        child->freeOnClose = true;
        child->SetFormStyle(TForm::fsMDIChild);
        child->show();
        QTRY_VERIFY(child->MDIFrame()->isMaximized());
        child->MDIFrame()->showNormal();
        // Restored to normal, the frame gets back the rectangle saved before.
        QTRY_COMPARE(child->MDIFrame()->geometry(), QRect(30, 40, 260, 180));
        child->Close();
        QTRY_VERIFY(main.MDIChildren().isEmpty());
    }

    // A save killed at any moment leaves the previous placement or the new
    // one, whole.
    void aKilledSaveLeavesAWholePlacement()
    {
        auto form = newForm();
        showAndWait(form.get());
        // round%50 keeps every geometry small and on screen. Each round writes a rectangle whose
        // four numbers come from a single n.
        auto save = [&](int round) {
            const int n = round % 50;
            form->setGeometry(10 + n, 20 + n, 200 + n, 100 + n);
            form->Placement->SaveToStorage();
        };
        // Writes one whole placement first, so a writer killed before its own first save still
        // leaves a valid value.
        save(0); // what a writer killed before its first save leaves
        for (int delay : {5, 13, 31}) {
            // killWriterMidSave takes the save function and a delay of 5, 13 or 31 before the
            // kill.
            QVERIFY(killWriterMidSave(save, delay));
            const auto v = ParsePlacementRect(stored("NormPos"), {0, 0, 0, 0});
            // Recovers n from the left edge and checks the other three numbers against it. For n=7
            // that is 17,27,224,134, which rules out any mix of two saves.
            const int n = v[0] - 10;
            QCOMPARE((QList<int>{v[0], v[1], v[2], v[3]}),
                     (QList<int>{10 + n, 20 + n, 210 + 2 * n, 120 + 2 * n}));
            // The key for the current resolution must come from the same save as the plain key.
            QCOMPARE(stored("NormPos(800x800)"), stored("NormPos"));
        }
    }
};

// Runs the test object under the application that QTest creates, so the forms have a GUI to show
// on.
QTEST_MAIN(TestPlacemnt)
#include "test_placemnt.moc"
