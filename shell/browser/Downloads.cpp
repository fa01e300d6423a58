#include "shell/browser/Downloads.h"

#include "platform/MessageBox.h"
#include "toolkit/GuardedDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWebEngineDownloadRequest>

#include <cerrno>
#include <utility>

namespace {

// How long after its end a download's folder is kept from coming back.
constexpr int keptAwayFor = 60000;

// A character that has no business in a file name shown to the user.
bool unfitForName(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// `name` with every unfit character, and every unpaired surrogate, as "_".
QString replaceUnfit(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, name.at(i + 1));
            if (unfitForName(code)) {
                out += QLatin1Char('_');
            } else {
                out += c;
                out += name.at(i + 1);
            }
            ++i;
        } else if (c.isSurrogate() || unfitForName(c.unicode())) {
            out += QLatin1Char('_');
        } else {
            out += c;
        }
    }
    return out;
}

// The leading part of `text` that fits in `bytes` bytes of UTF-8, cut
// between characters as the user sees them.
QString fitBytes(const QString& text, qsizetype bytes)
{
    if (text.toUtf8().size() <= bytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (text.left(at).toUtf8().size() > bytes)
            break;
        cut = at;
    }
    return text.left(cut);
}

// Leading dots and blanks, and trailing blanks, away.
QString trimName(QString name)
{
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    return name;
}

// The downloads under way, by the engine's number: when the engine picks
// up a download whose connection broke, it offers the same download again.
QHash<quint32, QPointer<TDownload>>& underWay()
{
    static QHash<quint32, QPointer<TDownload>> downloads;
    return downloads;
}

TDownloadChooser& chooser()
{
    static TDownloadChooser theChooser;
    return theChooser;
}

