/*
 * Builds the favorites menu from a folder of ".url" Internet Shortcut files and keeps that folder
 * in step with the user's commands. ReadFavoriteFolder walks the folder into a sorted
 * TFavoriteFolder tree, and buildFolder turns that tree into submenus and actions, each action
 * carrying its address as its status tip. The add, import and organise commands change the folder
 * on disk and then call RebuildMenu, which rereads the whole tree. Export writes the same tree out
 * as a Netscape-style HTML bookmark file, and import parses such a file back into folders and
 * ".url" files.
 */
#include "shell/favorites/Favorites.h"

#include "platform/AtomicFile.h"
#include "platform/Cp874.h"
#include "platform/DesktopLauncher.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

// ---- Internet Shortcut files ----

namespace InternetShortcut {

QString Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Reads at most 1 MiB. The text is decoded as UTF-8 first, and if any byte sequence was
    // invalid it is decoded again from the same bytes with Cp874.
    const QByteArray bytes = file.read(1 << 20);
    // Our own files are UTF-8; others may be in the Thai code page.
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = Cp874::toUnicode(bytes);
    bool inSection = false;
    // Only the first "URL=" line inside an "[InternetShortcut]" section counts, matched without
    // regard to case. Any other "[...]" header ends that section. Trimming also removes the '\r'
    // that CRLF files leave on each line.
    for (QString line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inSection = line.compare(QLatin1String("[InternetShortcut]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && line.startsWith(QLatin1String("URL="), Qt::CaseInsensitive))
            return line.mid(4);
    }
    return QString();
}

bool Write(const QString& path, const QString& url)
{
    const QByteArray text = "[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n";
    return AtomicFile::write(path, text);
}

// For example, "a/b:c" becomes "a_b_c" and "..hidden" becomes "hidden". A caption that is empty
// after cleaning becomes "Favorite".
QString FileNameFor(const QString& caption)
{
    QString name;
    for (QChar c : caption) {
        if (c.unicode() < 0x20 || c == QChar(0x7F) || QStringLiteral("/\\:*?\"<>|").contains(c))
            name += '_';
        else
            name += c;
    }
    name = name.trimmed();
    while (name.startsWith('.'))
        name.remove(0, 1);
    // Leave room for ".url" and a " (n)" suffix within the 255-byte limit.
    while (name.toUtf8().size() > 200)
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Favorite") : name;
}

} // namespace InternetShortcut

// ---- the folder tree ----

namespace {

const QString kEmptyCaption = QStringLiteral("( Empty )");

bool lessWithoutCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// The seen set holds canonical paths of folders already entered. It is shared across the whole
// recursion, so a symlinked folder is shown only the first time it is reached.
TFavoriteFolder readFolder(const QString& path, QSet<QString>& seen)
{
    TFavoriteFolder folder;
    folder.Path = path;
    folder.Name = QFileInfo(path).fileName();
    const QDir dir(path);
    QStringList folders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    std::sort(folders.begin(), folders.end(), lessWithoutCase);
    for (const QString& name : folders) {
        // Dot folders are skipped here even though the listing asks for hidden entries.
        if (name.startsWith('.'))
            continue;
        const QString sub = dir.filePath(name);
        // A dangling link has no canonical path, so it comes back empty and is skipped.
        const QString real = QFileInfo(sub).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real))
            continue; // a link back into what is shown already
        seen.insert(real);
        folder.Folders.append(readFolder(sub, seen));
    }
    QStringList files =
        dir.entryList({QStringLiteral("*.url")}, QDir::Files | QDir::Hidden | QDir::System);
    std::sort(files.begin(), files.end(), lessWithoutCase);
    for (const QString& name : files) {
        TFavoriteShortcut s;
        // This removes the four characters ".url". Path keeps the full file name, so export and
        // icons do not use the cut caption.
        s.Caption = name.chopped(4);
        if (s.Caption.size() > 40)
            s.Caption = s.Caption.left(40) + QStringLiteral("...");
        s.Path = dir.filePath(name);
        s.URL = InternetShortcut::Read(s.Path);
        folder.Shortcuts.append(s);
    }
    return folder;
}

QString htmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

