#pragma once

#include <QList>
#include <QObject>
#include <QPageLayout>
#include <QPageRanges>
#include <QString>

#include <functional>
#include <optional>

class QTimer;
class QWebEnginePage;

// Why a print failed: the page's renderer ended while the engine made the
// PDF.
QString PageStoppedWhilePrinting();

// Has the engine make PDFs of one page. The engine makes one at a time and
// drops a request that comes while it makes another without a word, so
// requests wait their turn here. Each ends once: with the PDF, or with why
// there is none, when the engine gives nothing, when the page's renderer
// ends (the engine then never answers) or changes meanwhile, or when the
// engine has not answered within the time limit.
class TPagePdfMaker : public QObject
{
public:
    // `failure` is empty when `pdf` is the PDF.
    using TDone = std::function<void(const QByteArray& pdf, const QString& failure)>;

    // The longest the engine may take for one PDF.
    static constexpr int timeLimitMs = 10 * 60 * 1000;

    explicit TPagePdfMaker(QWebEnginePage& page, QObject* parent = nullptr);
    ~TPagePdfMaker() override;

    // Asks for a PDF of the page in `layout`, of the pages `ranges` choose
    // (all when empty); `done` runs later, from the event loop. Returns the
    // number that cancels the request.
    int Make(const QPageLayout& layout, const QPageRanges& ranges, TDone done);
    // `done` of request `id` will not run; a PDF the engine makes for it
    // meanwhile is dropped.
    void Cancel(int id);
    // The engine is making a PDF now, or one waits.
    bool Busy() const { return running_.has_value() || !waiting_.isEmpty(); }

private:
    struct TRequest
    {
        int id = 0;
        QPageLayout layout;
        QPageRanges ranges;
        TDone done;
    };
    void startNext();
    void finish(int id, const QByteArray& pdf, const QString& failure);
    void failAll(const QString& failure);

    QWebEnginePage& page_;
    QList<TRequest> waiting_;
    std::optional<TRequest> running_;
    QTimer* limit_;
    int nextId_ = 1;
    // The page's renderer has ended and nothing has been loaded since.
    bool stopped_ = false;
};
