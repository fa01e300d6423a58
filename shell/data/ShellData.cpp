/*
 * Loads and saves the shell's line-based data files in the program folder: URL history, saved
 * windows, banners, per-group links and the two favorite tree files. Every load passes through
 * checkRead, which treats a file as damaged when it exists but cannot be opened, fails mid-read,
 * reports bytes after its end, or loses lines in parsing. A damaged file is copied aside; when no
 * copy can be made, its path is blocked so writeDataFile refuses to overwrite it. Each save runs
 * only after its matching load has set its loaded flag, so data that was never read is never
 * written over. Link lists are parallel name and URL lists, and the favorite tree is tab-indented
 * lines converted to and from a QStandardItemModel.
 */
#include "shell/data/ShellData.h"

#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/LineFile.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>

#include <optional>
#include <sys/stat.h>

QString UserGroupName()
{
    return QStringLiteral("เว็บผู้ใช้");
}

namespace ShellFiles {

QString historyFile()
{
    return ProgramFolder() + QStringLiteral("/brevanturl.dat");
}
QString savedWindowsFile()
{
    return ProgramFolder() + QStringLiteral("/brevantwindow.dat");
}
QString bannerFile()
{
    return ProgramFolder() + QStringLiteral("/brevantbanner.dat");
}
QString groupTreeFile()
{
    return ProgramFolder() + QStringLiteral("/brevantfavorite.dat");
}
QString userGroupFile()
{
    return ProgramFolder() + QStringLiteral("/brevantfavoriteUser.dat");
}
QString dataFolder()
{
    return ProgramFolder() + QStringLiteral("/data");
}

QString groupLinksFile(const QString& groupName)
{
    // Group links live in the data folder as the escaped group name plus "0.url"; SaveGroupURLs
    // creates that folder before writing.
    return dataFolder() + '/' + GroupFileName(groupName) + QStringLiteral("0.url");
}

QString GroupFileName(const QString& groupName)
{
    // File names hold at most 255 bytes, and "0.url" follows the name.
    return EscapedFileName(groupName, 255 - 5);
}

QString GroupNameFromFileName(const QString& fileName)
{
    return UnescapedFileName(fileName);
}

} // namespace ShellFiles

// ---- TLinkPairs ----

void TLinkPairs::append(const QString& name, const QString& url)
{
    // Names and URLs are parallel lists. Every change touches both at the same index, so entry i
    // of one stays paired with entry i of the other.
    Names.append(name);
    URLs.append(url);
}

void TLinkPairs::removeAt(int index)
{
    // An out-of-range index is ignored rather than changing only one list.
    if (index < 0 || index >= count())
        return;
    Names.removeAt(index);
    URLs.removeAt(index);
}

void TLinkPairs::swap(int i, int j)
{
    if (i < 0 || j < 0 || i >= count() || j >= count())
        return;
    Names.swapItemsAt(i, j);
    URLs.swapItemsAt(i, j);
}

void TLinkPairs::clear()
{
    Names.clear();
    URLs.clear();
}

TLinkPairs TLinkPairs::fromLines(const QStringList& lines)
{
    TLinkPairs pairs;
    // Lines alternate name and address. An odd final line becomes a name with an empty URL, so 3
    // lines give 2 pairs.
    for (qsizetype i = 0; i < lines.size(); i += 2)
        pairs.append(lines[i], i + 1 < lines.size() ? lines[i + 1] : QString());
    return pairs;
}

QStringList TLinkPairs::toLines() const
{
    QStringList lines;
    // The inverse of fromLines: two lines per pair, name first.
    for (int i = 0; i < count(); ++i)
        lines << Names[i] << URLs[i];
    return lines;
}

// ---- tree lines ----

TTreeParse ParseTreeLines(const QStringList& lines)
{
    TTreeParse parse;
    // Starting at -1 means the first non-empty line must be level 0.
    int previous = -1;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.isEmpty())
            continue;
        int level = 0;
        while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
            ++level;
        if (level > previous + 1) {
            parse.levelError = true;
            parse.errorLine = int(n + 1);
            break;
        }
        parse.lines.append({level, line.mid(level)});
        previous = level;
    }
    return parse;
}