// "&amp;" is replaced last so that escaped text is not decoded twice. For example, "&amp;lt;"
// becomes "&lt;" and not "<".
QString htmlUnescape(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// If "News.url" exists, this tries "News (2).url", then "News (3).url", and so on, returning the
// first name that does not exist yet.
QString uniquePath(const QDir& dir, const QString& base, const QString& suffix)
{
    QString path = dir.filePath(base + suffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
    return path;
}

// Each level indents by four spaces. Subfolders are written before shortcuts, matching the menu
// order. The link text is the file's complete base name, so "a.b.url" is written as "a.b" and not
// as the cut menu caption.
void exportFolder(const TFavoriteFolder& folder, int depth, QString& out)
{
    const QString indent(depth * 4, ' ');
    out += indent + QStringLiteral("<DL><p>\n");
    for (const TFavoriteFolder& sub : folder.Folders) {
        out += indent + QStringLiteral("    <DT><H3>") + htmlEscape(sub.Name) +
               QStringLiteral("</H3>\n");
        exportFolder(sub, depth + 1, out);
    }
    for (const TFavoriteShortcut& s : folder.Shortcuts)
        out += indent + QStringLiteral("    <DT><A HREF=\"") + htmlEscape(s.URL) +
               QStringLiteral("\">") + htmlEscape(QFileInfo(s.Path).completeBaseName()) +
               QStringLiteral("</A>\n");
    out += indent + QStringLiteral("</DL><p>\n");
}

} // namespace

TFavoriteFolder ReadFavoriteFolder(const QString& path)
{
    QSet<QString> seen;
    // Seeding the set with the root stops a link inside the folder from leading back to the folder
    // itself.
    seen.insert(QFileInfo(path).canonicalFilePath());
    return readFolder(path, seen);
}

// ---- TFavorites ----

TFavorites::TFavorites(QObject* owner, const QString& name) : TComponent(owner, name)
{
    // These default prompts use the active window as parent. Tests replace both functions so that
    // no dialog opens.
    AskFavoriteName = [](QString& title) {
        bool ok = false;
        title = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Add Favorite"),
                                      QStringLiteral("Name:"), QLineEdit::Normal, title, &ok);
        return ok;
    };
    AskBookmarkFile = [](bool import) {
        return import ? QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(),
                                                     QString(),
                                                     QStringLiteral("Bookmarks (*.html *.htm)"))
                      : QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                     QStringLiteral("bookmarks.html"),
                                                     QStringLiteral("Bookmarks (*.html *.htm)"));
    };
}

TFavorites::~TFavorites()
{
    // A menu that no main menu took is the component's own.
    if (root_ && !root_->parent())
        delete root_.data();
}

QString TFavorites::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/brevant/Favorites");
}

void TFavorites::CreateMenu()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (FavoritesFolder.isEmpty())
        FavoritesFolder = DefaultFolder();
    // The folder is created so that both reading it and the add command have a place to work.
    QDir().mkpath(FavoritesFolder);
    root_ = new QMenu(caption_, MainMenu ? static_cast<QWidget*>(MainMenu) : nullptr);
    root_->setObjectName(Name());
    buildCommands();
    buildFolder(root_, ReadFavoriteFolder(FavoritesFolder));
    if (MainMenu) {
        // Menupos counts from 1. With Menupos 1 the menu goes before the first top-level entry. A
        // value past the end is clamped to the count, and then a null "before" action appends the
        // menu at the end.
        if (Menupos > 0)
            --Menupos;
        const QList<QAction*> top = MainMenu->actions();
        Menupos = std::min(Menupos, int(top.size()));
        MainMenu->insertMenu(Menupos < top.size() ? top[Menupos] : nullptr, root_);
    }
    QApplication::restoreOverrideCursor();
}

void TFavorites::RebuildMenu()
{
    if (!root_)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<QAction*> entries = root_->actions();
    // The handlers call RebuildMenu from inside an action's triggered signal. Deleting with
    // deleteLater keeps the action that is still being triggered alive until control returns to
    // the event loop.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        root_->removeAction(*it);
        if ((*it)->menu())
            (*it)->menu()->deleteLater();
        (*it)->deleteLater();
    }
    buildCommands();
    buildFolder(root_, ReadFavoriteFolder(FavoritesFolder));
    QApplication::restoreOverrideCursor();
}

