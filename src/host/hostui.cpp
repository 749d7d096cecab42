/*
 * Shows the program's dialogs with Qt, behind a HostUi that can be replaced. MsgBox and InputBox
 * go through ui(), which gives the replacement set by setUi or else the built-in QtHostUi, whose
 * methods use the stored dialog owner when they get no parent. The dialogs are modal. Those that
 * ask for a value return an empty optional on cancel, while the message box gives a button code
 * and the printer setup a bool. Colours pass in and out as 0x00BBGGRR numbers.
 */
#include "hostui.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace host {

namespace {

// The QPointer turns null when the widget is destroyed, so later dialogs open without a parent
// instead of with a dangling one.
QPointer<QWidget> &ownerSlot()
{
    static QPointer<QWidget> owner;
    return owner;
}

// Gives a reference to the pointer itself so that setUi can write it. The replacement is not owned
// and must live until another one or null is set.
HostUi *&uiSlot()
{
    static HostUi *replacement = nullptr;
    return replacement;
}

QWidget *parentOr(QWidget *parent)
{
    return parent ? parent : dialogOwner();
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    // Reached for None and for a value outside the enum.
    return QMessageBox::NoIcon;
}

void prepareFileDialog(QFileDialog &dialog, const FileDialogRequest &request)
{
    // Qt wants this option set before the dialog's other properties.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!request.initDir.isEmpty())
        dialog.setDirectory(request.initDir);
    if (!request.filters.isEmpty()) {
        dialog.setNameFilters(request.filters);
        // The index counts from zero and is clamped: with 3 filters, 7 selects the last and -1 the
        // first. The list must not be empty here, or the upper bound would fall below the lower.
        dialog.selectNameFilter(request.filters.value(qBound(0, request.filterIndex, int(request.filters.size()) - 1)));
    }
    // Comes after initDir so that the folder of an absolute name wins; a relative name is proposed
    // in the folder already set.
    if (!request.fileName.isEmpty()) {
        const QFileInfo proposed(request.fileName);
        if (proposed.isAbsolute()) {
            dialog.setDirectory(proposed.absolutePath());
            dialog.selectFile(proposed.fileName());
        } else {
            dialog.selectFile(request.fileName);
        }
    }
}

std::optional<QString> runFileDialog(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // Accepted without a selection counts as cancelled, and first() needs an entry.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

QIcon swatch(const QColor &color, const QSize &size)
{
    QPixmap pm(size);
    pm.fill(color);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 0, 160));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, so without the -1 its right and bottom edges would fall outside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

// Qt's font dialog has no text colour, so it is embedded as a plain widget
// next to a colour button, under buttons of our own.
class FontColorDialog : public QDialog {
public:
    FontColorDialog(QWidget *parent, const FontChoice &initial) : QDialog(parent), initial_(initial)
    {
        setWindowTitle(QFontDialog::tr("Select Font"));

        fonts_ = new QFontDialog(this);
        fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        // A QDialog is a window of its own even when it has a parent; this flag makes it an
        // ordinary child that the layout can place.
        fonts_->setWindowFlags(Qt::Widget);
        fonts_->setSizeGripEnabled(false);
        if (fonts_->layout())
            fonts_->layout()->setContentsMargins(0, 0, 0, 0);
        QFont f(initial.name);
        // Qt takes no point size of zero or less; the font then keeps its default size.
        if (initial.size > 0)
            f.setPointSizeF(initial.size);
        f.setBold(initial.bold);
        f.setItalic(initial.italic);
        f.setUnderline(initial.underline);
        f.setStrikeOut(initial.strikeout);
        fonts_->setCurrentFont(f);
        // An embedded dialog would hide itself on Escape and swallow Enter;
        // both belong to this dialog.
        fonts_->installEventFilter(this);

        color_ = toQColor(initial.color);
        colorButton_ = new QPushButton(tr("&Colour..."), this);
        colorButton_->setObjectName(QStringLiteral("textColorButton"));
        // Push buttons in a dialog are auto-default, so Enter would open the colour dialog
        // whenever this button had the focus.
        colorButton_->setAutoDefault(false);
        connect(colorButton_, &QPushButton::clicked, this, [this] {
            QColorDialog dialog(color_, this);
            dialog.setOption(QColorDialog::DontUseNativeDialog);
            // color_ changes only here, on an accepted valid colour; cancelling keeps the previous
            // pick.
            if (dialog.exec() == QDialog::Accepted && dialog.selectedColor().isValid()) {
                color_ = dialog.selectedColor();
                showColor();
            }
        });
        showColor();

        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto *colorRow = new QHBoxLayout;
        auto *colorLabel = new QLabel(tr("Text colour:"), this);
        colorLabel->setBuddy(colorButton_);
        colorRow->addWidget(colorLabel);
        colorRow->addWidget(colorButton_);
        colorRow->addStretch();

        auto *layout = new QVBoxLayout(this);
        layout->addWidget(fonts_);
        layout->addLayout(colorRow);
        layout->addWidget(buttons);
        // Changing the window flags hides a widget, and a child hidden that way does not appear
        // with its parent.
        fonts_->show();
    }

