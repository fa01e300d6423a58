/*
 * Saves a form's window placement (show state, normal rectangle, minimised and maximised
 * positions, screen pixels per inch, focused control) to an ini file or registry store, restores
 * it, and imposes size limits on the form. TFormPlacement filters the form's events: a show the
 * application makes restores from storage, an accepted close saves, and the form's destruction
 * saves when no save has happened since the last restore. During a save or restore the open store
 * is held in storage_, so the ReadKey/WriteKey helpers, writeWindowPlacement, readWindowPlacement
 * and every linked TIniLink read and write that one store, which is committed once at the end.
 * Size limits come from TWinMinMaxInfo values or the prevent-resize flag and are applied as
 * minimum and maximum sizes, after the form's own sizes are remembered so they can be put back.
 */
#include "components/Placemnt.h"

#include "components/StrUtils.h"
#include "toolkit/AppWindow.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <algorithm>
#include <exception>

namespace {

// Keys in the form's section; readWindowPlacement reads back the same names, so renaming one
// leaves stored values unread.
const QString kFormVersion = QStringLiteral("FormVersion");
const QString kFlags = QStringLiteral("Flags");
const QString kShowCmd = QStringLiteral("ShowCmd");
const QString kPixelsPerInch = QStringLiteral("PixelsPerInch");
const QString kMinMaxPos = QStringLiteral("MinMaxPos");
const QString kNormPos = QStringLiteral("NormPos");
const QString kVisible = QStringLiteral("Visible");
const QString kActiveControl = QStringLiteral("ActiveControl");

// availableGeometry leaves out areas the window system reserves, such as taskbars.
QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// Coordinates beyond any screen: the stored rectangle is not used.
constexpr qint64 kMaxCoordinate = 1 << 24;

// The stored left, top, right, bottom as a rectangle; an invalid one for a
// rectangle with no width or height or with coordinates out of range.
QRect storedRect(const std::array<int, 4>& v)
{
    // Any coordinate whose magnitude exceeds 2^24 (16777216) rejects the whole rectangle; the
    // qint64 cast keeps qAbs from overflowing on the most negative int.
    for (int c : v)
        if (qAbs(qint64(c)) > kMaxCoordinate)
            return QRect();
    // Right and bottom are exclusive: {10,20,110,70} gives 100 x 50 at (10,20). Equal or reversed
    // edges give an invalid rectangle, which readWindowPlacement does not apply.
    if (v[2] <= v[0] || v[3] <= v[1])
        return QRect();
    return QRect(QPoint(v[0], v[1]), QSize(v[2] - v[0], v[3] - v[1]));
}

// isVisibleTo checks visibility relative to the form, so a control inside a hidden child fails
// even before the form itself is shown.
bool canFocus(const QWidget* control, const QWidget* form)
{
    return control->isEnabled() && control->focusPolicy() != Qt::NoFocus &&
           control->isVisibleTo(form);
}

// Runs a save or restore from a form's event: what fails goes to the
// application's exception handler, never into the event loop.
template <typename F> void guarded(QObject* sender, F&& step)
{
    // Exceptions not derived from std::exception are wrapped in a runtime_error, so the handler
    // always gets a std::exception.
    try {
        step();
    } catch (const std::exception& e) {
        Application::HandleException(e, sender);
    } catch (...) {
        Application::HandleException(std::runtime_error("Unknown error"), sender);
    }
}

// Only the current-user and local-machine roots map; any other value throws, naming the root by
// its position in the table, or "unknown" outside positions 0 to 5.
RegRoot registryRootKey(TFormPlacement::TPlacementRegRoot root)
{
    switch (root) {
    case TFormPlacement::prCurrentUser:
        return RegRoot::HKEY_CURRENT_USER;
    case TFormPlacement::prLocalMachine:
        return RegRoot::HKEY_LOCAL_MACHINE;
    default:
        break;
    }
    static const char* const names[] = {"HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                                        "HKEY_CURRENT_CONFIG", "HKEY_CLASSES_ROOT",
                                        "HKEY_USERS",          "HKEY_DYN_DATA"};
    const int index = int(root);
    const char* name = index >= 0 && index < 6 ? names[index] : "unknown";
    throw ERegistryException(std::string("Registry root ") + name +
                             " is not available: the registry file holds only "
                             "HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER");
}

} // namespace

