#include "shell/browser/EmbeddedWB.h"

#include "platform/Registry.h"
#include "shell/browser/Downloads.h"
#include "shell/browser/PrintPreview.h"
#include "shell/data/BrowserLists.h"
#include "toolkit/GuardedDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <unistd.h>

#include <utility>

namespace {

constexpr double zoomFactors[] = {0.6, 0.8, 1.0, 1.2, 1.5};

// Navigations to the schemes that the terminal and the plug-ins take over
// must reach BeforeNavigate2; when nobody takes one, loading it fails here.
class TFailingSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

bool isNetworkScheme(const QString& scheme)
{
    static const QStringList network = {
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
        QStringLiteral("ws"),   QStringLiteral("wss"),
    };
    return network.contains(scheme.toLower());
}

// While the process is offline, requests over the network are refused.
class TOfflineInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (TWebBrowser::GetOffline() && isNetworkScheme(info.requestUrl().scheme()))
            info.block(true);
    }
};

// Functions the scripts below share, run in a world of the program's own
// where the page's scripts cannot see or replace anything.
//  parentOf: a node's parent as the page is drawn: a node given to a slot
//   goes to that slot, the top of a shadow tree to its host.
//  linkOf: the address an element follows as a link (an HTML link or area
//   with an address, or an SVG link, whose address is an animated string
//   resolved against the document), empty for every other element.
const char linkFunctions[] = R"(
function parentOf(n) {
    if (n.assignedSlot)
        return n.assignedSlot;
    var p = n.parentNode;
    return p instanceof ShadowRoot ? p.host : p;
}
function linkOf(n) {
    if (n instanceof HTMLAnchorElement || n instanceof HTMLAreaElement)
        return n.hasAttribute('href') ? String(n.href) : '';
    if (n instanceof SVGAElement) {
        if (!n.hasAttribute('href') &&
            !n.hasAttributeNS('http://www.w3.org/1999/xlink', 'href'))
            return '';
        try {
            return new URL(n.href.animVal, document.baseURI).href;
        } catch (e) {
            return '';
        }
    }
    return '';
}
)";

// The page's document notes, in the program's own world, which element the
// user's own input gave the focus: the one the user's Tab or Shift+Tab
// moves to, or the link the user presses on. Only the engine's own input
// events are trusted; the first focus change after one is taken, and none
// after the event's task has run. Focus that a script gives, at load or on
// a timer, is not the user's.
//
// The notes are listeners on the window, and the page's document.open()
// takes every listener off its window, those of this world too: what
// happens afterwards goes unnoted, and the note of the user's last focus
// would still stand. So every query first proves that the listeners are
// still there, with an event whose name the page cannot know; when they
// are gone, the notes count for nothing and are taken again from then on.
const char userFocusScript[] = R"(
(function() {
    if (window.brevantInput)
        return;
    %1
    var input = { tab: false, pressed: null, focused: null };
    var probe = 'brevant-' + Array.prototype.join.call(
        crypto.getRandomValues(new Uint32Array(4)), '-');
    var answered = false;
    function onKey(e) {
        if (!e.isTrusted || e.key !== 'Tab')
            return;
        input.tab = true;
        setTimeout(function() { input.tab = false; }, 0);
    }
    function onPress(e) {
        if (!e.isTrusted)
            return;
        input.pressed = e.target;
        setTimeout(function() { input.pressed = null; }, 0);
    }
    function onFocus(e) {
        var t = e.target;
        var byPress = input.pressed && t.contains && t.contains(input.pressed);
        input.focused = input.tab || byPress ? t : null;
        input.tab = false;
        input.pressed = null;
    }
    function onProbe(e) {
        answered = true;
        e.stopImmediatePropagation();
    }
    function listen() {
        input.tab = false;
        input.pressed = null;
        input.focused = null;
        addEventListener('keydown', onKey, true);
        addEventListener('mousedown', onPress, true);
        addEventListener('focusin', onFocus, true);
        addEventListener(probe, onProbe, true);
    }
    // Whether the notes still hold; when not, they are begun again.
    input.current = function() {
        answered = false;
        dispatchEvent(new Event(probe));
        if (answered)
            return true;
        listen();
        return false;
    };
    input.linkOf = linkOf;
    listen();
    window.brevantInput = input;
})();
)";

