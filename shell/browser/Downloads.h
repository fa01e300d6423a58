#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWebEngineDownloadRequest;
class QWidget;

// A name that a server or a page offers for a file, made safe to use as the
// name of one file inside the folder it is saved in: only its last part
// counts ("../x", "/etc/x" and "a\b" name "x", "x" and "b"); characters
// that are control or formatting characters (NUL, line breaks, direction
// overrides, unpaired surrogates) become "_"; leading dots and surrounding
// blanks go, so that the file is neither hidden nor "." or ".."; a name
// longer than DownloadNameLimit bytes of UTF-8 is cut at a character
// boundary, keeping its extension; what is left empty becomes "download".
QString SafeDownloadName(const QString& offered);
// Bytes of UTF-8 a safe name holds at most: the file system's 255 less
// what the partial and the engine's own intermediate names add.
inline constexpr int DownloadNameLimit = 200;

// The file a download's data goes into until it is complete; it is then
// renamed to `path`, so that a download that fails never leaves a file
// under that name.
QString PartialDownloadPath(const QString& path);

// The status texts of a download saved as `path`.
QString DownloadStartedText(const QString& path);
QString DownloadDoneText(const QString& path);
QString DownloadFailedText(const QString& path, const QString& reason);
// Why a download stopped, for a QWebEngineDownloadRequest interrupt reason.
QString DownloadFailureReason(int interruptReason);
// The failure reason of a download that was complete but could not take its
// name.
QString DownloadRenameFailure();
// The failure reason of a file the page offered on its own once more,
// without the user's input since its last one.
QString DownloadUnaskedFailure();

// Asks where to save a download: given the window to ask over, the folder
// to start in and the offered (safe) name, the path chosen, empty when the
// user declines. By default a save dialog, which itself asks before an
// existing file is replaced; tests put an answer of their own in its place
// (an empty function puts the dialog back).
using TDownloadChooser =
    std::function<QString(QWidget* parent, const QString& folder, const QString& name)>;
void SetDownloadChooser(TDownloadChooser chooser);
// The folder a save dialog for downloads opens in: the user's download
// folder, made when missing.
QString DownloadFolder();

// One download from the user's choice to its file: the engine writes the
// data to the partial file beside the chosen one; when the engine reports
// it complete it is renamed to the chosen name, and when it fails the
// partial file is removed. Lives as long as the engine's request it
// follows.
class TDownload : public QObject
{
    Q_OBJECT
public:
    // Asks the user where to save what `request` offers, over `parent`.
    // The download is left to the engine's default (cancelled) when the
    // user declines; else the returned object goes with it, and Begin
    // starts it.
    static TDownload* Ask(QWebEngineDownloadRequest* request, QWidget* parent);
    // When `request` is the engine picking up a download under way after
    // its connection broke, lets it go on into the same file, without
    // asking again, and returns true.
    static bool Resume(QWebEngineDownloadRequest* request);
    ~TDownload() override;

    // Accepts the request; StatusText tells that it started.
    void Begin();

    QString Path() const { return path_; }

signals:
    void StatusText(const QString& text);
    void Finished(const QString& path, bool ok);

private:
    TDownload(QWebEngineDownloadRequest* request, const QString& path);
    // Takes `request` as the one the download goes on in.
    void follow(QWebEngineDownloadRequest* request);
    void finish();

    QPointer<QWebEngineDownloadRequest> request_;
    quint32 id_ = 0;
    QString path_;
    bool finished_ = false;
};