// ---- Formats and rules ----

QString FormatPlacementRect(int a, int b, int c, int d)
{
    // No spaces, e.g. "10,20,110,70"; ParsePlacementRect reads this form back.
    return QString::asprintf("%d,%d,%d,%d", a, b, c, d);
}

// Words are split at spaces or commas, and each of the four replaces its default only when it
// parses as an integer. For example "10,20" with defaults {1,2,3,4} yields {10,20,3,4}.
std::array<int, 4> ParsePlacementRect(const QString& text, const std::array<int, 4>& defaults)
{
    static const TCharSet delimiters{' ', ','};
    std::array<int, 4> result = defaults;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = ExtractWord(i + 1, text, delimiters).toInt(&ok);
        if (ok)
            result[size_t(i)] = value;
    }
    return result;
}

// 1, 5 and 9 give normal; 2, 6 and 7 minimised; 3 maximised. Any other value, including the 0
// readWindowPlacement passes when the key is missing, gives defaultState.
TForm::TWindowState ShowCmdToState(int showCmd, TForm::TWindowState defaultState)
{
    switch (showCmd) {
    case 1:
    case 5:
    case 9:
        return TForm::wsNormal;
    case 2:
    case 6:
    case 7:
        return TForm::wsMinimized;
    case 3:
        return TForm::wsMaximized;
    default:
        return defaultState;
    }
}

// The rectangle comes back unchanged when some area holds it with its frame. Otherwise the area
// overlapping the framed rectangle most is chosen (the first area when none overlaps) and the
// rectangle is shrunk and shifted into it. Example: 400 x 300 at (1900,100), no frame, one area
// 1920 x 1080 at the origin: left = max(0, min(1900, 1920 - 400)) = 1520, top stays 100.
QRect ClampOntoDesktop(const QRect& rect, const QList<QRect>& available, const QMargins& frame)
{
    if (available.isEmpty() || !rect.isValid())
        return rect;
    const QRect outer = rect.marginsAdded(frame);
    QRect target = available.first();
    qint64 best = 0;
    for (const QRect& area : available) {
        if (area.contains(outer))
            return rect;
        const QRect overlap = area.intersected(outer);
        // The product is taken in 64 bits so large rectangles cannot overflow int.
        const qint64 covered = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (covered > best) {
            best = covered;
            target = area;
        }
    }
    // The client part fits the area once the frame is taken off it.
    const QRect room = target.marginsRemoved(frame);
    // At least 1 pixel, even when the area is smaller than the frame.
    const int width = std::max(1, std::min(rect.width(), room.width()));
    const int height = std::max(1, std::min(rect.height(), room.height()));
    const int left = std::max(room.left(), std::min(rect.left(), room.right() + 1 - width));
    const int top = std::max(room.top(), std::min(rect.top(), room.bottom() + 1 - height));
    return QRect(left, top, width, height);
}

// ---- TWinMinMaxInfo ----

TWinMinMaxInfo::TWinMinMaxInfo(TFormPlacement* owner) : TPersistent(owner), owner_(owner) {}

void TWinMinMaxInfo::SetMinMaxInfo(int index, int value)
{
    // Out-of-range indices and unchanged values are ignored, so the owner hears only of real
    // changes.
    if (index < 0 || index >= int(values_.size()) || values_[size_t(index)] == value)
        return;
    values_[size_t(index)] = value;
    if (owner_)
        owner_->minMaxInfoModified();
}

