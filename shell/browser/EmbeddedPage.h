#pragma once

#include "shell/navigation/PagePolicy.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWebEnginePage>

class TPageRequestInterceptor;
class TWebBrowser;

// The page of one browser control: the one place where the engine's
// navigation, window and dialog requests are decided, each by asking the
// page's policy (TPagePolicy). Navigations that the policy does not give
// to the program go to the control's BeforeNavigate2, with who started
// them; a window goes to the control's NewWindow2, and the page of the
// control made for it (a child of that control) takes the window. The engine's own dialogs
// for the page (the file chooser, the alert, confirm and prompt boxes, the
// leave-page question) run an event loop of their own with the view as
// their parent: each runs as a modal command of the control, so that the
// window waits for it before it closes.
class TEmbeddedPage : public QWebEnginePage
{
    Q_OBJECT
public:
    // A page of `profile`, the page of `owner` and its child.
    TEmbeddedPage(QWebEngineProfile* profile, TWebBrowser* owner);

    // The control the page belongs to; null once it has gone.
    TWebBrowser* Owner() const;
    TPagePolicy& Policy() { return policy_; }
    // The clock the policy's times go by, in milliseconds.
    qint64 Now() const { return clock_.elapsed(); }

    // Adds the no-cache headers to every request of the page.
    void SetNoCache(bool noCache);
    // The control has gone: the page does nothing more for anybody.
    void Retire();

signals:
    // The page saved by QWebEnginePage::save has been written, or not.
    void SaveFinished(const QString& fileName, bool ok);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

private:
    // Runs one of the engine's dialogs as a modal command of the control,
    // or answers it at once as if cancelled when nobody is there to answer.
    template <typename F> auto underCommand(F&& dialog) -> decltype(dialog());

    QPointer<TWebBrowser> owner_;
    TPagePolicy policy_;
    QElapsedTimer clock_;
    TPageRequestInterceptor* interceptor_;
};
