#pragma once

#include "shell/browser/DownloadFiles.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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

// The status texts of a download saved as `path`.
QString DownloadStartedText(const QString& path);
QString DownloadDoneText(const QString& path);
// A download chosen as `path` that took `actual` instead, since a file the
// user had not agreed to replace came to hold `path` meanwhile.
QString DownloadSavedAsText(const QString& path, const QString& actual);
QString DownloadFailedText(const QString& path, const QString& reason);
// Why a download stopped, for a QWebEngineDownloadRequest interrupt reason.
QString DownloadFailureReason(int interruptReason);
// The failure reason of a download that was complete but could not take its
// name.
QString DownloadRenameFailure();
// The failure reason of a file the page offered on its own once more,
// without the user's input since its last one.
QString DownloadUnaskedFailure();
// The failure reason of a file offered while the user was being asked about
// another whose window had gone.
QString DownloadBusyFailure();
// Told to the user who chose `path`, which a running download will write.
QString DownloadPathTakenText(const QString& path);
// The question of the program's end while `count` downloads run.
QString DownloadsCancelQuestion(int count);

// Asks where to save a download: given the window to ask over, the folder
// to start in and the offered (safe) name, the path chosen, empty when the
// user declines. By default a save dialog, which itself asks before an
// existing file is replaced (a path returned that names a file is one the
// user agreed to replace); tests put an answer of their own in its place
// (an empty function puts the dialog back). A path that a running download
// will write is not taken: the user is told so (MessageBoxService) and
// asked again, with a free name beside it offered.
using TDownloadChooser =
    std::function<QString(QWidget* parent, const QString& folder, const QString& name)>;
void SetDownloadChooser(TDownloadChooser chooser);
// The folder a save dialog for downloads opens in: the user's download
// folder, made when missing.
QString DownloadFolder();

// One download from the user's choice to its file. The engine writes the
// data into a folder of the download's own inside the chosen folder
// (TDownloadFolder), under names that nothing held; the chosen path is
// taken for as long as the download runs. When the engine reports the data
// complete, it gets the chosen name without replacing any file but the one
// the user agreed to replace (PlaceDownload); whatever the end, the
// download's folder then goes with everything the engine left in it. Lives
// as long as the engine's request it follows.
class TDownload : public QObject
{
    Q_OBJECT
public:
    // Asks the user where to save what `request` offers, over `parent`.
    // The download is left to the engine's default (cancelled) when the
    // user declines; else the returned object goes with it, and Begin
    // starts it. The engine waits while the user is asked.
    static TDownload* Ask(QWebEngineDownloadRequest* request, QWidget* parent);
    // Takes what `request` offers at once, into a folder of its own in the
    // user's download folder, and leaves the question of where it goes to
    // Choose: for an offer that no window waits for, so that the engine
    // (its pages, its other offers) goes on while the user is asked. Null
    // when the request cannot be taken (StatusText of nobody: the request
    // is cancelled).
    static TDownload* Fetch(QWebEngineDownloadRequest* request);
    // When `request` is the engine picking up a download under way after
    // its connection broke, lets it go on into the same file, without
    // asking again, and returns true.
    static bool Resume(QWebEngineDownloadRequest* request);
    ~TDownload() override;

    // The downloads that have not ended yet.
    static QList<TDownload*> Running();

    // Accepts the request; StatusText tells that it started.
    void Begin();
    // For a fetched download: asks the user, over `parent`, where it goes.
    // A user who declines cancels it.
    void Choose(QWidget* parent);
    // Gives the download up (the program ends): the engine's request is
    // cancelled and the files made for it go now.
    void Cancel();

    QString Path() const { return path_; }

signals:
    void StatusText(const QString& text);
    void Finished(const QString& path, bool ok);

private:
    TDownload(QWebEngineDownloadRequest* request, const QString& path,
              std::optional<TFileIdentity> confirmed, const QString& folder);
    // Asks for a path, over `parent`, for a file offered as `offered`,
    // until the user chooses one that no running download has taken;
    // nothing when the user declines or `wanted` no longer holds.
    static std::optional<QString> choosePath(QWidget* parent, const QString& offered,
                                             const std::function<bool()>& wanted);
    // Takes `request` as the one the download goes on in.
    void follow(QWebEngineDownloadRequest* request);
    void finish();
    // Gives the complete data its name.
    void place();
    // The download has ended: its path is free again and its folder goes.
    void end();
    // The path the texts name: the chosen one, or the offered name while
    // none is chosen.
    QString shownPath() const { return path_.isEmpty() ? offered_ : path_; }

    QPointer<QWebEngineDownloadRequest> request_;
    quint32 id_ = 0;
    QString path_;
    QString offered_;
    // The file that held the path when the user chose it, replaced only
    // when it still holds it.
    std::optional<TFileIdentity> confirmed_;
    std::unique_ptr<TDownloadFolder> folder_;
    bool finished_ = false;
    // The engine has all the data of a fetched download whose path is not
    // chosen yet.
    bool complete_ = false;
};
