// The font dialog: family, size, style and text colour in one window, with
// a sample. Usable from the keyboard alone: type a family, Tab to the size,
// Enter confirms and Escape cancels; the arrow keys in a box move through
// its list.
#pragma once

#include "host/dialogs/hostui.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace host {

class FontDialog : public QDialog {
    Q_OBJECT
public:
    FontDialog(QWidget *parent, const FontChoice &initial);

    // What the dialog shows now.
    FontChoice choice() const;

    // The colours offered, 0x00BBGGRR, with their names.
    static const QList<QPair<QString, std::uint32_t>> &standardColors();

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillColors(std::uint32_t initial);
    void nameEdited(const QString &text);
    void sizeEdited(const QString &text);
    // The family the name box stands for; empty when there is none.
    QString family() const;
    // The size in the size box; 0 when it is no size.
    double size() const;
    void showSample();

    FontChoice initial_;
    QLineEdit *fontName_;
    QListWidget *fontList_;
    QLineEdit *fontSize_;
    QListWidget *sizeList_;
    QComboBox *fontStyle_;
    QComboBox *fontColor_;
    QLabel *sample_;
};

} // namespace host
