#pragma once

#include "shell/browser/PageDialog.h"
#include "shell/navigation/PagePolicy.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWebEnginePage>

class TPageRequestInterceptor;
class TWebBrowser;

// The page of one browser control: the one place where the engine's
// navigation, window and dialog requests are decided, each by asking the
// page's policy (TPagePolicy). Navigations that the policy does not give
// to the program go to the control's BeforeNavigate2, with who started
// them; a window goes to the control's NewWindow2, and the page of the
// control made for it (a child of that control) takes the window. The
// dialogs for the page (the engine's file chooser; the program's own alert,
// confirm and prompt boxes and leave-page question, TPageDialog) run an
// event loop of their own over the control: each runs as a modal command
// of the control, so that the window waits for it before it closes. The
// policy says whether a dialog is shown and whether it offers to stop the
// page's dialogs. The page's window.print() opens the control's print
// dialog, or from the second one on asks the user first.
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

    // A navigation the user started goes ahead in the page: the dialogs of
    // the document it replaces stay as they are, the next document's may
    // come again.
    void UserNavigationGoesAhead();
    // The page's loading is stopped: a navigation of the user's on its way
    // is given up.
    void LoadingStopped();
    // The key of the document the page shows: another once a navigation
    // has replaced it (a reload too).
    QString DocumentKey() const;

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
    // Shows one of the page's dialogs as the policy's `permit` says;
    // whether the user accepted it, with a prompt's answer.
    bool askUser(TDialogPermit permit, TPageDialog::TKind kind, const QString& message,
                 const QString& value, QString* answer);
    // The page's window.print().
    void pagePrints();
    // The browser window's caption, which the page's dialogs take.
    QString windowCaption() const;

    QPointer<TWebBrowser> owner_;
    TPagePolicy policy_;
    QElapsedTimer clock_;
    TPageRequestInterceptor* interceptor_;
    // The page's dialogs that are open: the user's stop closes them all.
    QList<QPointer<TPageDialog>> dialogs_;
    // A window.print() of the page is being handled: others are dropped.
    bool printing_ = false;
};
