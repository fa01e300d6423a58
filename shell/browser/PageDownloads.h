#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWidget;
class TEmbeddedPage;

// The downloads of the pages of one browser profile: one handler on the
// engine's profile decides each request by the page that made it. A file a
// page offers is saved where the user says (TDownload), over the page's
// control, when the page's policy lets it offer one; a page saved with
// QWebEnginePage::save reports its end through the page.
//
// The engine offers a download when the server answers, maybe long after
// the page that asked for it has gone (its window closed). Such a late offer
// is asked like any other, over the main window, one at a time: offers that
// come while one is being asked are refused. What a download has to say once
// its window has gone (its start, its end, its failure, a refused offer) is
// StatusText, for the main window's status bar.
class TPageDownloads : public QObject
{
    Q_OBJECT
public:
    TPageDownloads() = default;

    // Takes the download requests of `profile`.
    void Watch(QWebEngineProfile* profile);
    // Takes the downloads of `page`; the requests of other pages are left
    // alone.
    void AddPage(TEmbeddedPage* page);
    // The pages taken that still exist.
    QList<TEmbeddedPage*> Pages() const;
    // Whether this one takes the offers whose page has gone (several may
    // watch one engine profile; the program's current one takes them).
    void SetTakesLateOffers(std::function<bool()> takes) { takesLateOffers_ = std::move(takes); }
    // The window a late offer is asked over: the main window.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }

    // The downloads under way, of every page.
    int RunningCount() const;
    // The program ends: every download under way is cancelled, and the
    // files made for it go; offers that come from now on are refused.
    void CancelAll();

signals:
    // A line for the main window's status bar.
    void StatusText(const QString& text);

private:
    void requested(QWebEngineDownloadRequest* request);
    void lateOffer(QWebEngineDownloadRequest* request);

    QList<QPointer<TEmbeddedPage>> pages_;
    std::function<bool()> takesLateOffers_;
    QPointer<QWidget> mainWindow_;
    bool askingLate_ = false;
    bool ending_ = false;
};