void TFavorites::buildCommands()
{
    // Every command runs through this wrapper. The runtime_error thrown by the handlers on a
    // failed write ends up as an error box instead of escaping the Qt slot.
    const auto command = [this](const QString& caption, void (TFavorites::*handler)()) {
        QAction* a = root_->addAction(caption);
        connect(a, &QAction::triggered, this, [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                MessageBoxService::MessageBox(nullptr, QString::fromLocal8Bit(e.what()), QString(),
                                              MessageBoxService::MB_ICONERROR);
            }
        });
    };
    if (Options & int(TFavOption::AddFavorites))
        command(AddToFavoritesCaption, &TFavorites::AddFavoriteClick);
    if (Options & int(TFavOption::OrganizeFavorites))
        command(OrganizeFavoritesCaption, &TFavorites::RunOrganizeDialog);
    // The menu is empty at this point, so this separator appears only when the add or organise
    // item was added.
    if (!root_->actions().isEmpty())
        root_->addSeparator();
    // Import and export are our own code, so they are always available.
    const bool import = Options & int(TFavOption::ImportFavorites);
    const bool exportItem = Options & int(TFavOption::ExportFavorites);
    if (import)
        command(ImportFavoritesCaption, &TFavorites::ImportFavoritesClick);
    if (exportItem)
        command(ExportFavoritesCaption, &TFavorites::ExportFavoritesClick);
    if (import || exportItem)
        root_->addSeparator();
}

void TFavorites::buildFolder(QMenu* parent, const TFavoriteFolder& folder)
{
    // One icon provider is created once and shared by every call and recursion level.
    static QFileIconProvider icons;
    for (const TFavoriteFolder& sub : folder.Folders) {
        QMenu* menu = parent->addMenu(icons.icon(QFileInfo(sub.Path)), sub.Name);
        buildFolder(menu, sub);
    }
    for (const TFavoriteShortcut& s : folder.Shortcuts) {
        QAction* item = parent->addAction(icons.icon(QFileInfo(s.Path)), s.Caption);
        // The status tip is the only place the address is kept. FavoriteItemClick reads it back
        // from there.
        item->setStatusTip(s.URL);
        connect(item, &QAction::triggered, this, [this, item] { FavoriteItemClick(item); });
    }
    // An empty folder gets a disabled "( Empty )" item, so its submenu still shows something.
    if (folder.Folders.isEmpty() && folder.Shortcuts.isEmpty()) {
        QAction* empty = parent->addAction(kEmptyCaption);
        empty->setEnabled(false);
    }
}

void TFavorites::FavoriteItemClick(QAction* item)
{
    const QString url = item ? item->statusTip() : QString();
    // Navigation starts out refused for an empty address. OnNavigate may turn it on or off either
    // way. The missing-browser message is shown even when navigation was refused.
    bool allow = !url.isEmpty();
    if (OnNavigate)
        OnNavigate(url, allow);
    if (!Webbrowser)
        MessageBoxService::MessageBox(nullptr,
                                      QStringLiteral("No Webbrowser connected to Favorites-menu"),
                                      QString(), MessageBoxService::MB_OK);
    else if (allow)
        Webbrowser->Navigate(url);
}

void TFavorites::AddFavoriteClick()
{
    if (!Webbrowser) {
        MessageBoxService::MessageBox(nullptr,
                                      QStringLiteral("No Webbrowser connected to Favorites-menu"),
                                      QString(), MessageBoxService::MB_OK);
        return;
    }
    const QString url = Webbrowser->LocationURL();
    if (url.isEmpty())
        return;
    QString name = Webbrowser->LocationName();
    // A page with no title is offered its address as the default name.
    if (name.isEmpty())
        name = url;
    if (!AskFavoriteName(name))
        return;
    const QString path = uniquePath(QDir(FavoritesFolder), InternetShortcut::FileNameFor(name),
                                    QStringLiteral(".url"));
    if (!InternetShortcut::Write(path, url))
        throw std::runtime_error("cannot write " + path.toStdString());
    RebuildMenu();
}

namespace {

// The message for a favorites folder that did not open: the folder's path
// and what failed; empty when it opened.
QString OrganizeFailureText(const QString& folder, const DesktopLauncher::Result& result)
{
    using DesktopLauncher::Outcome;
    // The Thai messages are built from the folder's native path, one reason line per failed
    // outcome, and the program name or exit code where that outcome has one.
    const QString program = QFileInfo(result.launcher).fileName();
    QString reason;
    switch (result.outcome) {
    case Outcome::Opened:
        return QString();
    case Outcome::NoLauncher:
        reason = QStringLiteral("ไม่พบโปรแกรมสำหรับเปิดโฟลเดอร์ (xdg-open)");
        break;
    case Outcome::FailedToStart:
        reason = QStringLiteral("เรียกใช้โปรแกรม %1 ไม่ได้").arg(program);
        break;
    case Outcome::Failed:
        reason = QStringLiteral("โปรแกรม %1 เปิดโฟลเดอร์ไม่สำเร็จ (รหัส %2)")
                     .arg(program)
                     .arg(result.exitCode);
        break;
    case Outcome::Crashed:
        reason = QStringLiteral("โปรแกรม %1 หยุดทำงานกลางคัน").arg(program);
        break;
    }
    return QStringLiteral("ไม่สามารถเปิดโฟลเดอร์คลังเว็บได้") + u'\n' + QDir::toNativeSeparators(folder) +
           u'\n' + reason;
}

} // namespace

