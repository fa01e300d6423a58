#pragma once

#include <QLabel>
#include <QString>
#include <QWebEnginePage>

// What the window says, in Thai, once the process that shows its page (the
// engine's renderer) has ended: why, in the engine's words (ended normally
// or abnormally, crashed, killed), with its exit code where it means
// something.
QString PageStoppedReason(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
// The status line's text for a page that stopped for `reason`.
QString PageStoppedStatus(const QString& reason);
// The status line's answer to a command that needs the page while it has
// stopped.
QString PageStoppedRefusal();

// What the page's area shows instead of a page that has stopped: that it
// stopped, why, and that Refresh loads it again.
class TStoppedPageNotice : public QLabel
{
public:
    explicit TStoppedPageNotice(QWidget* parent = nullptr);
    void ShowReason(const QString& reason);
    const QString& Reason() const { return reason_; }

private:
    QString reason_;
};
