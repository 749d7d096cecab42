// The About box: the program's name and the readme from the program's folder.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace host {
class RichTextBox;
}

namespace output {

class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Label2 = nullptr;
    host::RichTextBox *text1 = nullptr;
    QPushButton *cmdOK = nullptr;

    // The readme file this box shows.
    static QString ReadmePath();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void Load();
};

// Shows the About box modally over owner; returns when it has closed.
void ShowAbout(QWidget *owner);

} // namespace output