void TFavorites::RunOrganizeDialog()
{
    // The folder opens in the desktop's file manager, which runs on its own;
    // a folder that does not open is reported once the launcher has said so.
    if (FavoritesFolder.isEmpty())
        FavoritesFolder = DefaultFolder();
    QDir().mkpath(FavoritesFolder);
    const QString folder = QFileInfo(FavoritesFolder).absoluteFilePath();
    // The callback runs later. Holding the window as a QPointer means it reads null if the window
    // has closed in the meantime.
    const QPointer<QWidget> owner = MainMenu ? MainMenu->window() : nullptr;
    DesktopLauncher::Open(folder, this, [folder, owner](const DesktopLauncher::Result& result) {
        const QString text = OrganizeFailureText(folder, result);
        if (!text.isEmpty())
            MessageBoxService::MessageBox(owner, text, QStringLiteral("Error"),
                                          MessageBoxService::MB_ICONWARNING);
    });
    RebuildMenu();
}

void TFavorites::ImportFavoritesClick()
{
    const QString file = AskBookmarkFile(true);
    // An empty file name means the user cancelled. Nothing is imported, but the menu is still
    // rebuilt.
    if (!file.isEmpty() && !ImportFrom(file))
        throw std::runtime_error("cannot import " + file.toStdString());
    RebuildMenu();
}

void TFavorites::ExportFavoritesClick()
{
    const QString file = AskBookmarkFile(false);
    if (!file.isEmpty() && !ExportTo(file))
        throw std::runtime_error("cannot export to " + file.toStdString());
    RebuildMenu();
}

bool TFavorites::ImportFrom(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 16 MiB and decodes it as UTF-8.
    const QString html = QString::fromUtf8(in.read(16 << 20));
    // This regular expression matches the tokens in document order: a folder heading (group 1), a
    // link with its address (group 2) and text (group 3), or a list start or end (group 4 holds
    // "/" for an end tag).
    static const QRegularExpression token(
        QStringLiteral("<H3[^>]*>(.*?)</H3>|<A\\s[^>]*HREF=\"([^\"]*)\"[^>]*>(.*?)</A>|<(/?)DL>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The last entry in this list is the folder that new shortcuts are written into.
    QList<QDir> folders{QDir(FavoritesFolder)};
    QString pendingFolder;
    int depth = 0;
    bool ok = true;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty() ||
            m.capturedView(0).startsWith(QLatin1String("<H3"), Qt::CaseInsensitive)) {
            pendingFolder = InternetShortcut::FileNameFor(htmlUnescape(m.captured(1)));
        } else if (!m.captured(2).isEmpty()) {
            const QString name = InternetShortcut::FileNameFor(htmlUnescape(m.captured(3)));
            const QString path = uniquePath(folders.last(), name, QStringLiteral(".url"));
            ok = InternetShortcut::Write(path, htmlUnescape(m.captured(2))) && ok;
        } else if (m.captured(4).isEmpty()) { // <DL>
            ++depth;
            // In a typical file the outer <DL> reaches depth 1 and adds nothing, so top-level
            // links land in FavoritesFolder. A heading "News" followed by <DL> reaches depth 2,
            // creates News, and pushes it onto the list.
            if (depth > 1 && !pendingFolder.isEmpty()) {
                QDir dir = folders.last();
                dir.mkpath(pendingFolder);
                folders.append(QDir(dir.filePath(pendingFolder)));
            } else if (depth > 1) {
                // A list with no heading pushes a copy of the current folder, so that its closing
                // tag has something to pop.
                folders.append(folders.last());
            }
            pendingFolder.clear();
        } else { // </DL>
            if (depth > 1 && folders.size() > 1)
                folders.removeLast();
            // Extra closing tags never take the depth below zero.
            depth = std::max(0, depth - 1);
        }
    }
    return ok;
}

bool TFavorites::ExportTo(const QString& file) const
{
    QString out =
        QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                       "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n");
    // The tree is read again from disk at export time, so it reflects the folder as it is now and
    // not the menu as it was last built.
    exportFolder(ReadFavoriteFolder(FavoritesFolder), 0, out);
    return AtomicFile::write(file, out.toUtf8());
}
