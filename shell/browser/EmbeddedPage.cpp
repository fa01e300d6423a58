#include "shell/browser/EmbeddedPage.h"

#include "shell/browser/WebBrowser.h"

#include <QWebEngineUrlRequestInterceptor>

// Refuses the page's requests over the network while the process is
// offline, and adds the no-cache headers when the control's download
// options ask for them.
class TPageRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    bool noCache = false;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (TWebBrowser::OfflineRefuses(info.requestUrl())) {
            info.block(true);
            return;
        }
        if (noCache) {
            info.setHttpHeader("Pragma", "no-cache");
            info.setHttpHeader("Cache-Control", "no-cache");
        }
    }
};

namespace {

TNavigationKind kindOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeTyped:
        return TNavigationKind::Typed;
    case QWebEnginePage::NavigationTypeLinkClicked:
        return TNavigationKind::LinkClicked;
    default:
        return TNavigationKind::Other;
    }
}

} // namespace

TEmbeddedPage::TEmbeddedPage(QWebEngineProfile* profile, TWebBrowser* owner)
    : QWebEnginePage(profile, owner), owner_(owner),
      // A child of the page: it goes after the page has.
      interceptor_(new TPageRequestInterceptor(this))
{
    clock_.start();
    setUrlRequestInterceptor(interceptor_);
}

TWebBrowser* TEmbeddedPage::Owner() const
{
    return owner_;
}

void TEmbeddedPage::SetNoCache(bool noCache)
{
    interceptor_->noCache = noCache;
}

void TEmbeddedPage::Retire()
{
    policy_.Retire();
    owner_ = nullptr;
}

bool TEmbeddedPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!owner_ || !policy_.MayNavigate())
        return false;
    const TNavigationOrigin origin = policy_.Navigation(url, kindOf(type), isMainFrame, Now());
    // The program's own load passed BeforeNavigate2 already.
    if (origin == TNavigationOrigin::Program)
        return true;
    bool cancel = false;
    emit owner_->BeforeNavigate2(url.toString(), isMainFrame, &cancel, origin);
    return !cancel;
}

QWebEnginePage* TEmbeddedPage::createWindow(WebWindowType)
{
    if (!owner_ || !policy_.MayOpenWindow())
        return nullptr;
    TWebBrowser* created = nullptr;
    bool cancel = false;
    emit owner_->NewWindow2(&created, &cancel);
    TEmbeddedPage* opened =
        cancel || !created
            ? nullptr
            : created->findChild<TEmbeddedPage*>(QString(), Qt::FindDirectChildrenOnly);
    // The engine asks for a window only on the user's input: what the new
    // page offers is the user's download.
    if (opened)
        opened->policy_.OpenedOnUserInput();
    return opened;
}

template <typename F> auto TEmbeddedPage::underCommand(F&& dialog) -> decltype(dialog())
{
    // At the program's end, and for a page whose control has gone, nobody
    // is there to answer.
    if (!owner_ || !policy_.MayAsk())
        return decltype(dialog())(); // no files, false, or nothing
    const TWebBrowser::TModalCommand command(owner_);
    return dialog();
}

QStringList TEmbeddedPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                       const QStringList& acceptedMimeTypes)
{
    return underCommand(
        [&] { return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes); });
}

void TEmbeddedPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    underCommand([&] {
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
        return 0;
    });
}

bool TEmbeddedPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    return underCommand([&] { return QWebEnginePage::javaScriptConfirm(securityOrigin, msg); });
}

bool TEmbeddedPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                     const QString& defaultValue, QString* result)
{
    return underCommand([&] {
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    });
}