QString userFocusSource()
{
    return QString::fromLatin1(userFocusScript).arg(QString::fromLatin1(linkFunctions));
}

// The link under a point of the page (in CSS pixels), inside open shadow
// trees too, empty for none. The notes of the user's focus are made
// current first, so that they note this press.
QString linkAtScript(const QPointF& point)
{
    return QStringLiteral(R"(
(function(x, y) {
    %1
    if (window.brevantInput)
        window.brevantInput.current();
    var e = document.elementFromPoint(x, y);
    for (var depth = 0; e && e.shadowRoot; ++depth) {
        var inner = e.shadowRoot.elementFromPoint(x, y);
        if (!inner || inner === e)
            break;
        if (depth > 1000)
            return '';
        e = inner;
    }
    for (var n = e; n; n = parentOf(n)) {
        var link = linkOf(n);
        if (link)
            return link;
    }
    return '';
})(%2, %3)
)")
        .arg(QString::fromLatin1(linkFunctions))
        .arg(point.x())
        .arg(point.y());
}

// The focused link, when the user's own input focused it and the notes
// that say so still hold; empty otherwise.
const char focusedLinkScript[] = R"(
(function() {
    var input = window.brevantInput;
    if (!input || !input.current())
        return '';
    var a = document.activeElement;
    if (!a || a !== input.focused)
        return '';
    return input.linkOf(a);
})()
)";