namespace {

// Appends parsed lines under the model's root: level 0 at the top, each
// deeper line as the last child of the latest line one level up.
void appendTreeLines(QStandardItemModel& model, const QList<TTreeLine>& lines)
{
    QList<QStandardItem*> parents; // parents[k]: the latest node of level k
    for (const TTreeLine& line : lines) {
        auto* item = new QStandardItem(line.text);
        item->setEditable(false);
        if (line.level == 0)
            model.appendRow(item);
        else
            parents[line.level - 1]->appendRow(item);
        // Dropping deeper entries and then appending leaves parents holding exactly the chain from
        // level 0 to this item. ParseTreeLines's level check keeps parents[level - 1] in range.
        parents.resize(line.level);
        parents.append(item);
    }
}

void collectTreeLines(const QStandardItem* item, int level, QStringList& out)
{
    // Writes the item and then its subtree depth-first, one tab per level: the form ParseTreeLines
    // reads back.
    out << QString(level, QChar('\t')) + item->text();
    for (int r = 0; r < item->rowCount(); ++r)
        collectTreeLines(item->child(r), level + 1, out);
}

} // namespace

QStringList HistorySlice(const QStringList& history, int maxSave)
{
    // A negative limit saves nothing. Otherwise the newest entries, at the end, are kept: 5
    // entries with maxSave 3 keep the last 3.
    if (maxSave < 0)
        maxSave = 0;
    const qsizetype count = history.size();
    return count <= maxSave ? history : history.mid(count - maxSave);
}

// ---- TShellData ----

QString TShellData::backupDamagedFile(const QString& path)
{
    QFile damaged(path);
    if (!damaged.open(QIODevice::ReadOnly))
        return {};
    // The damaged file is read whole. If it cannot be opened or read, no backup is made, and the
    // empty result makes checkRead block the file.
    const QByteArray bytes = damaged.readAll();
    if (damaged.error() != QFileDevice::NoError)
        return {};
    QString backup = path + QStringLiteral(".bak");
    // Candidates are path.bak, then path.bak2, path.bak3 and so on; the first free name is taken,
    // unless an existing one already holds the same bytes.
    for (int n = 2; QFile::exists(backup); ++n) {
        // The same damage seen again (by a second reader) is kept once.
        QFile old(backup);
        if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
            return backup;
        backup = path + QStringLiteral(".bak") + QString::number(n);
    }
    // The copy is as private as the file it keeps.
    struct stat st
    {};
    std::optional<mode_t> mode;
    // Only the permission bits are copied. If stat fails, mode stays empty and AtomicFile::write
    // receives no mode.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        mode = st.st_mode & 0777;
    return AtomicFile::write(backup, bytes, mode) ? backup : QString();
}

bool TShellData::checkRead(const QString& path, const LineFile::ReadResult& read, bool parseLoss)
{
    // A file that is there but cannot be opened counts as damaged too:
    // lists made in this run must not be written over it.
    const bool unreadable = !read.opened() && QFileInfo::exists(path);
    // A read error, reported bytes after the end, lost parse lines, or an existing file that would
    // not open all count as damage. A missing file is not damage.
    const bool damaged = unreadable || read.status == LineFile::ReadStatus::ReadError ||
                         read.bytesAfterEnd > 0 || parseLoss;
    if (!damaged)
        return true;
    const QString backup = backupDamagedFile(path);
    // With no copy, the path is blocked, and nothing here ever unblocks it. Both lists skip
    // duplicates, so repeated loads of one file add it once.
    if (backup.isEmpty()) {
        if (!blockedFiles_.contains(path))
            blockedFiles_ << path;
    } else if (!Backups.contains(backup)) {
        Backups << backup;
    }
    // The callback, if set, hears of every damaged read, repeats included, with an empty backup
    // when none was made.
    if (OnDamagedFile)
        OnDamagedFile(path, backup);
    return false;
}

bool TShellData::writeDataFile(const QString& path, const QStringList& lines, QString* error)
{
    // A blocked path fails before touching the disk, with an error text for callers that ask for
    // one.
    if (blockedFiles_.contains(path)) {
        if (error)
            *error = path + QStringLiteral(": kept unchanged, it could not be backed up");
        return false;
    }
    return LineFile::write(path, lines, error);
}

void TShellData::LoadURLHistory()
{
    const LineFile::ReadResult r = LineFile::read(ShellFiles::historyFile());
    checkRead(ShellFiles::historyFile(), r);
    // Lines read are kept even from a damaged file, so what was recovered still shows; the loaded
    // flag then allows saving.
    URLHistory = r.lines;
    historyLoaded = true;
}

bool TShellData::SaveURLHistory(int maxSave)
{
    // With no load, or an empty history, nothing is written and true is returned, so an empty list
    // never clears the file.
    if (!historyLoaded || URLHistory.isEmpty())
        return true;
    return writeDataFile(ShellFiles::historyFile(), HistorySlice(URLHistory, maxSave), nullptr);
}

