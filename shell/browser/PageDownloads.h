#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class TEmbeddedPage;

// The downloads of the pages of one browser profile: one handler on the
// engine's profile decides each request by the page that made it. A file a
// page offers is saved where the user says (TDownload), over the page's
// control, when the page's policy lets it offer one; a page saved with
// QWebEnginePage::save reports its end through the page.
//
// The pages of controls that have gone are kept here for a while: a
// download that a page started may still be on its way, and when the
// server answers, the engine cannot tell whose download it offers if the
// page has been freed (asking the request for its page then crashes).
// Stopped, muted and frozen, a kept page does nothing.
class TPageDownloads : public QObject
{
public:
    TPageDownloads() = default;
    // Frees the pages still kept.
    ~TPageDownloads() override;

    // Takes the download requests of `profile`.
    void Watch(QWebEngineProfile* profile);
    // Takes the downloads of `page`; the requests of other pages are left
    // alone.
    void AddPage(TEmbeddedPage* page);
    // The pages taken that still exist.
    QList<TEmbeddedPage*> Pages() const;
    // Keeps `page`, whose control has gone, for as long as a download it
    // started may still be offered; a page that never loaded anything goes
    // at once.
    void KeepPage(TEmbeddedPage* page);

    // How long the page of a control that has gone is kept.
    static constexpr int KeptPageLife = 120000;

private:
    void requested(QWebEngineDownloadRequest* request);
    void freeKeptPage(int serial);

    struct TKeptPage
    {
        int serial;
        TEmbeddedPage* page;
    };

    QList<QPointer<TEmbeddedPage>> pages_;
    QList<TKeptPage> kept_;
    int serials_ = 0;
};