// How long input waits for the page to say which link it chooses.
constexpr int answerLimit = 1000;

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// A left press chooses the link under the pointer, Enter the focused link.
// Space follows no link, nor do other keys and buttons.
bool choosesLink(const QEvent& event)
{
    if (event.type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton;
    if (event.type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent&>(event).key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return false;
}

const char preparedProperty[] = "brevantPrepared";
const char tokensProperty[] = "brevantUserAgentTokens";

// The code page the program asked for, and the profile that takes it.
int& defaultCodePage()
{
    static int codePage = 0;
    return codePage;
}

QPointer<QWebEngineProfile>& sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

void applyDefaultCodePage(QWebEngineProfile* profile)
{
    QWebEngineSettings* settings = profile->settings();
    // The engine's own default, kept from before the first change.
    static const QString engineDefault = settings->defaultTextEncoding();
    switch (defaultCodePage()) {
    case 874:
        settings->setDefaultTextEncoding(QStringLiteral("windows-874"));
        break;
    case 1252:
        settings->setDefaultTextEncoding(QStringLiteral("windows-1252"));
        break;
    default:
        settings->setDefaultTextEncoding(engineDefault);
        break;
    }
}

// Once per profile: the failing scheme handlers, the offline filter and
// the default code page.
void prepareProfile(QWebEngineProfile* profile)
{
    if (profile->property(preparedProperty).toBool())
        return;
    profile->setProperty(preparedProperty, true);
    sharedProfile() = profile;
    applyDefaultCodePage(profile);
    for (const QString& scheme : BrowserSchemes())
        profile->installUrlSchemeHandler(scheme.toLatin1(), new TFailingSchemeHandler(profile));
    profile->setUrlRequestInterceptor(new TOfflineInterceptor(profile));
}

// Appends a token to the profile's user agent unless it was appended before.
void addProfileToken(QWebEngineProfile* profile, const QString& token)
{
    if (token.isEmpty())
        return;
    QStringList tokens = profile->property(tokensProperty).toStringList();
    if (tokens.contains(token))
        return;
    tokens.append(token);
    profile->setProperty(tokensProperty, tokens);
    profile->setHttpUserAgent(AppendUserAgentToken(profile->httpUserAgent(), token));
}

// The registry value names a user agent while at least one control with
// that agent exists. The value is cosmetic: a registry that cannot be
// written never stops a control from being made.
QHash<QString, int>& userAgentUsers()
{
    static QHash<QString, int> users;
    return users;
}

void addUserAgentEntry(const QString& name)
{
    if (name.isEmpty() || userAgentUsers()[name]++ > 0)
        return;
    try {
        TRegistry reg;
        reg.RootKey = RegRoot::HKEY_CURRENT_USER;
        if (reg.OpenKey(UserAgentRegistryKey(), true))
            reg.WriteString(name, QString());
    } catch (const std::exception& e) {
        qWarning("user agent entry not written: %s", e.what());
    }
}

void removeUserAgentEntry(const QString& name)
{
    if (name.isEmpty())
        return;
    auto it = userAgentUsers().find(name);
    if (it == userAgentUsers().end() || --it.value() > 0)
        return;
    userAgentUsers().erase(it);
    try {
        TRegistry reg;
        reg.RootKey = RegRoot::HKEY_CURRENT_USER;
        if (reg.OpenKey(UserAgentRegistryKey(), false))
            reg.DeleteValue(name);
    } catch (const std::exception& e) {
        qWarning("user agent entry not removed: %s", e.what());
    }
}

// A small find window over the page, left open between searches.
class TFindDialog : public QDialog
{
public:
    explicit TFindDialog(TEmbeddedWB* browser) : QDialog(browser), browser_(browser)
    {
        setWindowTitle(QStringLiteral("Find"));
        auto* layout = new QVBoxLayout(this);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Find what:"), this));
        edit_ = new QLineEdit(this);
        row->addWidget(edit_);
        auto* next = new QPushButton(QStringLiteral("Find Next"), this);
        next->setDefault(true);
        row->addWidget(next);
        layout->addLayout(row);
        auto* options = new QHBoxLayout;
        matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
        up_ = new QCheckBox(QStringLiteral("Up"), this);
        options->addWidget(matchCase_);
        options->addWidget(up_);
        layout->addLayout(options);
        connect(next, &QPushButton::clicked, this, [this] {
            if (browser_)
                browser_->FindText(edit_->text(), up_->isChecked(), matchCase_->isChecked());
        });
    }

private:
    QPointer<TEmbeddedWB> browser_;
    QLineEdit* edit_;
    QCheckBox* matchCase_;
    QCheckBox* up_;
};

} // namespace

// The page hands its navigation and window requests to the control. The
// engine's own dialogs for the page (the file chooser, the alert, confirm
// and prompt boxes, the leave-page question) run an event loop of their own
// with the view as their parent: each runs as a modal command of the
// control, so that the window waits for it before it closes.
class TEmbeddedPage : public QWebEnginePage
{
public:
    TEmbeddedPage(QWebEngineProfile* profile, TEmbeddedWB* owner)
        : QWebEnginePage(profile, owner), owner_(owner)
    {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!owner_)
            return false;
        return owner_->pageNavigationRequest(url, int(type), isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override
    {
        return owner_ ? owner_->pageCreateWindow() : nullptr;
    }
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override
    {
        return underCommand(
            [&] { return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes); });
    }
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override
    {
        underCommand([&] {
            QWebEnginePage::javaScriptAlert(securityOrigin, msg);
            return 0;
        });
    }
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override
    {
        return underCommand([&] { return QWebEnginePage::javaScriptConfirm(securityOrigin, msg); });
    }
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override
    {
        return underCommand([&] {
            return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
        });
    }

private:
    template <typename F> auto underCommand(F&& dialog) -> decltype(dialog())
    {
        // At the program's end, and for a page whose control has gone,
        // nobody is there to answer.
        if (TEmbeddedWB::pageDialogsAnswered() || !owner_)
            return decltype(dialog())(); // no files, false, or nothing
        const TEmbeddedWB::TModalCommand command(owner_);
        return dialog();
    }

    QPointer<TEmbeddedWB> owner_;
};

namespace {

// The pages of controls that have gone, kept for a while: a download that a
// page started may still be on its way, and when the server answers, the
// engine cannot tell whose download it offers if the page has been freed
// (asking the request for its page then crashes). Stopped, muted and
// frozen, a kept page does nothing; the pages still kept when the
// application goes are freed before the engine.
constexpr int retiredPageLife = 120000;

struct TRetiredPage
{
    int serial;
    QWebEnginePage* page;
    QObject* interceptor;
};

QList<TRetiredPage>& retiredPages()
{
    static QList<TRetiredPage> pages;
    return pages;
}

void freeRetiredPage(int serial)
{
    QList<TRetiredPage>& pages = retiredPages();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i].serial != serial)
            continue;
        const TRetiredPage retired = pages.takeAt(i);
        // The page goes before its interceptor.
        delete retired.page;
        delete retired.interceptor;
        return;
    }
}

