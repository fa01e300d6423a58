/*
 * Runs one browser control on a QWebEngineView and its TEmbeddedPage, turning the page's load,
 * title, link and close signals into the control's own events. The constructor builds a stacked
 * area that shows either the view or a notice of why the page stopped. pageStopped sets the
 * stopped state, and a new load clears it. While the page is stopped, each page command (print,
 * save, find, zoom, view source) is refused through RefusesPageCommand. Navigation methods first
 * tell the page's policy who is navigating and only then load.
 */
#include "shell/browser/EmbeddedWB.h"

#include "shell/browser/EmbeddedPage.h"
#include "shell/browser/FindDialog.h"
#include "shell/browser/Printing.h"
#include "shell/browser/StoppedPage.h"
#include "shell/browser/UserInputGate.h"
#include "shell/data/BrowserLists.h"
#include "toolkit/GuardedDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

namespace {

// Zoom levels 0 to 4 index this table, so level 2 is the normal size.
constexpr double zoomFactors[] = {0.6, 0.8, 1.0, 1.2, 1.5};

} // namespace

// The level is passed to ClampZoom with the table's first and last index as bounds before it
// indexes the table.
double ZoomFactorForLevel(int level)
{
    return zoomFactors[ClampZoom(level, 0, int(std::size(zoomFactors)) - 1)];
}

int ZoomLevelForFactor(double factor)
{
    int best = 0;
    for (int i = 1; i < int(std::size(zoomFactors)); ++i)
        if (qAbs(zoomFactors[i] - factor) < qAbs(zoomFactors[best] - factor))
            best = i;
    return best;
}

// A null profile means the current one.
TEmbeddedWB::TEmbeddedWB(QWidget* parent, TBrowserProfile* profile)
    : TWebBrowser(parent), profile_(profile ? profile : &TBrowserProfile::Current())
{
    profile_->ReadDDENames();
    view_ = new QWebEngineView(this);
    page_ = new TEmbeddedPage(profile_->Profile(), this);
    profile_->AddPage(page_);
    connect(page_, &TEmbeddedPage::SaveFinished, this, &TEmbeddedWB::SaveFinished);
    view_->setPage(page_);
    // Keys reach the gate first; the lambda returns whether a TranslateAccelerator handler set
    // `handled`.
    gate_ = new TUserInputGate(
        *view_, *page_,
        [this](const QKeyEvent& key) {
            bool handled = false;
            emit TranslateAccelerator(key.key(), key.modifiers(), &handled);
            return handled;
        },
        this);
    printer_ = std::make_unique<TPagePrinter>(*this, *page_, profile_->Prints());
    connect(printer_.get(), &TPagePrinter::PrintFinished, this, &TEmbeddedWB::PrintFinished);
    // The page's area shows the page, or why it has stopped.
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(view_);
    stoppedNotice_ = new TStoppedPageNotice(this);
    stack_->addWidget(stoppedNotice_);
    stack_->setCurrentWidget(view_);

    // A renderer that has ended, for any status, shows its reason in place of the view.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                pageStopped(PageStoppedReason(status, exitCode));
            });
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        // A load brings the page a renderer again.
        if (std::exchange(stopped_, false))
            stack_->setCurrentWidget(view_);
        // These mark the load under way; pageStopped and loadFinished read loading_ to end it just
        // once.
        loading_ = true;
        readyState_ = READYSTATE_LOADING;
        emit DownloadBegin();
        // The requested address is named, since the page's url may still be the previous
        // document's.
        const QUrl url = page_->requestedUrl();
        emit StatusTextChange(QStringLiteral("Opening page ") + url.toString() +
                              QStringLiteral("..."));
    });
    connect(page_, &QWebEnginePage::loadProgress, this,
            [this](int progress) { emit ProgressChange(progress, 100); });
    // An empty url is skipped, so no completion is announced for it.
    connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (url.isEmpty())
            return;
        updateCommandStates();
        emit NavigateComplete2(url.toString(), true);
    });
    connect(page_, &QWebEnginePage::titleChanged, this,
            [this](const QString& title) { emit TitleChange(title); });
    // The link under the pointer, or the one with the keyboard focus.
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { emit StatusTextChange(url); });
    // Handlers of the signals below may free the control, so each later step checks the guard.
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        QPointer<TEmbeddedWB> self(this);
        // The ready state and command states are updated even for a load the stop has already
        // ended.
        readyState_ = READYSTATE_COMPLETE;
        updateCommandStates();
        // A load that the page's stop has ended already.
        if (stopped_)
            return;
        loading_ = false;
        emit DownloadComplete();
        if (self && ok)
            emit DocumentComplete(page_->url().toString(), true);
        if (self)
            emit StatusTextChange(QStringLiteral("Done"));
    });
    connect(page_, &QWebEnginePage::windowCloseRequested, this, [this] {
        bool canClose = true;
        emit CloseQuery(&canClose);
    });
    // A page opens a window only on the user's input: a link with a target
    // that the user clicks, or its script while it handles the user's
    // click. Without input the engine refuses the window itself and never
    // asks createWindow.
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Run last, once the page and its interceptor exist.
    ApplyDownloadOptions();
}

