/*
 * Builds a find window with a text box, a default Find Next button and two option boxes. Each
 * click hands the current text, the backward option and the match-case option to the callback
 * given at construction. The window itself keeps no search state between clicks.
 */
#include "shell/browser/FindDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget* parent, TFind find) : QDialog(parent), find_(std::move(find))
{
    // The command's own text, as the menu shows it.
    setWindowTitle(QStringLiteral("ค้นหาข้อความ"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("ข้อความที่ค้นหา:"), this));
    edit_ = new QLineEdit(this);
    row->addWidget(edit_);
    auto* next = new QPushButton(QStringLiteral("ค้นหาต่อไป"), this);
    // As the dialog's default button, it also runs when Enter is pressed in the text box.
    next->setDefault(true);
    row->addWidget(next);
    layout->addLayout(row);
    auto* options = new QHBoxLayout;
    matchCase_ = new QCheckBox(QStringLiteral("ตัวพิมพ์ใหญ่-เล็กต้องตรงกัน"), this);
    up_ = new QCheckBox(QStringLiteral("ค้นหาย้อนขึ้น"), this);
    options->addWidget(matchCase_);
    options->addWidget(up_);
    layout->addLayout(options);
    connect(next, &QPushButton::clicked, this, [this] {
        // With an empty callback, the button does nothing.
        if (find_)
            find_(edit_->text(), up_->isChecked(), matchCase_->isChecked());
    });
}