void freeRetiredPages()
{
    while (!retiredPages().isEmpty())
        freeRetiredPage(retiredPages().constFirst().serial);
}

void retirePage(QWebEnginePage* page, QObject* interceptor)
{
    // Registered after the engine's own clean-up, so run before it.
    static const bool freedAtExit = [] {
        qAddPostRoutine(freeRetiredPages);
        return true;
    }();
    Q_UNUSED(freedAtExit)
    if (page->url().isEmpty()) {
        // It never loaded anything, and so started no download.
        delete page;
        delete interceptor;
        return;
    }
    static int serials = 0;
    const int serial = ++serials;
    page->setParent(nullptr);
    interceptor->setParent(nullptr);
    page->triggerAction(QWebEnginePage::Stop);
    page->setAudioMuted(true);
    page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    retiredPages().append({serial, page, interceptor});
    QTimer::singleShot(retiredPageLife, qApp, [serial] { freeRetiredPage(serial); });
}

} // namespace

// Adds the no-cache headers to every request of one page.
class TPageRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    bool noCache = false;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (TWebBrowser::GetOffline() && isNetworkScheme(info.requestUrl().scheme())) {
            info.block(true);
            return;
        }
        if (noCache) {
            info.setHttpHeader("Pragma", "no-cache");
            info.setHttpHeader("Cache-Control", "no-cache");
        }
    }
};

void SetEngineDefaultCodePage(int codePage)
{
    defaultCodePage() = codePage;
    if (sharedProfile())
        applyDefaultCodePage(sharedProfile());
}

QStringList BrowserSchemes()
{
    return {QStringLiteral("telnet"), QStringLiteral("irc")};
}

// As root the engine refuses to start with its sandbox on.
static void allowEngineAsRoot()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void PrepareWebEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const QString& name : BrowserSchemes()) {
        QWebEngineUrlScheme scheme(name.toLatin1());
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    allowEngineAsRoot();
}

QWebEngineProfile* BrowserProfile()
{
    // For hosts that did not prepare the engine before their application
    // object (the engine starts with the first profile).
    allowEngineAsRoot();
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    prepareProfile(profile);
    return profile;
}

QString UserAgentToken(const QString& userAgent)
{
    const QStringList words = userAgent.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    QString token = words[0];
    if (words.size() > 1)
        token += QLatin1Char('/') + words[1];
    if (words.size() > 2)
        token += QStringLiteral(" (") + words.mid(2).join(QLatin1Char(' ')) + QLatin1Char(')');
    return token;
}

QString AppendUserAgentToken(const QString& engineAgent, const QString& token)
{
    if (token.isEmpty())
        return engineAgent;
    if (engineAgent == token || engineAgent.endsWith(QLatin1Char(' ') + token))
        return engineAgent;
    return engineAgent.isEmpty() ? token : engineAgent + QLatin1Char(' ') + token;
}

QString UserAgentRegistryKey()
{
    return QStringLiteral(
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post "
        "Platform");
}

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

static TDDENames& ddeNames()
{
    static TDDENames names;
    return names;
}

void TEmbeddedWB::ReadDDENames()
{
    ddeNames() = ::ReadDDENames();
}

const TDDENames& TEmbeddedWB::DDENames()
{
    return ddeNames();
}

