/*
 * Loads shared libraries from the plug-in folders, resolves their exported C entry points and
 * keeps them as entries in load order, through which addresses are offered and menu clicks are
 * dispatched. Plug-ins call back through plain C procedures that forward, via the file-wide active
 * host pointer, to the host and its window, and each exception is caught before it can cross into
 * the library. A plug-in counts as initialised only after its Init returns, so addresses are never
 * offered to one still starting. Unloading calls Done before releasing each library.
 */
#include "shell/navigation/U_Plugins.h"

#include "platform/Cp874.h"
#include "platform/ProgramFolder.h"
#include "toolkit/Forms.h"
#include "toolkit/StandardIcons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMap>
#include <QMenu>
#include <QStyle>

#include <utility>

namespace {

// The host that the C procedures forward to. It is set by the constructor and again before each
// Init, and cleared by the destructor only when it still points at that host. While it is null,
// every host procedure does nothing.
TPluginHost* activeHost = nullptr;

QString text(const char* bytes)
{
    // A null pointer gives an empty string; otherwise the bytes up to the terminating zero are
    // read as code page 874.
    return bytes ? Cp874::toUnicode(QByteArrayView(bytes, qstrlen(bytes))) : QString();
}

QByteArray bytes(const char* text, qsizetype limit = -1)
{
    // A null pointer gives an empty array. A negative limit keeps everything, while limit 3 turns
    // "abcd" into "abc".
    QByteArray b = text ? QByteArray(text) : QByteArray();
    if (limit >= 0 && b.size() > limit)
        b.truncate(limit);
    return b;
}

// The C++ side of a C host procedure: nothing may escape into the plug-in.
template <typename Action> void hostCall(Action action)
{
    if (!activeHost)
        return;
    try {
        action(*activeHost);
    } catch (const std::exception& e) {
        qWarning("plug-in host procedure failed: %s", e.what());
    } catch (...) {
        qWarning("plug-in host procedure failed");
    }
}

TForm* asForm(TPluginForm form)
{
    return static_cast<TForm*>(form);
}

extern "C" {

// Each host procedure below wraps its work in hostCall, so it returns quietly when no host is
// active and logs instead of throwing.
void hostAddWindow(TPluginForm form)
{
    hostCall([&](TPluginHost& h) { h.window().RegisterChildTab(asForm(form)); });
}

void hostRemoveWindow(TPluginForm form)
{
    hostCall([&](TPluginHost& h) { h.window().UnregisterChildTab(asForm(form)); });
}

void hostActivateWindow(TPluginForm form)
{
    hostCall([&](TPluginHost& h) { h.window().ActivateChildTab(asForm(form)); });
}

void hostSetCaption(TPluginForm form, const char* caption)
{
    hostCall([&](TPluginHost& h) { h.window().SetChildCaption(asForm(form), text(caption)); });
}

void hostSetBusyIcon(TPluginForm form)
{
    hostCall([&](TPluginHost& h) { h.window().SetPluginTabIcon(asForm(form), true); });
}

void hostSetIdleIcon(TPluginForm form)
{
    hostCall([&](TPluginHost& h) { h.window().SetPluginTabIcon(asForm(form), false); });
}

void hostOpenURL(const char* address)
{
    const QString url = text(address);
    hostCall([&](TPluginHost& h) { h.window().OpenURLInNewWindow(url); });
}

void hostAddMenu(TPluginMenuHandler handler, const char* group, const char* caption,
                 const char* hint, const char* command, const char* arg2, const char* arg3)
{
    hostCall([&](TPluginHost& h) {
        // The C strings are copied into byte arrays here; AddMenu then cuts them to the record's
        // lengths.
        h.AddMenu(handler, bytes(group), bytes(caption), bytes(hint), bytes(command), bytes(arg2),
                  bytes(arg3));
    });
}

} // extern "C"

const char* argument(const QByteArray& b)
{
    // An empty byte array becomes a null pointer, so a handler sees null rather than an empty
    // string for an argument that was empty or missing.
    return b.isEmpty() ? nullptr : b.constData();
}

// The icon beside the library (Zentrel.png for Zentrel.so), else one the
// library registered as a resource, else none.
QIcon libraryIcon(const QFileInfo& library)
{
    const QString base = library.completeBaseName();
    const QString beside = library.absolutePath() + '/' + base + QStringLiteral(".png");
    if (QFileInfo::exists(beside))
        return QIcon(beside);
    const QString resource = QStringLiteral(":/plugins/") + base + QStringLiteral("/MAINICON.png");
    if (QFileInfo::exists(resource))
        return QIcon(resource);
    return QIcon();
}

} // namespace

TPluginHost::TPluginHost(TPluginHostWindow& window) : window_(window)
{
    activeHost = this;
}

