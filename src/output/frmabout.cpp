#include "frmabout.h"

#include "host/controls/pictures.h"
#include "host/controls/richtextbox.h"
#include "host/controls/units.h"
#include "host/controls/wordwrap.h"
#include "host/dialogs/hostui.h"
#include "host/files/documentfile.h"
#include "host/files/textcodec.h"
#include "host/system/busypointer.h"
#include "host/system/framehints.h"
#include "host/system/process.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace output {

namespace {
// The controls' extent plus their margin; the box keeps this client size.
constexpr int kClientWidth = 6735;
constexpr int kClientHeight = 4545;
} // namespace

FrmAbout::FrmAbout(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Scrivlet 1.0"));
    setModal(true);
    createControls();
    setFixedSize(host::twipsToPixelsX(kClientWidth, this), host::twipsToPixelsY(kClientHeight, this));
    Load();
}

QString FrmAbout::ReadmePath()
{
    return host::programFolder() + QStringLiteral("/readme.txt");
}

void FrmAbout::createControls()
{
    text1 = new host::RichTextBox(this);
    text1->setObjectName(QStringLiteral("text1"));
    text1->setAccessibleName(QStringLiteral("Readme"));
    text1->SetFontName(QStringLiteral("MS Sans Serif"));
    text1->SetFontSize(host::Currency::fromDouble(8.5));
    text1->SetBackColor(host::fromQColor(palette().color(QPalette::Button)));
    text1->setReadOnly(true);
    host::WrapAtWords(*text1);
    text1->installEventFilter(this);
    text1->viewport()->installEventFilter(this);
    host::placeTwips(text1, 120, 960, 6495, 3015);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const int side = host::twipsToPixelsX(480, this);
    Image1->setPixmap(host::picture(QStringLiteral("app")).pixmap(QSize(side, side), devicePixelRatioF()));
    host::placeTwips(Image1, 120, 240, 480, 480);

    Label1 = new QLabel(QStringLiteral("Scrivlet 1.01"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big(QStringLiteral("Arial"));
    big.setPointSizeF(21.75);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    host::placeTwips(Label1, 120, 120, 6375, 615);

    Label2 = new QLabel(QStringLiteral("A plain-text editor that keeps every line you write."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setAttribute(Qt::WA_TranslucentBackground);
    host::placeTwips(Label2, 360, 720, 5895, 255);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    host::placeTwips(cmdOK, 2760, 4080, 1065, 345);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    cmdOK->setFocus();
}

// The readme is read afresh at every opening; a missing or unreadable one
// leaves the box empty.
void FrmAbout::Load()
{
    QByteArray text;
    {
        host::BusyPointer busy;
        if (host::readDocumentBytes(ReadmePath(), host::TextCodec::system(), &text))
            text.clear();
    }
    text1->SetTextBytes(text);
}

// The readme box takes no keys: Tab and Shift+Tab still move the focus,
// and Enter and Escape still close the box.
bool FrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != text1 && watched != text1->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            focusNextPrevChild(key == Qt::Key_Tab);
        else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            cmdOK->click();
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void FrmAbout::keyPressEvent(QKeyEvent *event)
{
    // The box closes only through OK; Escape is taken as OK.
    if (event->key() == Qt::Key_Escape) {
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmAbout::showEvent(QShowEvent *event)
{
    // The show event comes before the window is mapped, which is when the
    // window manager reads the frame asked for. Should the request fail,
    // the box keeps the frame that Qt asked for.
    host::frameWithoutControlBox(this);
    QDialog::showEvent(event);
    if (QScreen *s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void ShowAbout(QWidget *owner)
{
    FrmAbout box(owner);
    box.exec();
}

} // namespace output