void TWinMinMaxInfo::Assign(const TWinMinMaxInfo& source)
{
    // Assigning to itself would otherwise notify the owner for nothing.
    if (&source == this)
        return;
    values_ = source.values_;
    if (owner_)
        owner_->minMaxInfoModified();
}

bool TWinMinMaxInfo::DefaultMinMaxInfo() const
{
    // All zero means no limits are set; needsHook then depends on preventResize_ alone.
    return std::all_of(values_.begin(), values_.end(), [](int v) { return v == 0; });
}

// ---- TIniLink ----

TIniLink::TIniLink(QObject* parent) : TPersistent(parent) {}

TIniLink::~TIniLink()
{
    // Handlers are cleared before detaching, so no callback runs on a link being destroyed.
    OnSave = nullptr;
    OnLoad = nullptr;
    SetStorage(nullptr);
}

// Keeps the placement's links_ list in step with storage_: the link leaves the old list before
// joining the new one, and the placement's destructor relies on this to detach every link.
void TIniLink::SetStorage(TFormPlacement* placement)
{
    if (placement == storage_)
        return;
    if (storage_)
        storage_->links_.removeAll(this);
    storage_ = placement;
    if (placement)
        placement->links_.append(this);
}

TCustomIniFile* TIniLink::IniObject() const
{
    return storage_ ? storage_->IniObject() : nullptr;
}

QString TIniLink::RootSection() const
{
    const QString section = storage_ ? storage_->StoredIniSection() : QString();
    // An empty section stays empty; otherwise a backslash is appended, so "Main" becomes "Main\"
    // and the link's keys go under a subsection.
    return section.isEmpty() ? section : section + u'\\';
}

void TIniLink::SaveToIni()
{
    if (OnSave)
        OnSave(this);
}

void TIniLink::LoadFromIni()
{
    if (OnLoad)
        OnLoad(this);
}

// ---- TFormPlacement ----

TFormPlacement::TFormPlacement(QObject* owner, const QString& name)
    : TComponent(owner, name), minMaxInfo_(new TWinMinMaxInfo(this)), hook_(new TRxWindowHook(this))
{
    // The hook stays off until checkToggleHook finds limits to impose; its AfterMessage passes the
    // form's events to messageHandler.
    hook_->SetActive(false);
    hook_->AfterMessage = [this](QObject*, QEvent& event, bool& handled) {
        messageHandler(event, handled);
    };
    form_ = qobject_cast<TForm*>(owner);
    // With an owner that is not a TForm only the key helpers and links work; every form-dependent
    // method checks form_.
    if (!form_)
        return;
    formObject_ = owner;
    // The section is taken now so the save at destruction still has it.
    ownerSection_ = DefaultSectionName(owner);
    options_ = TPlacementOptions(fpState | fpPosition);
    // In place of the form's show, close-query and destroy handlers: the
    // show is seen before the form's own handling, the close once the form
    // has accepted it, the destruction while its widgets still stand.
    form_->installEventFilter(this);
    AfterMessages::Install(form_, this);
    const Qt::WindowFlags flags = form_->windowFlags();
    // True when the decorations are not customised (the defaults include maximise) or the maximise
    // hint is set; SetPreventResize uses it to put the button back.
    defaultMaximize_ = !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowMaximizeButtonHint);
    hook_->SetWinControl(form_);
    // Switches the hook on if limits are already set.
    checkToggleHook();
}

TFormPlacement::~TFormPlacement()
{
    storage_.reset();
    // Each SetStorage(nullptr) removes that link from links_, so the loop ends once every link is
    // detached.
    while (!links_.isEmpty())
        links_.last()->SetStorage(nullptr);
    delete hook_;
    hook_ = nullptr;
    if (formObject_) {
        formObject_->removeEventFilter(this);
        AfterMessages::Remove(formObject_, this);
        releaseConstraints(); // nothing once the form is being destroyed
    }
    if (frame_)
        frame_->removeEventFilter(this);
}

