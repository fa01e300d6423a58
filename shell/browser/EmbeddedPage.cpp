#include "shell/browser/EmbeddedPage.h"

#include "shell/browser/WebBrowser.h"
#include "toolkit/GuardedDialog.h"

#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QWebEngineHistory>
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
    // Queued: the print dialog runs a loop of its own, never inside the
    // engine's call.
    connect(this, &QWebEnginePage::printRequested, this, &TEmbeddedPage::pagePrints,
            Qt::QueuedConnection);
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

void TEmbeddedPage::UserNavigationGoesAhead()
{
    policy_.UserNavigationGoesAhead(DocumentKey());
}

void TEmbeddedPage::LoadingStopped()
{
    policy_.UserNavigationGivenUp();
}

QString TEmbeddedPage::DocumentKey() const
{
    // The engine stamps an entry of the history with the time of each load
    // it commits there, a reload's too, always later than the one before:
    // the latest stamp changes with each document the page shows. (The
    // current entry of the history is already the one a navigation goes
    // to while it is on its way, and the address, a reload's, may stay.)
    qint64 latest = 0;
    const QList<QWebEngineHistoryItem> entries = history()->items();
    for (const QWebEngineHistoryItem& entry : entries)
        latest = qMax(latest, entry.lastVisited().toMSecsSinceEpoch());
    return QString::number(latest) + u' ' + url().toString();
}

bool TEmbeddedPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!owner_ || !policy_.MayNavigate())
        return false;
    const TNavigationOrigin origin = policy_.Navigation(url, kindOf(type), isMainFrame, Now());
    // The program's own load passed BeforeNavigate2 already.
    if (origin == TNavigationOrigin::Program)
        return true;
    QPointer<TEmbeddedPage> self(this);
    bool cancel = false;
    emit owner_->BeforeNavigate2(url.toString(), isMainFrame, &cancel, origin);
    if (self && !cancel && origin == TNavigationOrigin::User)
        UserNavigationGoesAhead();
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

QString TEmbeddedPage::windowCaption() const
{
    for (const QWidget* w = owner_; w; w = w->parentWidget())
        if (!w->windowTitle().isEmpty())
            return w->windowTitle();
    return QGuiApplication::applicationDisplayName();
}

bool TEmbeddedPage::askUser(TDialogPermit permit, TPageDialog::TKind kind, const QString& message,
                            const QString& value, QString* answer)
{
    // At the program's end, for a page whose control has gone, and for a
    // page whose dialogs the user stopped, the dialog is answered at once
    // as if cancelled: an alert returns, a confirm says no, a prompt is
    // cancelled.
    if (!owner_ || permit == TDialogPermit::Refuse)
        return false;
    const TWebBrowser::TModalCommand command(owner_);
    TGuardedDialog<TPageDialog> dialog(kind, windowCaption(), message, value,
                                       permit == TDialogPermit::ShowWithStop, owner_);
    dialogs_.append(dialog.get());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    dialogs_.removeAll(dialog.get());
    dialogs_.removeAll(nullptr);
    if (!dialog)
        return false; // gone with the control
    if (dialog->StopChosen()) {
        policy_.StopDialogs();
        // The page's other dialogs still open (a frame's, or one that came
        // while this one was up) go too, cancelled.
        for (const QPointer<TPageDialog>& other : std::as_const(dialogs_))
            if (other)
                other->reject();
    }
    if (accepted && answer)
        *answer = dialog->Value();
    return accepted;
}

void TEmbeddedPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    askUser(policy_.Dialog(DocumentKey()), TPageDialog::TKind::Alert, msg, QString(), nullptr);
}

bool TEmbeddedPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    if (!TPageDialog::IsLeavePageQuestion(msg))
        return askUser(policy_.Dialog(DocumentKey()), TPageDialog::TKind::Confirm, msg, QString(),
                       nullptr);
    // Whether to leave the page: a page whose dialogs are not shown is
    // left, so that it cannot keep the user on it.
    const TDialogPermit permit = policy_.Dialog(DocumentKey());
    if (!owner_ || permit == TDialogPermit::Refuse)
        return true;
    if (askUser(permit, TPageDialog::TKind::LeavePage, msg, QString(), nullptr))
        return true;
    // The user stays: a navigation of the user's is given up.
    policy_.UserNavigationGivenUp();
    return false;
}

bool TEmbeddedPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue,
                                     QString* result)
{
    return askUser(policy_.Dialog(DocumentKey()), TPageDialog::TKind::Prompt, msg, defaultValue,
                   result);
}

void TEmbeddedPage::pagePrints()
{
    // One at a time: a window.print() that comes while the page's print
    // dialog or question is up is dropped, and counts for nothing.
    if (!owner_ || printing_)
        return;
    const QScopedValueRollback<bool> busy(printing_, true);
    QPointer<TWebBrowser> owner = owner_;
    // The first opens the print dialog; from the second on the user is
    // asked first, and may stop the page's dialogs.
    const TDialogPermit permit = policy_.Print(DocumentKey());
    const bool print = permit == TDialogPermit::Show ||
                       (permit == TDialogPermit::ShowWithStop &&
                        askUser(permit, TPageDialog::TKind::PrintAgain,
                                TPageDialog::PrintAgainText(), QString(), nullptr));
    if (print && owner)
        owner->Print();
}
