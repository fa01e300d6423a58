#include "shell/browser/Downloads.h"

#include "toolkit/GuardedDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QWebEngineDownloadRequest>

#include <cstdio>

namespace {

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

QString PartialDownloadPath(const QString& path)
{
    return path + QStringLiteral(".part");
}

QString DownloadStartedText(const QString& path)
{
    return QStringLiteral("เริ่มดาวน์โหลดแฟ้ม %1").arg(QDir::toNativeSeparators(path));
}

QString DownloadDoneText(const QString& path)
{
    return QStringLiteral("ดาวน์โหลดแฟ้ม %1 เสร็จแล้ว").arg(QDir::toNativeSeparators(path));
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

TDownload::TDownload(QWebEngineDownloadRequest* request, const QString& path)
    : QObject(request), path_(path)
{
    id_ = request->id();
    underWay().insert(id_, this);
    follow(request);
}

TDownload::~TDownload()
{
    if (underWay().value(id_) == this)
        underWay().remove(id_);
}

void TDownload::follow(QWebEngineDownloadRequest* request)
{
    if (request_)
        disconnect(request_, nullptr, this, nullptr);
    request_ = request;
    setParent(request);
    const QFileInfo partial(PartialDownloadPath(path_));
    request->setDownloadDirectory(partial.absolutePath());
    request->setDownloadFileName(partial.fileName());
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
    // The data goes on into the same partial file.
    download->follow(request);
    request->accept();
    return true;
}

TDownload* TDownload::Ask(QWebEngineDownloadRequest* request, QWidget* parent)
{
    if (!request || request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return nullptr;
    QPointer<QWebEngineDownloadRequest> guard(request);
    QString offered = request->suggestedFileName();
    if (offered.isEmpty())
        offered = request->downloadFileName();
    const QString name = SafeDownloadName(offered);
    const QString folder = DownloadFolder();
    const QString chosen =
        chooser() ? chooser()(parent, folder, name) : askWithDialog(parent, folder, name);
    // The answer may come after the engine gave the request up.
    if (!guard || guard->state() != QWebEngineDownloadRequest::DownloadRequested)
        return nullptr;
    const QFileInfo file(chosen);
    if (chosen.isEmpty() || file.fileName().isEmpty() || file.isDir())
        return nullptr;
    return new TDownload(request, file.absoluteFilePath());
}

void TDownload::Begin()
{
    if (!request_)
        return;
    request_->accept();
    emit StatusText(DownloadStartedText(path_));
}

void TDownload::finish()
{
    if (!request_ || finished_)
        return;
    const auto state = request_->state();
    const QString partial = PartialDownloadPath(path_);
    if (state == QWebEngineDownloadRequest::DownloadCompleted) {
        finished_ = true;
        // A file already under the name is replaced in one step: the user
        // agreed to that when choosing the name.
        if (std::rename(QFile::encodeName(partial).constData(),
                        QFile::encodeName(path_).constData()) == 0) {
            emit StatusText(DownloadDoneText(path_));
            emit Finished(path_, true);
        } else {
            emit StatusText(DownloadFailedText(path_, DownloadRenameFailure()));
            emit Finished(path_, false);
        }
        return;
    }
    if (state != QWebEngineDownloadRequest::DownloadCancelled &&
        state != QWebEngineDownloadRequest::DownloadInterrupted)
        return;
    finished_ = true;
    // An interrupted download that the engine no longer picks up by itself
    // would wait for a resume that nothing here offers: it is given up, and
    // the engine removes what it had written.
    const QString reason = state == QWebEngineDownloadRequest::DownloadCancelled
                               ? DownloadFailureReason(QWebEngineDownloadRequest::UserCanceled)
                               : DownloadFailureReason(request_->interruptReason());
    if (state == QWebEngineDownloadRequest::DownloadInterrupted)
        request_->cancel();
    // Nothing of a failed download stays behind.
    QFile::remove(partial);
    emit StatusText(DownloadFailedText(path_, reason));
    emit Finished(path_, false);
}
