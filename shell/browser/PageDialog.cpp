/*
 * Builds the one dialog a page asks for: PageDialogText cuts the message, and the kind picks the
 * icon, the button labels, whether an answer box is shown and whether there is a reject button. A
 * leave-page question shows the program's own text instead of the page's message. The caller runs
 * the dialog, then reads Value and StopChosen, which look only at the boxes the constructor made.
 */
#include "shell/browser/PageDialog.h"

#include "toolkit/StandardIcons.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Wide enough for a sentence, narrow enough for any screen.
constexpr int messageWidth = 420;

} // namespace

QString PageDialogText(const QString& message)
{
    QString text = message.left(TPageDialog::TextLimit);
    // Text past TextLimit was dropped, so the ellipsis is owed even when the line count stays
    // under LineLimit.
    bool cut = text.size() < message.size();
    qsizetype lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n')
            continue;
        // With a 30-line message, the 25th newline brings the count to 26, so the text is cut at
        // that newline, leaving 25 lines.
        if (++lines > TPageDialog::LineLimit) {
            text.truncate(i);
            cut = true;
            break;
        }
    }
    // Half of a surrogate pair left at the cut would show as a box.
    if (cut && !text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    // The ellipsis comes after the cut, so the result can be one character longer than TextLimit.
    if (cut)
        text += QChar(0x2026);
    return text;
}

QString TPageDialog::StopText()
{
    return QStringLiteral("ไม่ให้หน้านี้เปิดกล่องโต้ตอบอีก");
}

QString TPageDialog::PrintAgainText()
{
    return QStringLiteral("หน้านี้ขอพิมพ์อีกครั้ง จะพิมพ์หรือไม่");
}

QString TPageDialog::LeavePageText()
{
    return QStringLiteral("จะออกจากหน้านี้หรือไม่ สิ่งที่แก้ไขไว้อาจยังไม่ได้บันทึก");
}

bool TPageDialog::IsLeavePageQuestion(const QString& message)
{
    // The engine's own text, translated as the engine translates it.
    static const char* const question =
        "Are you sure you want to leave this page? Changes that you made may not be saved.";
    // Matches the engine's question whether or not a translation for it is loaded.
    return message == QLatin1String(question) ||
           message == QCoreApplication::translate("QWebEnginePage", question);
}

TPageDialog::TPageDialog(TKind kind, const QString& caption, const QString& message,
                         const QString& value, bool offerStop, QWidget* parent)
    : QDialog(parent), kind_(kind)
{
    setObjectName(QStringLiteral("PageDialog"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);

    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    const QStyle::StandardPixmap picture =
        kind == TKind::Alert ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxQuestion;
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(StandardIcon(picture).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("Message"));
    // Plain text, so markup in a page's message shows as written rather than being rendered.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setMaximumWidth(messageWidth);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A leave-page question ignores `message` and shows the program's own wording.
    message_->setText(PageDialogText(kind == TKind::LeavePage ? LeavePageText() : message));
    row->addWidget(message_, 1);
    layout->addLayout(row);

    if (kind == TKind::Prompt) {
        value_ = new QLineEdit(this);
        value_->setObjectName(QStringLiteral("Value"));
        value_->setText(value);
        value_->selectAll();
        layout->addWidget(value_);
    }
    if (offerStop) {
        stop_ = new QCheckBox(StopText(), this);
        stop_->setObjectName(QStringLiteral("StopDialogs"));
        layout->addWidget(stop_);
    }

    auto* buttons = new QDialogButtonBox(this);
    QString yes = QStringLiteral("ตกลง");
    QString no = QStringLiteral("ยกเลิก");
    // Only PrintAgain and LeavePage override the default pair of labels.
    if (kind == TKind::PrintAgain) {
        yes = QStringLiteral("พิมพ์");
        no = QStringLiteral("ไม่พิมพ์");
    } else if (kind == TKind::LeavePage) {
        yes = QStringLiteral("ออก");
        no = QStringLiteral("อยู่ต่อ");
    }
    accept_ = buttons->addButton(yes, QDialogButtonBox::AcceptRole);
    accept_->setObjectName(QStringLiteral("Accept"));
    // An alert has a single button, so reject_ stays null for it.
    if (kind != TKind::Alert) {
        reject_ = buttons->addButton(no, QDialogButtonBox::RejectRole);
        reject_->setObjectName(QStringLiteral("Reject"));
    }
    accept_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog takes its content's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The prompt's default answer is already selected, so typing replaces it.
    if (value_)
        value_->setFocus();
    else
        accept_->setFocus();
}

QString TPageDialog::Value() const
{
    // Empty for every kind but a prompt.
    return value_ ? value_->text() : QString();
}

bool TPageDialog::StopChosen() const
{
    return stop_ && stop_->isChecked();
}