TEmbeddedWB::TEmbeddedWB(QWidget* parent) : TWebBrowser(parent)
{
    ReadDDENames();
    QWebEngineProfile* profile = BrowserProfile();
    view_ = new QWebEngineView(this);
    view_->installEventFilter(this);
    page_ = new TEmbeddedPage(profile, this);
    interceptor_ = new TPageRequestInterceptor(this);
    page_->setUrlRequestInterceptor(interceptor_);
    view_->setPage(page_);
    QWebEngineScript focusNotes;
    focusNotes.setName(QStringLiteral("brevant-user-focus"));
    focusNotes.setInjectionPoint(QWebEngineScript::DocumentCreation);
    focusNotes.setWorldId(QWebEngineScript::ApplicationWorld);
    focusNotes.setRunsOnSubFrames(false);
    focusNotes.setSourceCode(userFocusSource());
    page_->scripts().insert(focusNotes);
    clock_.start();
    answerTimer_ = new QTimer(this);
    answerTimer_->setSingleShot(true);
    answerTimer_->setInterval(answerLimit);
    connect(answerTimer_, &QTimer::timeout, this, [this] {
        // The page did not answer: the input chose nothing, and goes on.
        choice_.GiveUp(asked_);
        asked_ = 0;
        deliverHeldInput();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    for (QObject* child : view_->children())
        watchKeys(child);

    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        readyState_ = READYSTATE_LOADING;
        emit DownloadBegin();
        const QUrl url = page_->requestedUrl();
        emit StatusTextChange(QStringLiteral("Opening page ") + url.toString() +
                              QStringLiteral("..."));
    });
    connect(page_, &QWebEnginePage::loadProgress, this,
            [this](int progress) { emit ProgressChange(progress, 100); });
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
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        QPointer<TEmbeddedWB> self(this);
        readyState_ = READYSTATE_COMPLETE;
        updateCommandStates();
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
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* request) {
                // A download that the engine picks up again goes on where it
                // was, whichever control started it.
                if (TDownload::Resume(request) || request->page() != page_)
                    return;
                if (!request->isSavePageDownload()) {
                    // A file the page offers: the user says where it goes,
                    // unless the program is ending.
                    if (pageDialogsAnswered()) {
                        request->cancel();
                        return;
                    }
                    // A page offers one file on its own; one more needs the
                    // user's input first, so that a page cannot bury the
                    // user in save dialogs.
                    if (!std::exchange(mayOfferFile_, false)) {
                        const QString name = SafeDownloadName(request->downloadFileName());
                        request->cancel();
                        emit StatusTextChange(DownloadFailedText(name, DownloadUnaskedFailure()));
                        return;
                    }
                    QPointer<TEmbeddedWB> self(this);
                    TDownload* download = [&] {
                        const TModalCommand command(this);
                        return TDownload::Ask(request, this);
                    }();
                    if (!download)
                        return;
                    if (self)
                        connect(download, &TDownload::StatusText, this,
                                &TWebBrowser::StatusTextChange);
                    download->Begin();
                    return;
                }
                const QString path =
                    QDir(request->downloadDirectory()).filePath(request->downloadFileName());
                QPointer<TEmbeddedWB> self(this);
                connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this,
                        [this, request, path] {
                            if (request->isFinished())
                                emit SaveFinished(path,
                                                  request->state() ==
                                                      QWebEngineDownloadRequest::DownloadCompleted);
                        });
                if (request->state() == QWebEngineDownloadRequest::DownloadRequested)
                    request->accept();
            });
    // A page opens a window only on the user's input: a link with a target
    // that the user clicks, or its script while it handles the user's
    // click. Without input the engine refuses the window itself and never
    // asks createWindow.
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    ApplyDownloadOptions();
}

