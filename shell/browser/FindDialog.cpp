#include "shell/browser/FindDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget* parent, TFind find) : QDialog(parent), find_(std::move(find))
{
    setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Find what:"), this));
    edit_ = new QLineEdit(this);
    row->addWidget(edit_);
    auto* next = new QPushButton(QStringLiteral("Find Next"), this);
    next->setDefault(true);
    row->addWidget(next);
    layout->addLayout(row);
    auto* options = new QHBoxLayout;
    matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
    up_ = new QCheckBox(QStringLiteral("Up"), this);
    options->addWidget(matchCase_);
    options->addWidget(up_);
    layout->addLayout(options);
    connect(next, &QPushButton::clicked, this, [this] {
        if (find_)
            find_(edit_->text(), up_->isChecked(), matchCase_->isChecked());
    });
}