QString TFormPlacement::IniFileName() const
{
    // An explicit name wins; otherwise a default registry key or ini file name, depending on
    // useRegistry_.
    if (!iniFileName_.isEmpty())
        return iniFileName_;
    return useRegistry_ ? DefaultRegistryKey() : DefaultIniFileName();
}

QString TFormPlacement::IniSection() const
{
    if (!iniSection_.isEmpty())
        return iniSection_;
    // A form's class name is only its own while the form is whole: the
    // save at its destruction uses the name taken before.
    if (!formDestroying_)
        ownerSection_ = DefaultSectionName(Owner());
    return ownerSection_;
}

std::unique_ptr<TCustomIniFile> TFormPlacement::OpenStorage(bool readOnly) const
{
    // readOnly reaches only the registry store; an ini store is opened the same way either way.
    if (useRegistry_)
        return std::make_unique<TRegIniFile>(IniFileName(), registryRootKey(registryRoot_),
                                             readOnly);
    return std::make_unique<TIniFile>(IniFilePath(IniFileName()));
}

QString TFormPlacement::ReadKeyString(const QString& section, const QString& ident,
                                      const QString& defaultValue)
{
    // Inside a save or restore the open store is read, so writes not yet committed are seen;
    // otherwise a read-only store is opened for this one value.
    if (storage_)
        return StorageReadString(storage_.get(), section, ident, defaultValue);
    const auto store = OpenStorage(true);
    return StorageReadString(store.get(), section, ident, defaultValue);
}

void TFormPlacement::WriteKeyString(const QString& section, const QString& ident,
                                    const QString& value)
{
    if (storage_) {
        StorageWriteString(storage_.get(), section, ident, value);
        return;
    }
    // Outside a save each write opens its own store and commits it at once.
    const auto store = OpenStorage(false);
    StorageWriteString(store.get(), section, ident, value);
    store->UpdateFile();
}

int TFormPlacement::ReadKeyInteger(const QString& ident, int defaultValue)
{
    // Unlike ReadKeyString, the integer helpers always use IniSection().
    if (storage_)
        return StorageReadInteger(storage_.get(), IniSection(), ident, defaultValue);
    const auto store = OpenStorage(true);
    return StorageReadInteger(store.get(), IniSection(), ident, defaultValue);
}

void TFormPlacement::WriteKeyInteger(const QString& ident, int value)
{
    if (storage_) {
        StorageWriteInteger(storage_.get(), IniSection(), ident, value);
        return;
    }
    const auto store = OpenStorage(false);
    StorageWriteInteger(store.get(), IniSection(), ident, value);
    store->UpdateFile();
}

void TFormPlacement::SaveToStorage()
{
    if (active_ && !restored_)
        return; // what was never restored is not written over
    // While storage_ holds this store, the key helpers, writeWindowPlacement and the links all
    // write into it, and UpdateFile commits them together.
    storage_ = OpenStorage(false);
    try {
        // The version goes in first; RestoreFromStorage applies a placement only when the stored
        // version is at least version_, so raising version_ ignores older saves.
        WriteKeyInteger(kFormVersion, version_);
        SavePlacement();
        if (OnSavePlacement)
            OnSavePlacement(this);
        // Everything in one replacement of the file.
        storage_->UpdateFile();
    } catch (...) {
        storage_.reset(); // what was stored before stays
        throw;
    }
    storage_.reset();
    // Set so the destruction handler does not save again after a close has saved.
    saved_ = true;
}