TEmbeddedWB::~TEmbeddedWB()
{
    // What the control would announce while it goes (a command that ends
    // with the view, a page that stops loading) reaches no one: the window
    // that holds the control is being freed.
    blockSignals(true);
    // Undoes the AddUserAgent that SetUserAgent made in the profile.
    if (profile_)
        profile_->RemoveUserAgent(UserAgent());
    if (findDialog_)
        delete findDialog_;
    // The view goes, then its page. A download the page started may still
    // be offered after it: the offer then has no page (TPageDownloads).
    delete gate_;
    delete view_;
    page_->Retire();
    delete page_;
}

// std::exchange emits DownloadComplete only for a load that was still running, so a second stop
// does not repeat it.
void TEmbeddedWB::pageStopped(const QString& reason)
{
    // Whatever the page was doing has ended with it: a load in progress
    // ends here, and the page's area and the status line say why.
    stopped_ = true;
    stoppedNotice_->ShowReason(reason);
    stack_->setCurrentWidget(stoppedNotice_);
    QPointer<TEmbeddedWB> self(this);
    if (std::exchange(loading_, false)) {
        readyState_ = READYSTATE_COMPLETE;
        emit DownloadComplete();
    }
    // The status line is set only if the control survived the handlers and the page is still
    // stopped.
    if (self && stopped_)
        emit StatusTextChange(PageStoppedStatus(reason));
}

// Each refused command explains itself on the status line. Callers test this before acting on the
// page.
bool TEmbeddedWB::RefusesPageCommand()
{
    if (!stopped_)
        return false;
    emit StatusTextChange(PageStoppedRefusal());
    return true;
}

QWebEnginePage* TEmbeddedWB::Page() const
{
    return page_;
}

void TEmbeddedWB::PrepareDocument()
{
    // The engine makes a page's document on the first request that needs
    // one; an empty script, in a world of its own, needs one and does
    // nothing in it.
    page_->runJavaScript(QString(), QWebEngineScript::ApplicationWorld);
}

// The same agent returns early, so the profile never removes and adds it back.
void TEmbeddedWB::SetUserAgent(const QString& userAgent)
{
    if (userAgent == UserAgent())
        return;
    if (profile_)
        profile_->RemoveUserAgent(UserAgent());
    TWebBrowser::SetUserAgent(userAgent);
    if (profile_)
        profile_->AddUserAgent(userAgent);
}

// The policy is marked as program-driven before BeforeNavigate2. Because of that, the page's own
// navigation check does not ask the handlers again. A cancel leaves the page as it was.
void TEmbeddedWB::Navigate(const QString& url)
{
    // The pipeline sees the address as it will be loaded.
    const QString address = TypedAddress(url);
    page_->Policy().ProgramNavigates();
    bool cancel = false;
    QPointer<TEmbeddedWB> self(this);
    emit BeforeNavigate2(address, true, &cancel, TNavigationOrigin::Program);
    if (!self || cancel)
        return;
    // Runs only after the handlers agreed, just before the load itself.
    page_->Policy().ProgramLoads();
    page_->UserNavigationGoesAhead();
    page_->load(QUrl(address));
}

// A command state is emitted only when it changes. The back update is skipped if the forward
// handler freed the control.
void TEmbeddedWB::updateCommandStates()
{
    QPointer<TEmbeddedWB> self(this);
    const bool back = page_->history()->canGoBack();
    const bool forward = page_->history()->canGoForward();
    if (forward != canGoForward_) {
        canGoForward_ = forward;
        emit CommandStateChange(CSC_NAVIGATEFORWARD, forward);
    }
    if (self && back != canGoBack_) {
        canGoBack_ = back;
        emit CommandStateChange(CSC_NAVIGATEBACK, back);
    }
}

// The policy is told first, so the engine's navigation request is credited to the user.
void TEmbeddedWB::GoBack()
{
    page_->Policy().UserNavigates();
    page_->UserNavigationGoesAhead();
    page_->history()->back();
}

void TEmbeddedWB::GoForward()
{
    page_->Policy().UserNavigates();
    page_->UserNavigationGoesAhead();
    page_->history()->forward();
}

// With DLCTL_PRAGMA_NO_CACHE the reload bypasses the cache, matching the no-cache headers of the
// interceptor.
void TEmbeddedWB::Refresh()
{
    page_->Policy().UserNavigates();
    page_->UserNavigationGoesAhead();
    if (DownloadOptions().contains(DLCTL_PRAGMA_NO_CACHE))
        page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    else
        page_->triggerAction(QWebEnginePage::Reload);
}

