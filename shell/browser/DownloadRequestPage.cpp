#include "shell/browser/DownloadRequestPage.h"

#include <QWebEngineDownloadRequest>
// The private header takes its export macro from here (in the engine's own
// tree an internal header of the same name as the public one includes it).
#include <QtWebEngineCore/private/qtwebenginecoreglobal_p.h>
#include <QtWebEngineCore/private/qwebenginedownloadrequest_p.h>

namespace {

// Reaches the request's private part, which the class keeps for itself and
// the classes derived from it.
struct TRequestAccess : QWebEngineDownloadRequest
{
    static QWebEngineDownloadRequestPrivate* Of(QWebEngineDownloadRequest* request)
    {
        return (request->*(&TRequestAccess::d_ptr)).data();
    }
};

} // namespace

QWebEnginePage* DownloadRequestPage(QWebEngineDownloadRequest* request)
{
    if (!request)
        return nullptr;
    const QWebEngineDownloadRequestPrivate* d = TRequestAccess::Of(request);
    // The engine names the page through its client, which it leaves null
    // when the page that started the download has no web contents left.
    if (!d || !d->adapterClient)
        return nullptr;
    return request->page();
}
