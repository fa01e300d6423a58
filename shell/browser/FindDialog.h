#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;

// A small find window over a page, left open between searches: each Find
// Next hands the text and the options to `find`.
class TFindDialog : public QDialog
{
public:
    using TFind = std::function<void(const QString& text, bool backward, bool caseSensitive)>;

    TFindDialog(QWidget* parent, TFind find);

private:
    TFind find_;
    QLineEdit* edit_;
    QCheckBox* matchCase_;
    QCheckBox* up_;
};