QString askWithDialog(QWidget* parent, const QString& folder, const QString& name)
{
    TGuardedDialog<QFileDialog> dialog(parent, QStringLiteral("จัดเก็บแฟ้มข้อมูล"), folder);
    dialog->setObjectName(QStringLiteral("downloadDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(QDir(folder).filePath(name));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}

} // namespace

QString SafeDownloadName(const QString& offered)
{
    QString text = offered;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name;
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (auto it = parts.crbegin(); it != parts.crend() && name.isEmpty(); ++it)
        name = trimName(replaceUnfit(*it));
    if (name.toUtf8().size() > DownloadNameLimit) {
        // Cut the name before its extension, when it has a short one.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString suffix = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        const QString base = name.left(name.size() - suffix.size());
        name = fitBytes(base, DownloadNameLimit - suffix.toUtf8().size()).trimmed() + suffix;
        name = trimName(name);
    }
    return name.isEmpty() ? QStringLiteral("download") : name;
}

QString DownloadStartedText(const QString& path)
{
    return QStringLiteral("เริ่มดาวน์โหลดแฟ้ม %1").arg(QDir::toNativeSeparators(path));
}

QString DownloadDoneText(const QString& path)
{
    return QStringLiteral("ดาวน์โหลดแฟ้ม %1 เสร็จแล้ว").arg(QDir::toNativeSeparators(path));
}

QString DownloadSavedAsText(const QString& path, const QString& actual)
{
    return QStringLiteral("ดาวน์โหลดแฟ้มเสร็จแล้ว เก็บเป็น %1 เพราะมีแฟ้ม %2 อยู่แล้ว")
        .arg(QDir::toNativeSeparators(actual), QDir::toNativeSeparators(path));
}

QString DownloadFailedText(const QString& path, const QString& reason)
{
    return QStringLiteral("ดาวน์โหลดแฟ้ม %1 ไม่สำเร็จ: %2").arg(QDir::toNativeSeparators(path), reason);
}

// The engine's reason for a body shorter than the length the server
// announced, which QWebEngineDownloadRequest does not name.
constexpr int serverContentLengthMismatch = 38;

QString DownloadFailureReason(int interruptReason)
{
    using R = QWebEngineDownloadRequest;
    switch (interruptReason) {
    case R::FileAccessDenied:
        return QStringLiteral("ไม่มีสิทธิ์เขียนแฟ้มในโฟลเดอร์นี้");
    case R::FileNoSpace:
        return QStringLiteral("ที่ว่างในดิสก์ไม่พอ");
    case R::FileNameTooLong:
        return QStringLiteral("ชื่อแฟ้มยาวเกินไป");
    case R::FileTooLarge:
        return QStringLiteral("แฟ้มใหญ่เกินไป");
    case R::FileVirusInfected:
    case R::FileBlocked:
    case R::FileSecurityCheckFailed:
        return QStringLiteral("แฟ้มถูกปิดกั้น");
    case R::FileFailed:
    case R::FileTransientError:
    case R::FileTooShort:
    case R::FileHashMismatch:
        return QStringLiteral("เขียนแฟ้มไม่ได้");
    case R::NetworkFailed:
    case R::NetworkDisconnected:
    case serverContentLengthMismatch:
        return QStringLiteral("การเชื่อมต่อขาดก่อนได้รับข้อมูลครบ");
    case R::NetworkTimeout:
        return QStringLiteral("เครือข่ายไม่ตอบในเวลาที่กำหนด");
    case R::NetworkServerDown:
    case R::ServerUnreachable:
        return QStringLiteral("ติดต่อเครื่องบริการไม่ได้");
    case R::NetworkInvalidRequest:
        return QStringLiteral("คำขอไม่ถูกต้อง");
    case R::ServerFailed:
    case R::ServerBadContent:
        return QStringLiteral("เครื่องบริการส่งข้อมูลไม่ถูกต้อง");
    case R::ServerUnauthorized:
    case R::ServerForbidden:
        return QStringLiteral("เครื่องบริการไม่อนุญาต");
    case R::ServerCertProblem:
        return QStringLiteral("ใบรับรองของเครื่องบริการใช้ไม่ได้");
    case R::UserCanceled:
        return QStringLiteral("ยกเลิกแล้ว");
    default:
        return QStringLiteral("เกิดข้อผิดพลาด");
    }
}

QString DownloadRenameFailure()
{
    return QStringLiteral("เปลี่ยนชื่อแฟ้มที่ได้รับไม่ได้");
}

QString DownloadUnaskedFailure()
{
    return QStringLiteral("เว็บเพจขอดาวน์โหลดซ้ำเองโดยผู้ใช้ไม่ได้สั่ง");
}

QString DownloadBusyFailure()
{
    return QStringLiteral("ยังตอบคำถามดาวน์โหลดแฟ้มอื่นอยู่");
}

QString DownloadPathTakenText(const QString& path)
{
    return QStringLiteral("แฟ้ม %1 กำลังถูกดาวน์โหลดอยู่ กรุณาเลือกชื่ออื่น")
        .arg(QDir::toNativeSeparators(path));
}

QString DownloadsCancelQuestion(int count)
{
    return QStringLiteral("กำลังดาวน์โหลดแฟ้มอยู่ %1 แฟ้ม ถ้าออกจากโปรแกรม การดาวน์โหลดนี้จะถูกยกเลิก"
                          " ต้องการออกจากโปรแกรมหรือไม่?")
        .arg(count);
}

void SetDownloadChooser(TDownloadChooser theChooser)
{
    chooser() = std::move(theChooser);
}

QString DownloadFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return folder;
}

TDownload::TDownload(QWebEngineDownloadRequest* request, const QString& path,
                     std::optional<TFileIdentity> confirmed, const QString& folder)
    : QObject(request), path_(path), confirmed_(confirmed),
      folder_(std::make_unique<TDownloadFolder>(folder))
{
    id_ = request->id();
    underWay().insert(id_, this);
    if (!path_.isEmpty())
        TakeDownloadPath(path_);
    follow(request);
}

TDownload::~TDownload()
{
    if (underWay().value(id_) == this)
        underWay().remove(id_);
    if (!finished_ && !path_.isEmpty())
        ReleaseDownloadPath(path_);
}

QList<TDownload*> TDownload::Running()
{
    QList<TDownload*> running;
    for (const QPointer<TDownload>& download : std::as_const(underWay()))
        if (download && !download->finished_)
            running.append(download);
    return running;
}

void TDownload::follow(QWebEngineDownloadRequest* request)
{
    if (request_)
        disconnect(request_, nullptr, this, nullptr);
    request_ = request;
    setParent(request);
    if (folder_->Valid()) {
        request->setDownloadDirectory(folder_->Path());
        request->setDownloadFileName(TDownloadFolder::DataName());
    }
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, &TDownload::finish);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, &TDownload::finish);
}

