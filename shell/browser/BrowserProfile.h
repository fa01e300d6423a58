#pragma once

#include "shell/data/ShellDDE.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QWebEngineProfile;
class TEmbeddedPage;
class TPageDownloads;
class TRunningPrints;

// Sets up what Qt WebEngine needs before the QApplication exists: the
// "telnet" and "irc" schemes (so that every navigation to them reaches
// BeforeNavigate2), shared OpenGL contexts, and, when running as root, the
// engine's sandbox switched off (it refuses to start otherwise). The
// program's main and every test that starts the engine call it first.
void PrepareWebEngine();

// The schemes handed to the terminal and to plug-ins.
QStringList BrowserSchemes();

// The product token for a user-agent text: "Brevant++ 1.00 SE" becomes
// "Brevant++/1.00 (SE)". Empty for an empty text.
QString UserAgentToken(const QString& userAgent);
// `engineAgent` with `token` appended once.
QString AppendUserAgentToken(const QString& engineAgent, const QString& token);

// The registry key under HKEY_CURRENT_USER that names the user agents of the
// controls that exist.
QString UserAgentRegistryKey();

// What every browser control of a run shares: the engine's web profile,
// prepared once with the program's scheme handlers, its offline filter and
// its default code page; the user agents of the controls that exist (a
// product token on the profile, a registry value while a control uses it);
// the names of the desktop's DDE conversation; the downloads of the pages;
// the prints under way; and whether the program is ending. The program's
// services own the run's one; a control made without them takes the
// current one (Current).
class TBrowserProfile : public QObject
{
    Q_OBJECT
public:
    explicit TBrowserProfile(QObject* parent = nullptr);
    ~TBrowserProfile() override;

    // The profile the controls made now take: the newest that exists, or,
    // when the program's services made none (tests, benchmarks), one made
    // for the rest of the run. Starts the engine when it makes one.
    static TBrowserProfile& Current();

    // The engine's profile, prepared; the first call starts the engine.
    // What every page must see (a setting of the profile) goes onto it
    // before the first control is made.
    QWebEngineProfile* Profile();

    // The engine's default code page for the pages that name no charset of
    // their own: 874 (Thai) or 1252 (Western); any other number gives the
    // engine's own default. Taken by the profile when it is prepared, or at
    // once when it already is.
    void SetDefaultCodePage(int codePage);

    // A control uses, or no longer uses, the user agent `userAgent`: the
    // registry value names it while at least one control does, and its
    // product token stays on the profile once added. A registry that
    // cannot be written never stops a control.
    void AddUserAgent(const QString& userAgent);
    void RemoveUserAgent(const QString& userAgent);

    // The names of the desktop shell's DDE conversation, read again by every
    // control made; the conversation itself stays off (EnableDDE).
    void ReadDDENames();
    const TDDENames& DDENames() const { return ddeNames_; }

    // A page of a control of this profile: its downloads are this profile's.
    void AddPage(TEmbeddedPage* page);
    // From the program's end on, nobody is left to answer a page: the
    // engine's file chooser, alert, confirm and prompt boxes of every page
    // are answered at once as if cancelled, and offered files are refused.
    void AnswerPageDialogs();

    TPageDownloads& Downloads() { return *downloads_; }
    TRunningPrints& Prints() { return *prints_; }

private:
    QPointer<QWebEngineProfile> profile_;
    TBrowserProfile* previous_; // the current one before this one
    int codePage_ = 0;
    QHash<QString, int> userAgentUsers_;
    TDDENames ddeNames_;
    bool ending_ = false;
    std::unique_ptr<TRunningPrints> prints_;
    std::unique_ptr<TPageDownloads> downloads_;
};

// The web profile of the current browser profile (TBrowserProfile), prepared.
QWebEngineProfile* BrowserProfile();