void TFormPlacement::RestoreFromStorage()
{
    // Cleared so a later destruction saves again.
    saved_ = false;
    // A show during the restore (an MDI child's frame shown in the state
    // read) restores again from the store already open; the outermost
    // restore keeps what was written and closes it.
    const bool outermost = !storage_;
    if (outermost)
        storage_ = OpenStorage(true);
    try {
        // A missing version reads as 0: with version_ 2 a store holding 1 or nothing is skipped;
        // with version_ 0 it is always applied.
        if (ReadKeyInteger(kFormVersion, 0) >= version_) {
            RestorePlacement();
            restored_ = true;
            if (OnRestorePlacement)
                OnRestorePlacement(this);
            if ((options_ & fpActiveControl) && form_) {
                const QString name = ReadKeyString(IniSection(), kActiveControl, QString());
                auto* control = qobject_cast<QWidget*>(form_->FindComponent(name));
                // A stored name that finds no widget, or one that cannot take focus, leaves the
                // focus alone.
                if (control && canFocus(control, form_))
                    control->setFocus();
            }
        }
        // Set even when the stored version is too old, so a later save may write over that store.
        restored_ = true;
    } catch (...) {
        if (outermost)
            storage_.reset();
        throw;
    }
    // A nested restore leaves the store to the outer one and only updates the limits.
    if (!outermost) {
        UpdatePlacement();
        return;
    }
    // What the links wrote meanwhile is kept as a save's writes are (a
    // registry key opened for reading has refused them already). The
    // placement is read by then: a store that cannot be written does not
    // keep the window from being updated, and its failure is raised after.
    std::exception_ptr failure;
    try {
        if (storage_)
            storage_->UpdateFile();
    } catch (...) {
        failure = std::current_exception();
    }
    storage_.reset();
    UpdatePlacement();
    if (failure)
        std::rethrow_exception(failure);
}

void TFormPlacement::SavePlacement()
{
    if (form_) {
        if (options_ & (fpState | fpPosition))
            writeWindowPlacement();
        // Only a named descendant is stored, not the form itself, since the restore finds it by
        // name.
        const QWidget* focused = form_->focusWidget();
        if ((options_ & fpActiveControl) && focused && focused != form_ &&
            form_->isAncestorOf(focused) && !focused->objectName().isEmpty())
            WriteKeyString(IniSection(), kActiveControl, focused->objectName());
    }
    // A copy of the list is walked, so a link that detaches itself during its save does not
    // disturb the loop.
    for (TIniLink* link : QList<TIniLink*>(links_))
        link->SaveToIni();
}

void TFormPlacement::RestorePlacement()
{
    // fpPosition and fpState choose which half of the placement is applied.
    if (form_)
        readWindowPlacement(options_ & fpPosition, options_ & fpState);
    for (TIniLink* link : QList<TIniLink*>(links_))
        link->LoadFromIni();
}

// ---- Window placement ----