bool TDownload::Resume(QWebEngineDownloadRequest* request)
{
    if (!request || request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return false;
    TDownload* download = underWay().value(request->id());
    if (!download || download->finished_ || download->request_ == request)
        return false;
    // The data goes on into the same folder.
    download->follow(request);
    request->accept();
    return true;
}

namespace {

QString offeredName(QWebEngineDownloadRequest* request)
{
    const QString offered = request->suggestedFileName();
    return SafeDownloadName(offered.isEmpty() ? request->downloadFileName() : offered);
}

} // namespace

std::optional<QString> TDownload::choosePath(QWidget* parent, const QString& offered,
                                             const std::function<bool()>& wanted)
{
    QString name = offered;
    QString folder = DownloadFolder();
    for (;;) {
        const QString chosen =
            chooser() ? chooser()(parent, folder, name) : askWithDialog(parent, folder, name);
        // The answer may come after the engine gave the request up.
        if (!wanted())
            return std::nullopt;
        const QFileInfo file(chosen);
        if (chosen.isEmpty() || file.fileName().isEmpty() || file.isDir())
            return std::nullopt;
        const QString path = file.absoluteFilePath();
        if (!DownloadPathTaken(path))
            return path;
        // A running download will write it: the user chooses again, with a
        // free name beside it offered.
        MessageBoxService::MessageBox(parent, DownloadPathTakenText(path),
                                      QStringLiteral("จัดเก็บแฟ้มข้อมูล"),
                                      MessageBoxService::MB_OK | MessageBoxService::MB_ICONWARNING);
        if (!wanted())
            return std::nullopt;
        folder = file.absolutePath();
        const QString free = FreeDownloadPath(path);
        if (!free.isEmpty())
            name = QFileInfo(free).fileName();
    }
}

TDownload* TDownload::Ask(QWebEngineDownloadRequest* request, QWidget* parent)
{
    if (!request || request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return nullptr;
    QPointer<QWebEngineDownloadRequest> guard(request);
    const std::optional<QString> path = choosePath(parent, offeredName(request), [&guard] {
        return guard && guard->state() == QWebEngineDownloadRequest::DownloadRequested;
    });
    if (!path)
        return nullptr;
    // A file that holds the name now is one the user agreed to replace.
    return new TDownload(request, *path, FileIdentity(*path), QFileInfo(*path).path());
}

TDownload* TDownload::Fetch(QWebEngineDownloadRequest* request)
{
    if (!request || request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return nullptr;
    auto* download = new TDownload(request, QString(), std::nullopt, DownloadFolder());
    download->offered_ = offeredName(request);
    if (!download->folder_->Valid()) {
        request->cancel();
        delete download;
        return nullptr;
    }
    request->accept();
    return download;
}

void TDownload::Begin()
{
    if (!request_)
        return;
    if (!folder_->Valid()) {
        // Nothing can be written in the chosen folder.
        finished_ = true;
        ReleaseDownloadPath(path_);
        request_->cancel();
        const int reason = folder_->Error() == ENOSPC || folder_->Error() == EDQUOT
                               ? QWebEngineDownloadRequest::FileNoSpace
                           : folder_->Error() == ENAMETOOLONG
                               ? QWebEngineDownloadRequest::FileNameTooLong
                               : QWebEngineDownloadRequest::FileAccessDenied;
        emit StatusText(DownloadFailedText(path_, DownloadFailureReason(reason)));
        emit Finished(path_, false);
        return;
    }
    request_->accept();
    emit StatusText(DownloadStartedText(path_));
}

void TDownload::Choose(QWidget* parent)
{
    if (finished_ || !path_.isEmpty())
        return;
    QPointer<TDownload> self(this);
    const std::optional<QString> path =
        choosePath(parent, offered_, [self] { return self && !self->finished_; });
    if (!self || finished_)
        return;
    if (!path) {
        Cancel();
        return;
    }
    path_ = *path;
    confirmed_ = FileIdentity(path_);
    TakeDownloadPath(path_);
    emit StatusText(DownloadStartedText(path_));
    if (complete_)
        place();
}

void TDownload::Cancel()
{
    if (finished_)
        return;
    end();
    if (request_)
        request_->cancel();
    emit StatusText(DownloadFailedText(
        shownPath(), DownloadFailureReason(QWebEngineDownloadRequest::UserCanceled)));
    emit Finished(path_, false);
}

void TDownload::end()
{
    finished_ = true;
    if (!path_.isEmpty())
        ReleaseDownloadPath(path_);
    folder_->Remove();
    // The engine finishes what it was doing with the file on a thread of its
    // own, and may make the folder again for it after the end: for a while
    // the folder goes again whenever it comes back.
    const QString parent = QFileInfo(folder_->Path()).path();
    if (!folder_->Valid() || parent.isEmpty())
        return;
    auto* watcher = new QFileSystemWatcher({parent}, this);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (QFileInfo::exists(folder_->Path()))
            folder_->Remove();
    });
    QTimer::singleShot(keptAwayFor, watcher, &QObject::deleteLater);
    // What came between the removal and the watch.
    folder_->Remove();
}

void TDownload::place()
{
    QString data = folder_->DataPath();
    // The data was fetched on another file system than the chosen folder's:
    // it is copied into a folder of its own there first, so that the last
    // step is a move on one file system.
    std::unique_ptr<TDownloadFolder> near;
    const std::optional<TFileIdentity> from = FileIdentity(folder_->Path());
    const std::optional<TFileIdentity> to = FileIdentity(QFileInfo(path_).path());
    if (from && to && from->device != to->device) {
        near = std::make_unique<TDownloadFolder>(QFileInfo(path_).path());
        if (near->Valid() && QFile::copy(data, near->DataPath()))
            data = near->DataPath();
    }
    const TPlacedDownload placed = PlaceDownload(data, path_, confirmed_);
    end();
    switch (placed.outcome) {
    case TPlacedDownload::Placed:
        emit StatusText(DownloadDoneText(path_));
        emit Finished(path_, true);
        break;
    case TPlacedDownload::PlacedElsewhere:
        emit StatusText(DownloadSavedAsText(path_, placed.path));
        emit Finished(placed.path, true);
        break;
    case TPlacedDownload::Failed:
        emit StatusText(DownloadFailedText(path_, DownloadRenameFailure()));
        emit Finished(path_, false);
        break;
    }
}

void TDownload::finish()
{
    if (!request_)
        return;
    if (finished_) {
        // The engine may have made the folder again, for the file it was
        // opening as the download ended: it goes once the engine is done.
        if (request_->isFinished())
            folder_->Remove();
        return;
    }
    const auto state = request_->state();
    if (state == QWebEngineDownloadRequest::DownloadCompleted) {
        // A fetched download waits for the user's choice.
        if (path_.isEmpty())
            complete_ = true;
        else
            place();
        return;
    }
    if (state != QWebEngineDownloadRequest::DownloadCancelled &&
        state != QWebEngineDownloadRequest::DownloadInterrupted)
        return;
    // An interrupted download that the engine no longer picks up by itself
    // would wait for a resume that nothing here offers: it is given up.
    const QString reason = state == QWebEngineDownloadRequest::DownloadCancelled
                               ? DownloadFailureReason(QWebEngineDownloadRequest::UserCanceled)
                               : DownloadFailureReason(request_->interruptReason());
    // (The engine's answer to the cancel comes back here, and finds the
    // download ended.)
    finished_ = true;
    if (state == QWebEngineDownloadRequest::DownloadInterrupted)
        request_->cancel();
    // Nothing of a failed download stays behind: its folder goes with what
    // the engine wrote in it.
    end();
    emit StatusText(DownloadFailedText(shownPath(), reason));
    emit Finished(path_, false);
}
