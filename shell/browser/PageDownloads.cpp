#include "shell/browser/PageDownloads.h"

#include "shell/browser/DownloadRequestPage.h"
#include "shell/browser/Downloads.h"
#include "shell/browser/EmbeddedPage.h"
#include "shell/browser/WebBrowser.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

void TPageDownloads::Watch(QWebEngineProfile* profile)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &TPageDownloads::requested,
            Qt::UniqueConnection);
}

void TPageDownloads::AddPage(TEmbeddedPage* page)
{
    pages_.removeAll(nullptr);
    pages_.append(page);
}

QList<TEmbeddedPage*> TPageDownloads::Pages() const
{
    QList<TEmbeddedPage*> pages;
    for (const QPointer<TEmbeddedPage>& page : pages_)
        if (page)
            pages.append(page);
    return pages;
}

int TPageDownloads::RunningCount() const
{
    return int(TDownload::Running().size());
}

void TPageDownloads::CancelAll()
{
    ending_ = true;
    for (TDownload* download : TDownload::Running())
        download->Cancel();
}

void TPageDownloads::requested(QWebEngineDownloadRequest* request)
{
    // A download that the engine picks up again goes on where it was,
    // whichever page started it.
    if (TDownload::Resume(request))
        return;
    QWebEnginePage* offering = DownloadRequestPage(request);
    if (!offering) {
        lateOffer(request);
        return;
    }
    auto* page = qobject_cast<TEmbeddedPage*>(offering);
    if (!page || !pages_.contains(page))
        return; // not one of the pages taken
    TWebBrowser* control = page->Owner();
    if (!control)
        return; // its control is going: the engine drops the request
    if (request->isSavePageDownload()) {
        // The page saved as a file: its end goes to the page.
        const QString path =
            QDir(request->downloadDirectory()).filePath(request->downloadFileName());
        connect(request, &QWebEngineDownloadRequest::isFinishedChanged, page,
                [page, request, path] {
                    if (request->isFinished())
                        emit page->SaveFinished(
                            path, request->state() == QWebEngineDownloadRequest::DownloadCompleted);
                });
        if (request->state() == QWebEngineDownloadRequest::DownloadRequested)
            request->accept();
        return;
    }
    // A file the page offers: the user says where it goes. A page offers
    // one file on its own; one more needs the user's input first, so that
    // a page cannot bury the user in save dialogs; at the program's end it
    // offers none.
    if (ending_ || !page->Policy().MayOfferFile()) {
        const QString name = SafeDownloadName(request->downloadFileName());
        request->cancel();
        emit control->StatusTextChange(DownloadFailedText(name, DownloadUnaskedFailure()));
        return;
    }
    QPointer<TWebBrowser> self(control);
    QPointer<TPageDownloads> downloads(this);
    TDownload* download = [&] {
        const TWebBrowser::TModalCommand command(control);
        return TDownload::Ask(request, control);
    }();
    if (!download)
        return;
    // What the download says goes to its window's status line while the
    // window is there, and to the main window's afterwards.
    connect(download, &TDownload::StatusText, download, [self, downloads](const QString& text) {
        if (self)
            emit self->StatusTextChange(text);
        else if (downloads)
            emit downloads->StatusText(text);
    });
    download->Begin();
}

void TPageDownloads::lateOffer(QWebEngineDownloadRequest* request)
{
    // The page that asked for it has gone. A page saved as a file by the
    // program ends with nobody to tell.
    if (request->isSavePageDownload() || (takesLateOffers_ && !takesLateOffers_()))
        return;
    if (request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    QString offered = request->suggestedFileName();
    if (offered.isEmpty())
        offered = request->downloadFileName();
    const QString name = SafeDownloadName(offered);
    if (ending_) {
        request->cancel();
        return;
    }
    if (askingLate_) {
        request->cancel();
        emit StatusText(DownloadFailedText(name, DownloadBusyFailure()));
        return;
    }
    // Taken at once, so that the engine goes on; the user is asked as soon
    // as the engine's handler has returned, and offers that come meanwhile
    // are refused.
    TDownload* download = TDownload::Fetch(request);
    if (!download)
        return;
    connect(download, &TDownload::StatusText, this, &TPageDownloads::StatusText);
    askingLate_ = true;
    QTimer::singleShot(0, this, [this, download = QPointer<TDownload>(download)] {
        QPointer<TPageDownloads> self(this);
        if (download)
            download->Choose(mainWindow_);
        if (self)
            askingLate_ = false;
    });
}