bool TShellData::ReadSavedWindows(QStringList& addresses)
{
    const LineFile::ReadResult r = LineFile::read(ShellFiles::savedWindowsFile());
    checkRead(ShellFiles::savedWindowsFile(), r);
    // True only when the file opened; a missing file gives false and an empty list.
    addresses = r.lines;
    return r.opened();
}

bool TShellData::SaveWindowList(const QStringList& addresses)
{
    QStringList lines;
    // Empty addresses are dropped before writing.
    for (const QString& a : addresses)
        if (!a.isEmpty())
            lines << a;
    return writeDataFile(ShellFiles::savedWindowsFile(), lines, nullptr);
}

void TShellData::LoadBanners()
{
    const LineFile::ReadResult r = LineFile::read(ShellFiles::bannerFile());
    checkRead(ShellFiles::bannerFile(), r);
    Banners = TLinkPairs::fromLines(r.lines);
    bannersLoaded = true;
}

void TShellData::SaveBanners()
{
    if (!bannersLoaded)
        return;
    // Any write failure, a blocked file included, reaches the caller as EInOutError.
    QString error;
    if (!writeDataFile(ShellFiles::bannerFile(), Banners.toLines(), &error))
        throw EInOutError(error.toStdString());
}

void TShellData::AddBanner(const QString& name, const QString& url)
{
    Banners.append(name, url);
}

void TShellData::DeleteBanner(int index)
{
    Banners.removeAt(index);
}

void TShellData::LoadGroupURLs()
{
    const QString path = ShellFiles::groupLinksFile(CurrentGroup);
    const LineFile::ReadResult r = LineFile::read(path);
    checkRead(path, r);
    Group = TLinkPairs::fromLines(r.lines);
    // Records which group the links came from, so SaveGroupURLs writes back to that group's file.
    loadedGroup_ = CurrentGroup;
    groupLoaded = true;
}

void TShellData::SaveGroupURLs()
{
    if (!groupLoaded)
        return;
    // The links in memory belong to the group they were read from, whatever
    // CurrentGroup says by now.
    QString error;
    if (!QDir().mkpath(ShellFiles::dataFolder()))
        throw EInOutError("cannot create the folder " + ShellFiles::dataFolder().toStdString());
    if (!writeDataFile(ShellFiles::groupLinksFile(loadedGroup_), Group.toLines(), &error))
        throw EInOutError(error.toStdString());
}

bool TShellData::loadTreeFile(const QString& path, QStandardItemModel& model, bool* opened)
{
    // The parsed lines enter the model even when the parse stopped early or the read was damaged.
    // The result is checkRead's verdict, with a level error counted as lost data.
    const LineFile::ReadResult r = LineFile::read(path);
    *opened = r.opened();
    const TTreeParse parse = ParseTreeLines(r.lines);
    appendTreeLines(model, parse.lines);
    return checkRead(path, r, parse.levelError);
}

void TShellData::LoadFavoriteTree(QStandardItemModel& model)
{
    // The model is rebuilt: the main tree first, then the user tree appended after it.
    model.clear();
    bool opened = false;
    loadTreeFile(ShellFiles::groupTreeFile(), model, &opened);
    const int topBefore = model.rowCount();
    loadTreeFile(ShellFiles::userGroupFile(), model, &opened);
    // opened reflects only the user file, because the later call overwrites it. When that file is
    // absent and added no top-level rows, an empty user group node is created so there is
    // somewhere to save user entries.
    if (!opened && model.rowCount() == topBefore) {
        auto* user = new QStandardItem(UserGroupName());
        user->setEditable(false);
        model.appendRow(user);
    }
    treeLoaded = true;
}

void TShellData::SaveFavoriteTree(const QStandardItemModel& model)
{
    if (!treeLoaded)
        return;
    QStringList mainLines;
    QStringList userLines;
    // Only the first top-level item with the user group's name goes to the user file, together
    // with its subtree. Any later item of that name, and every other item, goes to the main file.
    bool userFound = false;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QStandardItem* item = model.item(r);
        if (!userFound && item->text() == UserGroupName()) {
            userFound = true;
            collectTreeLines(item, 0, userLines);
        } else {
            collectTreeLines(item, 0, mainLines);
        }
    }
    QStringList failed;
    const auto save = [&](const QString& path, const QStringList& lines) {
        QString error;
        if (!writeDataFile(path, lines, &error))
            failed << error;
    };
    // Both files are attempted even if the first fails; every error text is joined into one
    // EInOutError.
    save(ShellFiles::userGroupFile(), userLines);
    save(ShellFiles::groupTreeFile(), mainLines);
    if (!failed.isEmpty())
        throw EInOutError(failed.join('\n').toStdString());
}