// The policy gives up a pending user navigation before the engine stops.
void TEmbeddedWB::Stop()
{
    page_->LoadingStopped();
    page_->triggerAction(QWebEnginePage::Stop);
}

QString TEmbeddedWB::LocationURL() const
{
    return page_->url().toString();
}

QString TEmbeddedWB::LocationName() const
{
    return page_->title();
}

// A page with an empty url counts as no document.
bool TEmbeddedWB::HasDocument() const
{
    return !page_->url().isEmpty();
}

QPrinter* TEmbeddedWB::Printer()
{
    return printer_->Printer();
}

void TEmbeddedWB::Print()
{
    if (HasDocument() && !RefusesPageCommand())
        printer_->Print();
}

void TEmbeddedWB::PrintPreview()
{
    if (HasDocument() && !RefusesPageCommand())
        printer_->PrintPreview();
}

void TEmbeddedWB::PageSetup(bool autoFill)
{
    if (!RefusesPageCommand())
        printer_->PageSetup(autoFill, *PrintOptions());
}

// The modal command lasts as long as the dialog, so the window waits for it before closing.
void TEmbeddedWB::SaveAs()
{
    if (!HasDocument() || RefusesPageCommand())
        return;
    const TModalCommand command(this);
    QString name = LocationName().trimmed();
    // Characters that are not allowed in file names become "_": "A/B: C?" gives "A_B_ C_".
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("page");
    TGuardedDialog<QFileDialog> dialog(
        this, QString(), QDir::home().filePath(name + QStringLiteral(".html")),
        QStringLiteral("Web page, complete (*.html *.htm);;Web archive (*.mht *.mhtml)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog->selectedFiles();
    // A chosen file goes to SaveAs(fileName), which picks the format.
    if (!files.isEmpty() && !files.first().isEmpty())
        SaveAs(files.first());
}

// A refused save still answers through SaveFinished, with false.
void TEmbeddedWB::SaveAs(const QString& fileName)
{
    if (RefusesPageCommand()) {
        emit SaveFinished(fileName, false);
        return;
    }
    // The extension decides the format regardless of case: "Page.MHTML" saves as MIME HTML, any
    // other name as complete HTML.
    const QString lower = fileName.toLower();
    const auto format =
        lower.endsWith(QLatin1String(".mht")) || lower.endsWith(QLatin1String(".mhtml"))
            ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
            : QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    page_->save(fileName, format);
}

void TEmbeddedWB::ViewSource()
{
    if (HasDocument() && !RefusesPageCommand())
        page_->triggerAction(QWebEnginePage::ViewSource);
}

void TEmbeddedWB::ShowFindDialog()
{
    if (!HasDocument() || RefusesPageCommand())
        return;
    // The dialog is made once and shown again later. Its callback holds a guarded pointer, so it
    // does nothing once the control is gone.
    if (!findDialog_) {
        QPointer<TEmbeddedWB> self(this);
        findDialog_ =
            new TFindDialog(this, [self](const QString& text, bool backward, bool caseSensitive) {
                if (self)
                    self->FindText(text, backward, caseSensitive);
            });
    }
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

// `done` gets 0 when the command is refused; otherwise it gets the number of matches the engine
// reports later. An empty `done` is skipped.
void TEmbeddedWB::FindText(const QString& text, bool backward, bool caseSensitive,
                           const std::function<void(int)>& done)
{
    if (RefusesPageCommand()) {
        if (done)
            done(0);
        return;
    }
    QWebEnginePage::FindFlags flags;
    if (backward)
        flags |= QWebEnginePage::FindBackward;
    if (caseSensitive)
        flags |= QWebEnginePage::FindCaseSensitively;
    page_->findText(text, flags, [done](const QWebEngineFindTextResult& result) {
        if (done)
            done(result.numberOfMatches());
    });
}

void TEmbeddedWB::FocusDocument()
{
    if (HasDocument())
        view_->setFocus();
}

// Without a document the level is 0; otherwise it is the level nearest the page's factor.
int TEmbeddedWB::GetZoom() const
{
    if (!HasDocument())
        return 0;
    return ZoomLevelForFactor(page_->zoomFactor());
}

void TEmbeddedWB::ApplyZoom(int level)
{
    if (HasDocument() && !RefusesPageCommand())
        page_->setZoomFactor(ZoomFactorForLevel(level));
}

// Maps the control's download options to engine settings and to the interceptor's no-cache flag;
// Refresh reads the same options.
void TEmbeddedWB::ApplyDownloadOptions()
{
    const TPageSettings s = PageSettingsFor(DownloadOptions());
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, s.autoLoadImages);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, s.javascriptEnabled);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, s.pluginsEnabled);
    page_->SetNoCache(s.noCacheHeaders);
}
