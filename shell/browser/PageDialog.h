#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The text a page's dialog shows of a page's message: at most TextLimit
// characters and LineLimit lines, cut with an ellipsis, so that whatever a
// page sends, the dialog fits on the screen.
QString PageDialogText(const QString& message);

// One dialog that a page asks for: its alert, confirm or prompt, the
// question whether to leave it (which the engine asks for a page that
// wants to be asked), or the question before it prints again. The
// message is plain text, never markup. From the page's second dialog on it
// offers, in a check box, to stop the page's further dialogs. Its caption
// is the browser window's.
class TPageDialog : public QDialog
{
    Q_OBJECT
public:
    enum class TKind { Alert, Confirm, Prompt, LeavePage, PrintAgain };

    static constexpr int TextLimit = 1500;
    static constexpr int LineLimit = 25;

    // `value` is a prompt's default answer; `offerStop` shows the check box.
    TPageDialog(TKind kind, const QString& caption, const QString& message, const QString& value,
                bool offerStop, QWidget* parent);

    TKind Kind() const { return kind_; }
    // The prompt's answer.
    QString Value() const;
    // The user ticked the check box that stops the page's dialogs.
    bool StopChosen() const;

    // The parts, for the tests to act as the user does: the check box is
    // null when not offered, the answer box when not a prompt.
    QLabel* Message() const { return message_; }
    QCheckBox* StopBox() const { return stop_; }
    QLineEdit* ValueBox() const { return value_; }
    QPushButton* AcceptButton() const { return accept_; }
    // Null for an alert, which has one button.
    QPushButton* RejectButton() const { return reject_; }

    // The texts of the dialog.
    static QString StopText();
    static QString PrintAgainText();
    static QString LeavePageText();
    // Whether a confirm's message is the one the engine asks whether to
    // leave a page with.
    static bool IsLeavePageQuestion(const QString& message);

private:
    TKind kind_;
    QLabel* message_;
    QLineEdit* value_ = nullptr;
    QCheckBox* stop_ = nullptr;
    QPushButton* accept_;
    QPushButton* reject_ = nullptr;
};