TEmbeddedWB::~TEmbeddedWB()
{
    // What the control would announce while it goes (a command that ends
    // with the view, a page that stops loading) reaches no one: the window
    // that holds the control is being freed.
    blockSignals(true);
    if (printing_)
        --runningPrints();
    removeUserAgentEntry(UserAgent());
    if (findDialog_)
        delete findDialog_;
    // The view goes now; its page, and the page's interceptor after it,
    // only once no download of the page can still be offered.
    delete view_;
    retirePage(page_, interceptor_);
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

void TEmbeddedWB::SetUserAgent(const QString& userAgent)
{
    if (userAgent == UserAgent())
        return;
    removeUserAgentEntry(UserAgent());
    TWebBrowser::SetUserAgent(userAgent);
    addUserAgentEntry(userAgent);
    addProfileToken(page_->profile(), UserAgentToken(userAgent));
}

void TEmbeddedWB::Navigate(const QString& url)
{
    // The program's own navigation: no link the user chose in the page
    // before it follows after it.
    choice_.Clear();
    mayOfferFile_ = true;
    // The pipeline sees the address as it will be loaded.
    const QString address = TypedAddress(url);
    bool cancel = false;
    QPointer<TEmbeddedWB> self(this);
    emit BeforeNavigate2(address, true, &cancel);
    if (!self || cancel)
        return;
    ++approvedLoads_;
    page_->load(QUrl(address));
}

bool TEmbeddedWB::pageNavigationRequest(const QUrl& url, int type, bool isMainFrame)
{
    // The address given to Navigate has passed BeforeNavigate2 already, as
    // the text it was given (the engine's form of it may differ in case).
    if (isMainFrame && type == QWebEnginePage::NavigationTypeTyped && approvedLoads_ > 0) {
        --approvedLoads_;
        return true;
    }
    // Everything else the page asked for itself, unless it is the link
    // that the user's own press or Enter chose: the engine reports a
    // script's click() on a link, and a location a script sets while
    // handling the user's input, as a clicked link too.
    const bool byUser = isMainFrame && type == QWebEnginePage::NavigationTypeLinkClicked &&
                        choice_.Follow(url, clock_.elapsed());
    bool cancel = false;
    navigationByPage_ = !byUser;
    QPointer<TEmbeddedWB> self(this);
    emit BeforeNavigate2(url.toString(), isMainFrame, &cancel);
    if (self)
        navigationByPage_ = false;
    return !cancel;
}

QWebEnginePage* TEmbeddedWB::pageCreateWindow()
{
    TWebBrowser* created = nullptr;
    bool cancel = false;
    emit NewWindow2(&created, &cancel);
    auto* browser = qobject_cast<TEmbeddedWB*>(created);
    if (cancel || !browser)
        return nullptr;
    // The engine asks for a window only on the user's input: what the new
    // page offers is the user's download.
    browser->mayOfferFile_ = true;
    return browser->page_;
}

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

void TEmbeddedWB::GoBack()
{
    mayOfferFile_ = true;
    page_->history()->back();
}

void TEmbeddedWB::GoForward()
{
    mayOfferFile_ = true;
    page_->history()->forward();
}

void TEmbeddedWB::Refresh()
{
    mayOfferFile_ = true;
    if (DownloadOptions().contains(DLCTL_PRAGMA_NO_CACHE))
        page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    else
        page_->triggerAction(QWebEnginePage::Reload);
}

void TEmbeddedWB::Stop()
{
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

bool TEmbeddedWB::HasDocument() const
{
    return !page_->url().isEmpty();
}

QPrinter* TEmbeddedWB::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printer_.get();
}

void TEmbeddedWB::Print()
{
    // The engine takes one print at a time, and would drop this one
    // without a word.
    if (!HasDocument() || printing_)
        return;
    // The engine prints after the dialog, into the control's printer.
    const TModalCommand command(this);
    QPrinter* printer = Printer();
    TGuardedDialog<QPrintDialog> dialog(printer, this);
    if (dialog.exec() != QDialog::Accepted || printing_)
        return;
    printInto(printer);
}

void TEmbeddedWB::printInto(QPrinter* printer)
{
    // The engine prints from a thread of its own: the command lasts until
    // it has finished.
    auto command = std::make_shared<TModalCommand>(this);
    printing_ = true;
    ++runningPrints();
    connect(
        view_, &QWebEngineView::printFinished, this,
        [this, command]() mutable {
            printing_ = false;
            --runningPrints();
            command.reset();
        },
        Qt::SingleShotConnection);
    view_->print(printer);
}

int& TEmbeddedWB::runningPrints()
{
    static int prints = 0;
    return prints;
}

bool& TEmbeddedWB::pageDialogsAnswered()
{
    static bool answered = false;
    return answered;
}

void TEmbeddedWB::AnswerPageDialogs()
{
    pageDialogsAnswered() = true;
}

bool TEmbeddedWB::WaitForPrints(int timeoutMs)
{
    if (runningPrints() == 0)
        return true;
    // The engine reports the end of a print through the event loop; the
    // user's input waits.
    QEventLoop loop;
    QDeadlineTimer deadline(timeoutMs);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (runningPrints() == 0 || deadline.hasExpired())
            loop.quit();
    });
    poll.start(20);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return runningPrints() == 0;
}

