#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QSizeF>

#include <memory>

class QAction;
class QLabel;
class QPdfDocument;
class QStackedWidget;
class TPdfBytes;

// The pages of a PDF one under the other, drawn when they come into view.
// Only the drawn pages that fit in keptBytesLimit stay for the next paint
// (the newest first; the pages in view always), so a document of any length
// takes the same memory.
class TPdfPagesView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr qint64 keptBytesLimit = 48 * 1024 * 1024;

    explicit TPdfPagesView(QWidget* parent = nullptr);

    // The document shown, not owned; null shows nothing.
    void SetDocument(QPdfDocument* document);
    // The size of a page on the screen: 1 is its size on paper.
    void SetZoom(double zoom);
    double Zoom() const { return zoom_; }
    // The zoom at which the widest page fills the view's width.
    void FitWidth();
    // The first page in view, 0-based.
    int CurrentPage() const;
    void ShowPage(int page);

    // The pages drawn and kept now, and their memory.
    int KeptPages() const { return int(kept_.size()); }
    qint64 KeptBytes() const;
    // How many times a page has been drawn since the document was set.
    int PagesDrawn() const { return drawn_; }

signals:
    void CurrentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct TKept
    {
        int page;
        QImage image;
    };
    double pixelsPerPoint() const;
    QSize pageSize(int page) const;
    void relayout();
    QImage pageImage(int page, const QList<int>& inView);

    QPdfDocument* document_ = nullptr;
    QList<QSizeF> points_;
    // The top of every page, and the bottom of the last, in pixels.
    QList<qint64> tops_;
    int widest_ = 0;
    double zoom_ = 1.0;
    bool fitWidth_ = true;
    QList<TKept> kept_;
    int drawn_ = 0;
    int current_ = -1;
};

// The print preview of a page: the engine's PDF of it, page by page, with
// the Print and page setup commands. It shows what it is told: that the
// PDF is being made, the PDF, or why there is none.
class TPrintPreviewDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int pageCount READ PageCount)
public:
    explicit TPrintPreviewDialog(QWidget* parent = nullptr);
    ~TPrintPreviewDialog() override;

    void ShowPreparing();
    void ShowPdf(const QByteArray& pdf);
    void ShowFailure(const QString& message);

    // The pages shown; 0 while there are none.
    int PageCount() const;
    // The size of a page shown, in points.
    QSizeF PageSize(int page) const;
    TPdfPagesView* Pages() const { return pages_; }
    QAction* PrintAction() const { return print_; }
    QAction* PageSetupAction() const { return pageSetup_; }
    // What the preview says instead of the pages.
    QString Message() const;

signals:
    void PrintRequested();
    void PageSetupRequested();

private:
    void showMessage(const QString& text);
    void updatePageLabel();

    std::unique_ptr<TPdfBytes> pdf_;
    QStackedWidget* stack_;
    QLabel* message_;
    TPdfPagesView* pages_;
    QLabel* pageLabel_;
    QAction* print_;
    QAction* pageSetup_;
    QAction* zoomIn_;
    QAction* zoomOut_;
    QAction* fitWidth_;
};
