/*
 * Builds the texts and the notice shown once the page's renderer has ended. PageStoppedReason
 * turns the engine's termination status into a reason, which PageStoppedStatus and
 * TStoppedPageNotice then frame with the shared title and reload hint: on one line for the status
 * line, or as three paragraphs for the page's area.
 */
#include "shell/browser/StoppedPage.h"

namespace {

const QString stoppedTitle = QStringLiteral("หน้าเว็บนี้หยุดทำงาน");
const QString reloadHint = QStringLiteral("กด โหลดใหม่ (เรียกข้อมูลซ้ำ) เพื่อเปิดหน้านี้อีกครั้ง");

} // namespace

QString PageStoppedReason(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    // The code suffix is appended only for the abnormal, crashed and unlisted statuses; normal and
    // killed endings return without it.
    const QString code = QStringLiteral(" (รหัส %1)").arg(exitCode);
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        return QStringLiteral("ตัวแสดงหน้าเว็บจบการทำงาน");
    case QWebEnginePage::AbnormalTerminationStatus:
        return QStringLiteral("ตัวแสดงหน้าเว็บจบการทำงานอย่างผิดปกติ") + code;
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("ตัวแสดงหน้าเว็บขัดข้อง") + code;
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("ตัวแสดงหน้าเว็บถูกสั่งปิด");
    }
    // Reached only for a status outside the four handled cases.
    return QStringLiteral("ตัวแสดงหน้าเว็บจบการทำงานโดยไม่ทราบสาเหตุ") + code;
}

QString PageStoppedStatus(const QString& reason)
{
    return stoppedTitle + QStringLiteral(": ") + reason + QStringLiteral(" ") + reloadHint;
}

QString PageStoppedRefusal()
{
    return stoppedTitle + QStringLiteral(": ใช้คำสั่งนี้ไม่ได้จนกว่าจะโหลดหน้าใหม่ (เรียกข้อมูลซ้ำ)");
}

TStoppedPageNotice::TStoppedPageNotice(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("StoppedPageNotice"));
    // Plain text keeps a reason from being read as markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(24);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
}

void TStoppedPageNotice::ShowReason(const QString& reason)
{
    // Kept so that Reason() can return the bare reason without the title and hint.
    reason_ = reason;
    setText(stoppedTitle + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n") + reloadHint);
}