void TEmbeddedWB::PrintPreview()
{
    if (!HasDocument())
        return;
    const TModalCommand command(this);
    // The preview paints at the screen's resolution into a printer of its
    // own, made like the control's and gone with the preview.
    std::unique_ptr<QPrinter> preview = MakePreviewPrinter(*Printer());
    {
        TGuardedDialog<QPrintPreviewDialog> dialog(preview.get(), this);
        connect(dialog.get(), &QPrintPreviewDialog::paintRequested, this,
                [this](QPrinter* printer) {
                    if (printing_)
                        return; // while a print runs the preview stays blank
                    if (!PaintsPreview(printer)) {
                        // The preview's own Print button: the print goes
                        // through the control's printer, at its resolution,
                        // as the print dialog over the preview set it up.
                        CopyPrinterSettings(*printer, *Printer());
                        printInto(Printer());
                        return;
                    }
                    // The preview paints synchronously; the engine prints
                    // asynchronously, into the printer until it reports
                    // the end.
                    printing_ = true;
                    ++runningPrints();
                    QEventLoop loop;
                    connect(view_, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
                    view_->print(printer);
                    loop.exec();
                    printing_ = false;
                    --runningPrints();
                });
        dialog.exec();
    }
    preview.reset();
    ReleaseFreeMemory();
}

void TEmbeddedWB::PageSetup(bool autoFill)
{
    const TModalCommand command(this);
    QPrinter* printer = Printer();
    TMargins* m = PrintOptions()->Margins();
    if (autoFill) {
        // The dialog opens with the print options' margins and orientation.
        QPageLayout layout = printer->pageLayout();
        layout.setOrientation(PrintOptions()->Orientation == TPrintOptions::poLandscape
                                  ? QPageLayout::Landscape
                                  : QPageLayout::Portrait);
        layout.setUnits(QPageLayout::Millimeter);
        layout.setMargins(QMarginsF(m->Left, m->Top, m->Right, m->Bottom));
        printer->setPageLayout(layout);
    }
    TGuardedDialog<QPageSetupDialog> dialog(printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // What the user chose is what the next print uses.
    const QPageLayout chosen = printer->pageLayout();
    const QMarginsF margins = chosen.margins(QPageLayout::Millimeter);
    m->Left = margins.left();
    m->Top = margins.top();
    m->Right = margins.right();
    m->Bottom = margins.bottom();
    PrintOptions()->Orientation = chosen.orientation() == QPageLayout::Landscape
                                      ? TPrintOptions::poLandscape
                                      : TPrintOptions::poPortrait;
}

void TEmbeddedWB::SaveAs()
{
    if (!HasDocument())
        return;
    const TModalCommand command(this);
    QString name = LocationName().trimmed();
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
    if (!files.isEmpty() && !files.first().isEmpty())
        SaveAs(files.first());
}

void TEmbeddedWB::SaveAs(const QString& fileName)
{
    const QString lower = fileName.toLower();
    const auto format =
        lower.endsWith(QLatin1String(".mht")) || lower.endsWith(QLatin1String(".mhtml"))
            ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
            : QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    page_->save(fileName, format);
}

void TEmbeddedWB::ViewSource()
{
    if (HasDocument())
        page_->triggerAction(QWebEnginePage::ViewSource);
}

void TEmbeddedWB::ShowFindDialog()
{
    if (!HasDocument())
        return;
    if (!findDialog_)
        findDialog_ = new TFindDialog(this);
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

void TEmbeddedWB::FindText(const QString& text, bool backward, bool caseSensitive,
                           const std::function<void(int)>& done)
{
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

int TEmbeddedWB::GetZoom() const
{
    if (!HasDocument())
        return 0;
    return ZoomLevelForFactor(page_->zoomFactor());
}

void TEmbeddedWB::ApplyZoom(int level)
{
    if (HasDocument())
        page_->setZoomFactor(ZoomFactorForLevel(level));
}

void TEmbeddedWB::ApplyDownloadOptions()
{
    const TPageSettings s = PageSettingsFor(DownloadOptions());
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, s.autoLoadImages);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, s.javascriptEnabled);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, s.pluginsEnabled);
    interceptor_->noCache = s.noCacheHeaders;
}

void TEmbeddedWB::watchKeys(QObject* object)
{
    if (object->isWidgetType())
        object->installEventFilter(this);
}

bool TEmbeddedWB::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_) {
        if (event->type() == QEvent::ChildAdded)
            watchKeys(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    // The widgets inside the view receive the user's input before the page
    // does; a page's script cannot make such events.
    if (!isInputEvent(event->type()))
        return false;
    if (delivering_)
        return false; // kept input, handed on now
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        QPointer<TEmbeddedWB> self(this);
        emit TranslateAccelerator(key->key(), key->modifiers(), &handled);
        if (!self || handled)
            return true;
    }
    return takeInput(watched, event);
}

