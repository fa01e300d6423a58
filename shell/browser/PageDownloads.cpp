#include "shell/browser/PageDownloads.h"

#include "shell/browser/Downloads.h"
#include "shell/browser/EmbeddedPage.h"
#include "shell/browser/WebBrowser.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

TPageDownloads::~TPageDownloads()
{
    while (!kept_.isEmpty())
        freeKeptPage(kept_.constFirst().serial);
}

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

void TPageDownloads::KeepPage(TEmbeddedPage* page)
{
    if (page->url().isEmpty()) {
        // It never loaded anything, and so started no download.
        delete page;
        return;
    }
    const int serial = ++serials_;
    page->setParent(nullptr);
    page->triggerAction(QWebEnginePage::Stop);
    page->setAudioMuted(true);
    page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    kept_.append({serial, page});
    QTimer::singleShot(KeptPageLife, this, [this, serial] { freeKeptPage(serial); });
}

void TPageDownloads::freeKeptPage(int serial)
{
    for (qsizetype i = 0; i < kept_.size(); ++i) {
        if (kept_[i].serial == serial) {
            delete kept_.takeAt(i).page;
            return;
        }
    }
}

void TPageDownloads::requested(QWebEngineDownloadRequest* request)
{
    // A download that the engine picks up again goes on where it was,
    // whichever page started it.
    if (TDownload::Resume(request))
        return;
    auto* page = qobject_cast<TEmbeddedPage*>(request->page());
    if (!page || !pages_.contains(page))
        return; // not one of the pages taken
    TWebBrowser* control = page->Owner();
    if (!control)
        return; // its control has gone: the engine drops the request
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
    if (!page->Policy().MayOfferFile()) {
        const QString name = SafeDownloadName(request->downloadFileName());
        request->cancel();
        emit control->StatusTextChange(DownloadFailedText(name, DownloadUnaskedFailure()));
        return;
    }
    QPointer<TWebBrowser> self(control);
    TDownload* download = [&] {
        const TWebBrowser::TModalCommand command(control);
        return TDownload::Ask(request, control);
    }();
    if (!download)
        return;
    if (self)
        connect(download, &TDownload::StatusText, self.data(), &TWebBrowser::StatusTextChange);
    download->Begin();
}
