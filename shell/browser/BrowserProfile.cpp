#include "shell/browser/BrowserProfile.h"

#include "platform/Registry.h"
#include "shell/browser/EmbeddedPage.h"
#include "shell/browser/PageDownloads.h"
#include "shell/browser/Printing.h"
#include "shell/browser/WebBrowser.h"

#include <QCoreApplication>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <unistd.h>

#include <utility>

namespace {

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

// Requests of every page of the profile, refused while the process is
// offline.
class TOfflineInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (TWebBrowser::OfflineRefuses(info.requestUrl()))
            info.block(true);
    }
};

// Marks on the engine's profile, which outlives any one of ours: its scheme
// handlers and filter are installed once, its product tokens appended once.
const char preparedProperty[] = "brevantPrepared";
const char tokensProperty[] = "brevantUserAgentTokens";
const char engineEncodingProperty[] = "brevantEngineEncoding";

// The newest browser profile that exists; each one knows the one made
// before it.
TBrowserProfile* current = nullptr;
// The one made for controls that the program's services did not make.
TBrowserProfile* fallback = nullptr;

// The engine's profile with the program's scheme handlers and offline
// filter, once.
void installHandlers(QWebEngineProfile* profile)
{
    if (profile->property(preparedProperty).toBool())
        return;
    profile->setProperty(preparedProperty, true);
    // The engine's own default encoding, kept from before the first change.
    profile->setProperty(engineEncodingProperty, profile->settings()->defaultTextEncoding());
    for (const QString& scheme : BrowserSchemes())
        profile->installUrlSchemeHandler(scheme.toLatin1(), new TFailingSchemeHandler(profile));
    profile->setUrlRequestInterceptor(new TOfflineInterceptor(profile));
}

void applyDefaultCodePage(QWebEngineProfile* profile, int codePage)
{
    QWebEngineSettings* settings = profile->settings();
    switch (codePage) {
    case 874:
        settings->setDefaultTextEncoding(QStringLiteral("windows-874"));
        break;
    case 1252:
        settings->setDefaultTextEncoding(QStringLiteral("windows-1252"));
        break;
    default:
        settings->setDefaultTextEncoding(profile->property(engineEncodingProperty).toString());
        break;
    }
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

// As root the engine refuses to start with its sandbox on.
void allowEngineAsRoot()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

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

QStringList BrowserSchemes()
{
    return {QStringLiteral("telnet"), QStringLiteral("irc")};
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

TBrowserProfile::TBrowserProfile(QObject* parent)
    : QObject(parent), previous_(current), prints_(std::make_unique<TRunningPrints>()),
      downloads_(std::make_unique<TPageDownloads>())
{
    current = this;
    // An offer whose page has gone is the current profile's to ask.
    downloads_->SetTakesLateOffers([this] { return current == this; });
}

TBrowserProfile::~TBrowserProfile()
{
    downloads_.reset();
    if (current == this) {
        current = previous_;
        return;
    }
    for (TBrowserProfile* p = current; p; p = p->previous_)
        if (p->previous_ == this) {
            p->previous_ = previous_;
            break;
        }
}

TBrowserProfile& TBrowserProfile::Current()
{
    if (current)
        return *current;
    // A control made without the program's services. The profile made for
    // it goes with the application, before the engine: its clean-up is
    // registered once the engine has started, and so runs before the
    // engine's own.
    fallback = new TBrowserProfile;
    fallback->Profile();
    qAddPostRoutine([] { delete std::exchange(fallback, nullptr); });
    return *fallback;
}

QWebEngineProfile* TBrowserProfile::Profile()
{
    if (profile_)
        return profile_;
    // For hosts that did not prepare the engine before their application
    // object (the engine starts with the first profile).
    allowEngineAsRoot();
    profile_ = QWebEngineProfile::defaultProfile();
    installHandlers(profile_);
    applyDefaultCodePage(profile_, codePage_);
    downloads_->Watch(profile_);
    return profile_;
}

void TBrowserProfile::SetDefaultCodePage(int codePage)
{
    codePage_ = codePage;
    if (profile_)
        applyDefaultCodePage(profile_, codePage_);
}

void TBrowserProfile::AddUserAgent(const QString& userAgent)
{
    if (userAgent.isEmpty())
        return;
    addProfileToken(Profile(), UserAgentToken(userAgent));
    if (userAgentUsers_[userAgent]++ > 0)
        return;
    try {
        TRegistry reg;
        reg.RootKey = RegRoot::HKEY_CURRENT_USER;
        if (reg.OpenKey(UserAgentRegistryKey(), true))
            reg.WriteString(userAgent, QString());
    } catch (const std::exception& e) {
        qWarning("user agent entry not written: %s", e.what());
    }
}

void TBrowserProfile::RemoveUserAgent(const QString& userAgent)
{
    if (userAgent.isEmpty())
        return;
    auto it = userAgentUsers_.find(userAgent);
    if (it == userAgentUsers_.end() || --it.value() > 0)
        return;
    userAgentUsers_.erase(it);
    try {
        TRegistry reg;
        reg.RootKey = RegRoot::HKEY_CURRENT_USER;
        if (reg.OpenKey(UserAgentRegistryKey(), false))
            reg.DeleteValue(userAgent);
    } catch (const std::exception& e) {
        qWarning("user agent entry not removed: %s", e.what());
    }
}

void TBrowserProfile::AddPage(TEmbeddedPage* page)
{
    downloads_->AddPage(page);
    if (ending_)
        page->Policy().ProgramEnds();
}

void TBrowserProfile::AnswerPageDialogs()
{
    ending_ = true;
    for (TEmbeddedPage* page : downloads_->Pages())
        page->Policy().ProgramEnds();
}

void TBrowserProfile::ReadDDENames()
{
    ddeNames_ = ::ReadDDENames();
}

QWebEngineProfile* BrowserProfile()
{
    return TBrowserProfile::Current().Profile();
}
