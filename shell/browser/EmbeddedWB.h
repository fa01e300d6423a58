#pragma once

#include "shell/browser/BrowserProfile.h"
#include "shell/browser/WebBrowser.h"

#include <QPointer>

#include <functional>
#include <memory>

class QDialog;
class QPrinter;
class QStackedLayout;
class QWebEnginePage;
class QWebEngineView;
class TEmbeddedPage;
class TPagePrinter;
class TStoppedPageNotice;
class TUserInputGate;

// The zoom factor of each text-size step, and the step nearest a factor.
double ZoomFactorForLevel(int level);
int ZoomLevelForFactor(double factor);

// The browser control over QWebEngineView: the view, the events shaped like
// the platform control's, and the navigation entry points. Its page
// (TEmbeddedPage) decides the engine's requests, its input gate
// (TUserInputGate) tells the page's policy what the user did, its printer
// (TPagePrinter) prints; the downloads and what every control shares are
// the browser profile's (TBrowserProfile). When the page's renderer ends,
// the control shows why in the page's place (TStoppedPageNotice) and
// refuses the commands that need the page until it is loaded again.
class TEmbeddedWB : public TWebBrowser
{
    Q_OBJECT
public:
    // A control of `profile`, or of the current browser profile.
    explicit TEmbeddedWB(QWidget* parent = nullptr, TBrowserProfile* profile = nullptr);
    ~TEmbeddedWB() override;

    void Navigate(const QString& url) override;
    void GoBack() override;
    void GoForward() override;
    void Refresh() override;
    void Stop() override;
    QString LocationURL() const override;
    QString LocationName() const override;
    bool HasDocument() const override;
    int ReadyState() const override { return readyState_; }

    void Print() override;
    void PrintPreview() override;
    void PageSetup(bool autoFill) override;
    void SaveAs() override;
    void ViewSource() override;
    void ShowFindDialog() override;
    void FocusDocument() override;
    int GetZoom() const override;
    bool PageStopped() const override { return stopped_; }
    bool RefusesPageCommand() override;

    void SetUserAgent(const QString& userAgent) override;

    // Saves the page: MIME HTML for ".mht"/".mhtml", the page with its
    // files otherwise. Asynchronous; SaveFinished reports the outcome.
    void SaveAs(const QString& fileName);
    // Searches the page; the callback gets the number of matches.
    void FindText(const QString& text, bool backward, bool caseSensitive,
                  const std::function<void(int matches)>& done = {});
    // The printer that PageSetup fills and Print uses.
    QPrinter* Printer();

    QWebEngineView* View() const { return view_; }
    QWebEnginePage* Page() const;

    // Has the engine make the page's first, empty document now instead of
    // at the first navigation, and with it the render process that will
    // show the pages: made ahead of the window that takes the control, the
    // page is ready when that window navigates. Loads nothing: the page's
    // address, history and ready state stay as they were, and no event
    // fires.
    void PrepareDocument();

signals:
    void SaveFinished(const QString& fileName, bool ok);
    // A print has written its file or drawn its pages, or failed.
    void PrintFinished(bool ok);

protected:
    void ApplyDownloadOptions() override;
    void ApplyZoom(int level) override;

private:
    void updateCommandStates();
    void pageStopped(const QString& reason);

    QPointer<TBrowserProfile> profile_;
    QWebEngineView* view_;
    TEmbeddedPage* page_;
    TUserInputGate* gate_;
    std::unique_ptr<TPagePrinter> printer_;
    QPointer<QDialog> findDialog_;
    QStackedLayout* stack_;
    TStoppedPageNotice* stoppedNotice_;
    // The page's renderer has ended and nothing has been loaded since.
    bool stopped_ = false;
    // Between the engine's start of a load and its end.
    bool loading_ = false;
    int readyState_ = READYSTATE_UNINITIALIZED;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
};