    // Reads the result after the dialog was accepted. With an initial size of 11.25, a font size
    // of 11 comes back as 11.25, since both round to 11, while 12 is taken as picked.
    FontChoice choice() const
    {
        const QFont f = fonts_->currentFont();
        FontChoice c;
        c.name = f.family();
        c.size = f.pointSizeF();
        // The dialog offers whole sizes; an untouched fractional size stays.
        if (initial_.size > 0 && std::lround(initial_.size) == std::lround(c.size))
            c.size = initial_.size;
        c.bold = f.bold();
        c.italic = f.italic();
        c.underline = f.underline();
        c.strikeout = f.strikeOut();
        c.color = fromQColor(color_);
        return c;
    }

protected:
    // Keys that the font lists leave unhandled travel up to fonts_, and this filter sees them
    // before the embedded dialog does. Returning true stops them there.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == fonts_ && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Cancel)) {
                reject();
                return true;
            }
            // The keypad's Enter carries KeypadModifier and still counts as plain; Enter with Ctrl
            // or Shift is passed on.
            const bool plain = key->modifiers() == Qt::NoModifier
                || (key->modifiers() == Qt::KeypadModifier && key->key() == Qt::Key_Enter);
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                accept();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    // To be called after each change of color_. The swatch is twice as wide as high and follows
    // the button's font height; the icon size is set too, as the button would otherwise scale the
    // swatch down to its style's size.
    void showColor()
    {
        const int side = colorButton_->fontMetrics().height();
        colorButton_->setIconSize(QSize(side * 2, side));
        colorButton_->setIcon(swatch(color_, QSize(side * 2, side)));
    }

    // Kept for its exact size, which choice() may give back.
    FontChoice initial_;
    // A child of this dialog, so Qt deletes it.
    QFontDialog *fonts_ = nullptr;
    QPushButton *colorButton_ = nullptr;
    QColor color_;
};

} // namespace

QString appTitle()
{
    return QStringLiteral("Scrivlet");
}

int QtHostUi::messageBox(QWidget *parent, const QString &prompt, MsgButtons buttons, MsgIcon icon,
                         const QString &title)
{
    QMessageBox box(parentOr(parent));
    box.setWindowTitle(title.isEmpty() ? appTitle() : title);
    // Keeps a prompt with "<" or "&" in it from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    box.setIcon(qtIcon(icon));
    // Each set names its default and escape buttons, so Enter and Escape have a fixed meaning: for
    // YesNo, Escape is No.
    switch (buttons) {
    case MsgButtons::OkOnly:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return vbOK;
    case QMessageBox::Yes:
        return vbYes;
    case QMessageBox::No:
        return vbNo;
    case QMessageBox::Cancel:
        return vbCancel;
    default:
        break;
    }
    // Closed some other way: as its escape button would.
    switch (buttons) {
    case MsgButtons::OkOnly:
        return vbOK;
    case MsgButtons::YesNo:
        return vbNo;
    default:
        return vbCancel;
    }
}

std::optional<QString> QtHostUi::inputBox(QWidget *parent, const QString &prompt, const QString &title,
                                          const QString &proposed)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parentOr(parent), title.isEmpty() ? appTitle() : title, prompt,
                                               QLineEdit::Normal, proposed, &ok);
    // ok tells a confirmed empty text from a cancelled dialog.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtHostUi::openFile(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parentOr(parent));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Accepts only a file that exists; saveFile uses AnyFile so that a new name can be typed.
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepareFileDialog(dialog, request);
    return runFileDialog(dialog);
}

std::optional<QString> QtHostUi::saveFile(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parentOr(parent));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    prepareFileDialog(dialog, request);
    return runFileDialog(dialog);
}

std::optional<std::uint32_t> QtHostUi::chooseColor(QWidget *parent, std::uint32_t initial)
{
    QColorDialog dialog(toQColor(initial), parentOr(parent));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return fromQColor(dialog.selectedColor());
}

std::optional<FontChoice> QtHostUi::chooseFont(QWidget *parent, const FontChoice &initial)
{
    FontColorDialog dialog(parentOr(parent), initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

// The dialog works on the caller's printer, so the accepted settings are in that object
// afterwards.
bool QtHostUi::setupPrinter(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parentOr(parent));
    return dialog.exec() == QDialog::Accepted;
}

HostUi &ui()
{
    static QtHostUi qtUi;
    // Looked up on every call, so setUi takes effect with the next dialog.
    HostUi *replacement = uiSlot();
    return replacement ? *replacement : qtUi;
}

void setUi(HostUi *replacement)
{
    uiSlot() = replacement;
}

int MsgBox(const QString &prompt, MsgButtons buttons, MsgIcon icon, const QString &title)
{
    return ui().messageBox(dialogOwner(), prompt, buttons, icon, title);
}

// Cancel and a confirmed empty line both come back as the empty text; a caller that must tell them
// apart needs ui().inputBox.
QString InputBox(const QString &prompt, const QString &title, const QString &proposed)
{
    return ui().inputBox(dialogOwner(), prompt, title, proposed).value_or(QString());
}

void setDialogOwner(QWidget *owner)
{
    ownerSlot() = owner;
}

QWidget *dialogOwner()
{
    return ownerSlot().data();
}

// Red sits in the lowest byte: 0x0000FF is red and 0xFF0000 blue. The top byte is ignored.
QColor toQColor(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::uint32_t fromQColor(const QColor &c)
{
    // Alpha is dropped. Red 255, green 128, blue 0 gives 0x0080FF.
    const QColor rgb = c.toRgb();
    return std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) | (std::uint32_t(rgb.blue()) << 16);
}

} // namespace host