QRect TFormPlacement::normalRect() const
{
    // An MDI child's placement is its frame's; while minimised or maximised the last normal
    // geometry eventFilter recorded is used, or the current one if none was recorded.
    if (QMdiSubWindow* frame = form_->MDIFrame()) {
        if (!(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            return frame->geometry();
        return lastNormal_.isValid() ? lastNormal_ : frame->geometry();
    }
    const Qt::WindowStates state = form_->windowState();
    if (!(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return form_->geometry();
    // For a top-level window Qt's own normalGeometry comes first, then lastNormal_.
    if (form_->normalGeometry().isValid())
        return form_->normalGeometry();
    return lastNormal_.isValid() ? lastNormal_ : form_->geometry();
}

TWindowPlacement TFormPlacement::windowPlacement() const
{
    TWindowPlacement wp;
    const Qt::WindowStates states =
        form_->MDIFrame() ? form_->MDIFrame()->windowState() : form_->windowState();
    const TForm::TWindowState state = form_->WindowState();
    wp.showCmd = state == TForm::wsMinimized   ? SW_SHOWMINIMIZED
                 : state == TForm::wsMaximized ? SW_SHOWMAXIMIZED
                                               : SW_SHOWNORMAL;
    // Minimised from maximised: restores to maximised.
    if (state == TForm::wsMinimized && (states & Qt::WindowMaximized))
        wp.flags |= 2;
    wp.minPosition = minPosition_;
    wp.maxPosition = maxPosition_;
    wp.normalPosition = normalRect();
    return wp;
}

void TFormPlacement::writeWindowPlacement()
{
    TWindowPlacement wp = windowPlacement();
    // A minimised MDI child also marks its minimised position as set.
    if (form_->FormStyle() == TForm::fsMDIChild && wp.showCmd == SW_SHOWMINIMIZED)
        wp.flags |= WPF_SETMINPOSITION;
    // The main form minimised is the application minimised.
    if (form_ == Application::MainForm() && form_->isMinimized())
        wp.showCmd = SW_SHOWMINIMIZED;
    TCustomIniFile* store = storage_.get();
    const QString section = IniSection();
    StorageWriteInteger(store, section, kFlags, wp.flags);
    StorageWriteInteger(store, section, kShowCmd, wp.showCmd);
    // Stored so a restore skips positions written at another pixel density.
    StorageWriteInteger(store, section, kPixelsPerInch, ScreenPixelsPerInch());
    WriteResolutionString(store, section, kMinMaxPos,
                          FormatPlacementRect(wp.minPosition.x(), wp.minPosition.y(),
                                              wp.maxPosition.x(), wp.maxPosition.y()));
    const QRect& r = wp.normalPosition;
    WriteResolutionString(
        store, section, kNormPos,
        FormatPlacementRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
    // Visible is true only for the save made at destruction.
    StorageWriteBool(store, section, kVisible, savingOnDestroy_);
}

void TFormPlacement::readWindowPlacement(bool position, bool state)
{
    if (!position && !state)
        return;
    TCustomIniFile* store = storage_.get();
    const QString section = IniSection();
    QMdiSubWindow* frame = form_->MDIFrame();

    if (position) {
        const int screenPpi = ScreenPixelsPerInch();
        StorageReadInteger(store, section, kFlags, 0); // no meaning here
        bool present = false;
        const QString minMax = ReadResolutionString(store, section, kMinMaxPos);
        if (!minMax.isEmpty()) {
            const auto v = ParsePlacementRect(minMax, {0, 0, 0, 0});
            minPosition_ = QPoint(v[0], v[1]);
            maxPosition_ = QPoint(v[2], v[3]);
            present = true;
        }
        const QRect current = normalRect();
        QRect wanted = current;
        const QString norm = ReadResolutionString(store, section, kNormPos);
        if (!norm.isEmpty()) {
            // The defaults are the current normal edges, so a missing or bad word keeps that edge.
            const auto v = ParsePlacementRect(norm, {current.left(), current.top(),
                                                     current.left() + current.width(),
                                                     current.top() + current.height()});
            // storedRect may give an invalid rectangle; then nothing is applied, although present
            // is set.
            wanted = storedRect(v);
            present = true;
        }
        // Applied only when a position key exists and the stored pixels per inch equal the
        // screen's; a missing value defaults to the screen's and so passes.
        if (present && StorageReadInteger(store, section, kPixelsPerInch, screenPpi) == screenPpi) {
            // A form of fixed size keeps its size at the stored place.
            const QSize ownMin = constrained_ ? ownMinimum_ : form_->minimumSize();
            const QSize ownMax = constrained_ ? ownMaximum_ : form_->maximumSize();
            // Only the stored top-left is used; the size stays the current one.
            if (ownMin == ownMax && wanted.isValid())
                wanted.setSize(current.size());
            if (wanted.isValid()) {
                if (frame) {
                    if (QMdiArea* area = frame->mdiArea())
                        wanted = ClampOntoDesktop(wanted, {area->viewport()->rect()});
                    frame->setGeometry(wanted);
                } else {
                    // The frame's thickness on each side, from the client and frame geometries.
                    const QMargins margins(
                        form_->geometry().left() - form_->frameGeometry().left(),
                        form_->geometry().top() - form_->frameGeometry().top(),
                        form_->frameGeometry().right() - form_->geometry().right(),
                        form_->frameGeometry().bottom() - form_->geometry().bottom());
                    wanted = ClampOntoDesktop(wanted, availableAreas(), margins);
                    // A maximised or minimised window is made normal first so the geometry set is
                    // its normal one.
                    if (form_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
                        form_->setWindowState(Qt::WindowNoState);
                    // RestoreFromStorage calls UpdatePlacement at its end, which imposes the
                    // limits again.
                    releaseConstraints(); // a frozen size must not stop the restore
                    form_->setGeometry(wanted);
                }
                // Kept for normalRect while the window is minimised or maximised.
                lastNormal_ = wanted;
            }
        }
    }

    if (state) {
        TForm* main = Application::MainForm();
        const bool mainOrNone = !main || main == form_;
        // Without a stored show command an MDI parent that is the main form, or shown with no main
        // form, opens maximised; any other form opens normal.
        TForm::TWindowState wanted = mainOrNone && form_->FormStyle() == TForm::fsMDIForm
                                         ? TForm::wsMaximized
                                         : TForm::wsNormal;
        wanted = ShowCmdToState(StorageReadInteger(store, section, kShowCmd, 0), wanted);
        // A minimised main form is shown normal, then a minimise command is posted to the
        // application, so the whole application minimises once the event is handled, as
        // writeWindowPlacement records it.
        if (wanted == TForm::wsMinimized && mainOrNone) {
            form_->SetWindowState(TForm::wsNormal);
            PostMessage(Application::Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        } else {
            form_->SetWindowState(wanted);
        }
    }
    form_->update();
}

// ---- Size limits ----

bool TFormPlacement::needsHook() const
{
    return preventResize_ || !minMaxInfo_->DefaultMinMaxInfo();
}

void TFormPlacement::checkToggleHook()
{
    if (form_ && hook_)
        hook_->SetActive(needsHook());
}

void TFormPlacement::minMaxInfoModified()
{
    // The limits change at once, then the hook is switched so messageHandler keeps imposing them.
    UpdatePlacement();
    checkToggleHook();
}

void TFormPlacement::UpdatePlacement()
{
    // After formDestroy form_ is null and nothing is touched.
    if (!form_ || formDestroying_)
        return;
    if (needsHook())
        applyConstraints();
    else
        releaseConstraints();
}

void TFormPlacement::releaseConstraints()
{
    // Only undoes what applyConstraints set, putting the form's own sizes back.
    if (!constrained_ || !form_)
        return;
    constrained_ = false;
    form_->setMinimumSize(ownMinimum_);
    form_->setMaximumSize(ownMaximum_);
}

void TFormPlacement::applyConstraints()
{
    // The own sizes are captured only on the first apply, so later applies and the release use the
    // sizes from before any change.
    if (!constrained_) {
        ownMinimum_ = form_->minimumSize();
        ownMaximum_ = form_->maximumSize();
        constrained_ = true;
    }
    QSize minimum = ownMinimum_;
    QSize maximum = ownMaximum_;
    if (preventResize_) {
        // Frozen at the size it is shown with.
        if (form_->isVisible())
            minimum = maximum = form_->size();
    } else {
        // A zero value sets no limit on that side: MinTrackWidth 300 with the rest zero gives a
        // minimum width of 300 and the own sizes otherwise.
        if (int w = minMaxInfo_->MinTrackWidth())
            minimum.setWidth(w);
        if (int h = minMaxInfo_->MinTrackHeight())
            minimum.setHeight(h);
        if (int w = minMaxInfo_->MaxTrackWidth())
            maximum.setWidth(w);
        if (int h = minMaxInfo_->MaxTrackHeight())
            maximum.setHeight(h);
    }
    // Sizes are set only when they differ, so a reapply that changes nothing leaves the form
    // alone.
    if (form_->minimumSize() != minimum)
        form_->setMinimumSize(minimum);
    if (form_->maximumSize() != maximum)
        form_->setMaximumSize(maximum);
}

void TFormPlacement::messageHandler(QEvent& event, bool& handled)
{
    if (!form_)
        return;
    switch (event.type()) {
    // Reapplied on these events so a freeze catches the shown size and the limits outlast state
    // changes.
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        applyConstraints();
        handled = true;
        break;
    default:
        break;
    }
}

void TFormPlacement::setMaximizeButton(bool on)
{
    // Window flags matter only for a top-level window.
    if (!form_->isWindow())
        return;
    Qt::WindowFlags flags = form_->windowFlags();
    if (on) {
        if (!maximizeRemoved_)
            return;
        // The exact flags saved when the button was removed are put back, not just the hint.
        flags = flagsBeforeFreeze_;
        maximizeRemoved_ = false;
    } else {
        const bool has =
            !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowMaximizeButtonHint);
        if (!has || maximizeRemoved_)
            return;
        flagsBeforeFreeze_ = flags;
        maximizeRemoved_ = true;
        // Setting CustomizeWindowHint alone turns off the default decorations, so the title,
        // system menu, minimise and close hints are added before maximise is taken away.
        if (!(flags & Qt::CustomizeWindowHint))
            flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        flags &= ~Qt::WindowMaximizeButtonHint;
    }
    const bool visible = form_->isVisible();
    // Changing window flags hides the window, so it is shown again if it was visible.
    form_->setWindowFlags(flags);
    if (visible)
        form_->show();
}

void TFormPlacement::SetPreventResize(bool value)
{
    if (!form_ || value == preventResize_)
        return;
    preventResize_ = value;
    UpdatePlacement();
    if (value) {
        const Qt::WindowFlags flags = form_->windowFlags();
        // Recorded before the button is removed, so ending the freeze puts it back only if it had
        // been there.
        defaultMaximize_ =
            !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowMaximizeButtonHint);
    }
    // The window is made again: that show is no restore.
    const bool wasActive = active_;
    active_ = false;
    setMaximizeButton(!value && defaultMaximize_);
    active_ = wasActive;
    // Run again once the window has been made and shown, so a freeze takes the size it has now.
    UpdatePlacement();
    checkToggleHook();
}

// ---- The form's events ----

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (!form_) {
        // The form is being destroyed.
    } else if (watched == formObject_ && event->type() == QEvent::Show && !event->spontaneous()) {
        // Only shows the application makes restore; spontaneous ones from the window system do
        // not.
        formShow();
    } else if (watched == frame_ && frame_ &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // Recorded only while the frame is normal, so normalRect has it when the frame is
        // minimised or maximised.
        if (!(frame_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            lastNormal_ = frame_->geometry();
    }
    // Events are watched, never consumed.
    return false;
}

void TFormPlacement::AfterMessage(QObject* target, QEvent* event)
{
    if (!form_ || target != formObject_)
        return;
    // A refused close saves nothing.
    if (event->type() == QEvent::Close && event->isAccepted())
        formCloseQuery();
    else if (event->type() == AfterMessages::FormDestroyType())
        formDestroy();
}

void TFormPlacement::formShow()
{
    QMdiSubWindow* frame = form_->MDIFrame();
    // A new frame takes over the filter from the old one.
    if (frame && frame != frame_) {
        if (frame_)
            frame_->removeEventFilter(this);
        frame_ = frame;
        frame->installEventFilter(this);
    }
    if (active_)
        guarded(form_, [this] { RestoreFromStorage(); });
}

void TFormPlacement::formCloseQuery()
{
    // A save needs the window's native part to have been created.
    if (active_ && form_->testAttribute(Qt::WA_WState_Created))
        guarded(form_, [this] { SaveToStorage(); });
}

void TFormPlacement::formDestroy()
{
    formDestroying_ = true;
    // Skipped when a close has already saved since the last restore.
    if (active_ && !saved_) {
        savingOnDestroy_ = true;
        guarded(form_, [this] { SaveToStorage(); });
        savingOnDestroy_ = false;
    }
    // Past this point only the form's widget part is left.
    form_ = nullptr;
}