TPluginHost::~TPluginHost()
{
    UnloadPlugins();
    if (activeHost == this)
        activeHost = nullptr;
}

QIcon TPluginHost::DefaultIcon()
{
    return StandardIcon(QStyle::SP_FileIcon);
}

QStringList TPluginHost::PluginFolders()
{
    QStringList folders;
    QStringList seen; // the folders as the file system resolves them
    // The data folder comes first, so it wins when both folders hold the same file name. The
    // program folder is empty, and so skipped, when no application object exists yet.
    const QString data = ProgramFolder() + QStringLiteral("/Plugins");
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() +
                                                               QStringLiteral("/Plugins")
                                                         : QString();
    for (const QString& folder : {data, program}) {
        if (folder.isEmpty())
            continue;
        // canonicalFilePath is empty for a folder that does not exist, so the cleaned path stands
        // in as the key. The folder as given, not its resolved form, is what gets returned.
        const QString real = QFileInfo(folder).canonicalFilePath();
        const QString key = real.isEmpty() ? QDir::cleanPath(folder) : real;
        if (seen.contains(key))
            continue;
        seen << key;
        folders << folder;
    }
    return folders;
}

void TPluginHost::LoadPlugins(const QString& folder)
{
    LoadPlugins(folder.isEmpty() ? PluginFolders() : QStringList{folder});
}

void TPluginHost::LoadPlugins(const QStringList& folders)
{
    // Each file name once, from the first folder that has it; then name
    // order over all folders, so that the load order (which decides who
    // claims an address first) is the same on every start.
    QMap<QString, QString> paths; // file name -> path
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (folder.isEmpty() || !dir.exists())
            continue;
        // Only regular files matching *.so are taken, and a name already found in an earlier
        // folder is not replaced.
        for (const QString& file : dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name))
            if (!paths.contains(file))
                paths.insert(file, dir.absoluteFilePath(file));
    }
    for (const QString& path : std::as_const(paths))
        LoadPlugin(path);
}

bool TPluginHost::LoadPlugin(const QString& path)
{
    auto library = std::make_shared<QLibrary>(path);
    if (!library->load())
        return false;
    TPluginEntry e;
    e.Init = reinterpret_cast<TPluginInit>(library->resolve("Init"));
    e.Navigate = reinterpret_cast<TPluginNavigate>(library->resolve("Navigate"));
    e.ISNavigate = reinterpret_cast<TPluginISNavigate>(library->resolve("ISNavigate"));
    e.Done = reinterpret_cast<TPluginDone>(library->resolve("Done"));
    e.Name = reinterpret_cast<TPluginName>(library->resolve("Name"));
    e.Setup = reinterpret_cast<TPluginSetup>(library->resolve("Setup"));
    e.CallBack = reinterpret_cast<TPluginCallBack>(library->resolve("CallBack"));
    // Six exports are required and CallBack may be missing. A library lacking any required one is
    // unloaded again and reported as not loaded.
    if (!e.Init || !e.Navigate || !e.ISNavigate || !e.Done || !e.Name || !e.Setup) {
        library->unload();
        return false;
    }
    const QFileInfo info(path);
    e.Icon = libraryIcon(info);
    e.FileName = info.fileName();
    e.Module = library;

    window_.ShowLoadingStatus(QStringLiteral("Loading...") + e.FileName);
    // Lets the window repaint its status text before Init runs.
    QCoreApplication::processEvents();

    const int index = int(plugins_.size());
    // The entry is appended before Init so that procedures the plug-in calls during Init, such as
    // adding menus, find a host with it in place. Initialized stays false until Init returns, so
    // ClaimingPlugin skips the plug-in meanwhile.
    plugins_.append(e);
    current_ = SelectPlugin(index);
    // Set again before each Init so the C procedures reach this host.
    activeHost = this;
    e.Init(qApp, hostAddWindow, hostRemoveWindow, hostActivateWindow, hostSetCaption,
           hostSetBusyIcon, hostSetIdleIcon, hostOpenURL, hostAddMenu);
    // Written through the list, since e is a copy.
    plugins_[index].Initialized = true;
    return true;
}

void TPluginHost::UnloadPlugins()
{
    // Taken out first, so that nothing offers an address to a plug-in that
    // is stopping.
    const QList<TPluginEntry> plugins = std::exchange(plugins_, {});
    for (int i = 0; i < plugins.size(); ++i) {
        const TPluginEntry& e = plugins[i];
        // current_ follows the plug-in being stopped but, as in SelectPlugin, without the library
        // handle.
        current_ = e;
        current_.Module.reset();
        // Done runs before unload because its code lives in the library; a plug-in whose Init
        // never returned gets no Done.
        if (e.Initialized)
            e.Done();
        e.Module->unload();
    }
    current_ = TPluginEntry();
    // The handlers lived in the libraries just unloaded.
    menuItems_.clear();
}