bool TEmbeddedWB::takeInput(QObject* target, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
        mayOfferFile_ = true;
    // Input after a press or Enter that waits for its answer waits too, so
    // that the page gets everything in the order the user gave it.
    if (!held_.empty() || choosesLink(*event)) {
        held_.push_back({target, std::unique_ptr<QEvent>(event->clone()), false});
        if (held_.size() == 1)
            deliverHeldInput();
        return true;
    }
    noteInput(*event);
    return false;
}

void TEmbeddedWB::noteInput(const QEvent& event)
{
    // The click follows the release; another button's press chooses no link.
    if (event.type() == QEvent::MouseButtonRelease)
        choice_.Touch(clock_.elapsed());
    else if (event.type() == QEvent::MouseButtonPress)
        choice_.Answer(choice_.Begin(clock_.elapsed()), QString());
}

void TEmbeddedWB::askForChoice(QObject* target, const QEvent& event)
{
    QString script = QString::fromLatin1(focusedLinkScript);
    if (event.type() == QEvent::MouseButtonPress) {
        QPointF at = static_cast<const QMouseEvent&>(event).position();
        if (auto* widget = qobject_cast<QWidget*>(target); widget && widget != view_)
            at = QPointF(widget->mapTo(view_, at.toPoint()));
        const double zoom = page_->zoomFactor() > 0 ? page_->zoomFactor() : 1.0;
        script = linkAtScript(at / zoom);
    }
    const int serial = choice_.Begin(clock_.elapsed());
    asked_ = serial;
    answerTimer_->start();
    QPointer<TEmbeddedWB> self(this);
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                         [self, serial](const QVariant& link) {
                             if (self)
                                 self->choiceAnswered(serial, link.toString());
                         });
}

void TEmbeddedWB::choiceAnswered(int serial, const QString& link)
{
    if (serial != asked_)
        return; // given up already
    answerTimer_->stop();
    asked_ = 0;
    choice_.Answer(serial, link);
    deliverHeldInput();
}

void TEmbeddedWB::deliverHeldInput()
{
    QPointer<TEmbeddedWB> self(this);
    while (self && asked_ == 0 && !held_.empty()) {
        THeldInput& front = held_.front();
        if (front.target && !front.asked && choosesLink(*front.event)) {
            front.asked = true;
            askForChoice(front.target, *front.event);
            return;
        }
        THeldInput input = std::move(front);
        held_.pop_front();
        if (!input.target)
            continue;
        if (!choosesLink(*input.event))
            noteInput(*input.event);
        delivering_ = true;
        QCoreApplication::sendEvent(input.target, input.event.get());
        if (self)
            delivering_ = false;
    }
}
