#include "shell/browser/PagePdf.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>

QString PageStoppedWhilePrinting()
{
    return QStringLiteral("หน้าเว็บหยุดทำงานระหว่างเตรียมงานพิมพ์");
}

TPagePdfMaker::TPagePdfMaker(QWebEnginePage& page, QObject* parent)
    : QObject(parent), page_(page), limit_(new QTimer(this))
{
    limit_->setSingleShot(true);
    limit_->setInterval(timeLimitMs);
    connect(limit_, &QTimer::timeout, this, [this] {
        if (running_)
            finish(running_->id, {},
                   QStringLiteral("เครื่องมือแสดงเว็บไม่ได้สร้างเอกสารให้ภายในเวลาที่กำหนด"));
    });
    // The engine never answers a request whose renderer has ended, nor one
    // made while the page has none.
    connect(&page_, &QWebEnginePage::renderProcessTerminated, this, [this] {
        stopped_ = true;
        failAll(PageStoppedWhilePrinting());
    });
    connect(&page_, &QWebEnginePage::loadStarted, this, [this] { stopped_ = false; });
    // Another renderer took the page over: the one making the PDF is gone.
    connect(&page_, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
        if (pid != 0 && running_)
            finish(running_->id, {}, QStringLiteral("หน้าเว็บเปลี่ยนไประหว่างเตรียมงานพิมพ์"));
    });
}

TPagePdfMaker::~TPagePdfMaker() = default;

int TPagePdfMaker::Make(const QPageLayout& layout, const QPageRanges& ranges, TDone done)
{
    const int id = nextId_++;
    waiting_.append({id, layout, ranges, std::move(done)});
    if (!running_)
        startNext();
    return id;
}

void TPagePdfMaker::Cancel(int id)
{
    if (running_ && running_->id == id) {
        // The engine goes on with it; what it hands over is dropped.
        running_->done = nullptr;
        return;
    }
    waiting_.removeIf([id](const TRequest& request) { return request.id == id; });
}

void TPagePdfMaker::startNext()
{
    // Requests nobody waits for any more are not started.
    while (!waiting_.isEmpty() && !waiting_.first().done)
        waiting_.removeFirst();
    if (waiting_.isEmpty())
        return;
    running_ = waiting_.takeFirst();
    const int id = running_->id;
    if (stopped_) {
        // Answered from the event loop, as the engine's answer would be.
        QTimer::singleShot(0, this, [this, id] { finish(id, {}, PageStoppedWhilePrinting()); });
        return;
    }
    limit_->start();
    QPointer<TPagePdfMaker> self(this);
    page_.printToPdf(
        [self, id](const QByteArray& pdf) {
            // An answer that comes after the request ended another way, or
            // once the maker has gone, reaches no one.
            if (self)
                self->finish(id, pdf,
                             pdf.isEmpty() ? QStringLiteral("เครื่องมือแสดงเว็บไม่ได้สร้างเอกสารให้")
                                           : QString());
        },
        running_->layout, running_->ranges);
}

void TPagePdfMaker::finish(int id, const QByteArray& pdf, const QString& failure)
{
    if (!running_ || running_->id != id)
        return;
    limit_->stop();
    const TDone done = std::move(running_->done);
    running_.reset();
    QPointer<TPagePdfMaker> self(this);
    if (done)
        done(pdf, failure);
    if (self && !running_)
        startNext();
}

void TPagePdfMaker::failAll(const QString& failure)
{
    QPointer<TPagePdfMaker> self(this);
    QList<TDone> waiting;
    if (running_ && running_->done)
        waiting.append(std::move(running_->done));
    running_.reset();
    limit_->stop();
    for (TRequest& request : waiting_)
        if (request.done)
            waiting.append(std::move(request.done));
    waiting_.clear();
    for (const TDone& done : std::as_const(waiting)) {
        done({}, failure);
        if (!self)
            return;
    }
}