TPluginEntry TPluginHost::SelectPlugin(int index) const
{
    if (index < 0 || index >= plugins_.size())
        return TPluginEntry();
    // The copy carries the function pointers but no library handle.
    TPluginEntry e = plugins_[index];
    e.Module.reset();
    return e;
}

QIcon TPluginHost::Select(int index)
{
    current_ = SelectPlugin(index);
    return current_.Icon;
}

bool TPluginHost::OfferAddress(const QString& address)
{
    const int index = ClaimingPlugin(address);
    if (index < 0)
        return false;
    NavigatePlugin(index, address);
    return true;
}

int TPluginHost::ClaimingPlugin(const QString& address) const
{
    // The address is handed to each plug-in in code page 874, and the loop stops at the first one
    // whose ISNavigate returns true.
    const QByteArray url = Cp874::fromUnicode(address);
    for (int i = 0; i < plugins_.size(); ++i) {
        // Taken by value: a plug-in that navigates again from inside a call
        // cannot redirect this one to another library.
        const TPluginEntry e = plugins_[i];
        if (e.Initialized && e.ISNavigate(url.constData()))
            return i;
    }
    return -1;
}

void TPluginHost::NavigatePlugin(int index, const QString& address) const
{
    if (index < 0 || index >= plugins_.size() || !plugins_[index].Initialized)
        return;
    const TPluginNavigate navigate = plugins_[index].Navigate;
    // The byte array made here lives until the call returns, so the pointer passed stays valid for
    // the whole call.
    navigate(Cp874::fromUnicode(address).constData());
}

QString TPluginHost::PluginName(int index) const
{
    if (index < 0 || index >= plugins_.size())
        return QString();
    // Name fills a length-prefixed buffer: byte 0 holds the length and the text follows, so a
    // length of 5 reads bytes 1 to 5. The largest length, 255, still fits in the 256 bytes.
    unsigned char buffer[256] = {};
    plugins_[index].Name(buffer);
    return Cp874::toUnicode(QByteArrayView(reinterpret_cast<const char*>(buffer) + 1, buffer[0]));
}

void TPluginHost::PluginSetup(int index) const
{
    if (index >= 0 && index < plugins_.size())
        plugins_[index].Setup();
}

void TPluginHost::AddMenu(TPluginMenuHandler handler, const QByteArray& group,
                          const QByteArray& caption, const QByteArray& hint,
                          const QByteArray& command, const QByteArray& arg2, const QByteArray& arg3)
{
    TPluginMenuItem record;
    // Longer texts are cut, so a 50-byte caption keeps its first 40 bytes.
    record.Caption = caption.left(40);
    record.Command = command.left(20);
    record.Arg2 = arg2.left(20);
    record.Arg3 = arg3.left(20);
    record.Handler = handler;
    menuItems_.append(record);
    // Tags count from 1: the first record gives tag 1, which PluginMenuClick maps back to index 0.
    const int tag = int(menuItems_.size());

    QMenu* plugins = window_.PluginsMenu();
    // The record stays even without a menu, so tags keep matching list positions.
    if (!plugins)
        return;
    const QString groupText = Cp874::toUnicode(group);
    QMenu* groupMenu = nullptr;
    for (QAction* a : plugins->actions()) {
        // A group is found by an existing submenu with exactly the same text; otherwise a new
        // submenu is added at the end of the Plugins menu.
        if (a->menu() && a->text() == groupText) {
            groupMenu = a->menu();
            break;
        }
    }
    if (!groupMenu) {
        groupMenu = new QMenu(groupText, plugins);
        plugins->addMenu(groupMenu);
    }
    auto* item = new QAction(Cp874::toUnicode(caption), groupMenu);
    item->setStatusTip(Cp874::toUnicode(hint));
    item->setToolTip(item->statusTip());
    item->setData(tag);
    // The item is the connection's context, so the slot goes away when the item is destroyed; the
    // tag is captured by value.
    QObject::connect(item, &QAction::triggered, item, [this, tag] { PluginMenuClick(tag); });
    groupMenu->addAction(item);
}

void TPluginHost::PluginMenuClick(int tag)
{
    if (tag < 1 || tag > menuItems_.size())
        return;
    // The record is copied before the call, so a handler that adds menus, which appends to
    // menuItems_, does not disturb the arguments in use.
    const TPluginMenuItem record = menuItems_[tag - 1];
    if (record.Handler)
        record.Handler(argument(record.Command), argument(record.Arg2), argument(record.Arg3));
}
