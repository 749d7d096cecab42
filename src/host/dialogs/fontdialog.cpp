/*
 * Builds a font chooser in which edit boxes hold the family and size, and the lists beside them
 * only help to fill those boxes. Typing moves the list rows, while a click or an arrow key copies
 * a row into its box; each path ends by redrawing the sample. The sample and the caller read the
 * same choice, which falls back to the opening values wherever a box holds nothing usable.
 * Confirming is refused until both the family and the size are valid.
 */
#include "host/dialogs/fontdialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace host {

namespace {

constexpr double kMinSize = 1;
constexpr double kMaxSize = 1638;
const int kSizes[] = { 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72 };

// A colour patch drawn at the screen's pixel density, so it stays sharp.
QIcon swatch(std::uint32_t bgr, int side, qreal ratio)
{
    // The pixmap is sized in device pixels and then told its ratio, so drawing below uses logical
    // units: side 20 at ratio 2 gives 80 by 40 device pixels.
    QPixmap pm(QSize(side * 2, side) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(toQColor(bgr));
    QPainter p(&pm);
    // A pen of width 0 draws one device pixel at any ratio. The rectangle is shortened by that
    // same pixel, 1 / ratio in logical units, or its right and bottom edges would fall outside the
    // pixmap.
    p.setPen(QPen(QColor(0, 0, 0, 160), 0));
    p.drawRect(QRectF(0, 0, side * 2, side).adjusted(0, 0, -1 / ratio, -1 / ratio));
    return QIcon(pm);
}

QString sizeText(double size)
{
    // The 'g' format drops trailing zeros, so 12 gives "12" and can match a row of the size list,
    // while 10.5 keeps its fraction with the locale's decimal sign.
    return QLocale().toString(size, 'g', 6);
}

// The first item whose text starts with prefix, ignoring case.
QListWidgetItem *firstStartingWith(QListWidget *list, const QString &prefix)
{
    // An empty prefix matches the first item, so clearing the name box moves the list to its top.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().startsWith(prefix, Qt::CaseInsensitive))
            return list->item(i);
    }
    return nullptr;
}

QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

const QList<QPair<QString, std::uint32_t>> &FontDialog::standardColors()
{
    // Red is the low byte, so 0x000080 is maroon and 0x800000 is navy. The list is built once, at
    // the first call, and its names keep the translation in force then.
    static const QList<QPair<QString, std::uint32_t>> colors = {
        { tr("Black"), 0x000000 },
        { tr("Maroon"), 0x000080 },
        { tr("Green"), 0x008000 },
        { tr("Olive"), 0x008080 },
        { tr("Navy"), 0x800000 },
        { tr("Purple"), 0x800080 },
        { tr("Teal"), 0x808000 },
        { tr("Gray"), 0x808080 },
        { tr("Silver"), 0xC0C0C0 },
        { tr("Red"), 0x0000FF },
        { tr("Lime"), 0x00FF00 },
        { tr("Yellow"), 0x00FFFF },
        { tr("Blue"), 0xFF0000 },
        { tr("Fuchsia"), 0xFF00FF },
        { tr("Aqua"), 0xFFFF00 },
        { tr("White"), 0xFFFFFF },
    };
    return colors;
}

FontDialog::FontDialog(QWidget *parent, const FontChoice &initial)
    : QDialog(parent)
    , initial_(initial)
{
    setObjectName(QStringLiteral("fontDialog"));
    setWindowTitle(tr("Font"));

    fontName_ = new QLineEdit(initial.name, this);
    fontName_->setObjectName(QStringLiteral("fontName"));
    fontList_ = new QListWidget(this);
    fontList_->setObjectName(QStringLiteral("fontList"));
    QStringList families;
    for (const QString &f : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(f))
            families.append(f);
    }
    families.sort(Qt::CaseInsensitive);
    fontList_->addItems(families);

    fontSize_ = new QLineEdit(initial.size > 0 ? sizeText(initial.size) : QString(), this);
    fontSize_->setObjectName(QStringLiteral("fontSize"));
    sizeList_ = new QListWidget(this);
    sizeList_->setObjectName(QStringLiteral("sizeList"));
    for (int s : kSizes)
        sizeList_->addItem(QString::number(s));

    fontStyle_ = new QComboBox(this);
    fontStyle_->setObjectName(QStringLiteral("fontStyle"));
    fontStyle_->addItems({ tr("Regular"), tr("Italic"), tr("Bold"), tr("Bold Italic") });
    // The index is a sum, 2 for bold plus 1 for italic, so both together give 3, "Bold Italic".
    // choice() takes it apart again, so the order of the items above must stay as it is.
    fontStyle_->setCurrentIndex((initial.bold ? 2 : 0) + (initial.italic ? 1 : 0));

    fontColor_ = new QComboBox(this);
    fontColor_->setObjectName(QStringLiteral("fontColor"));
    fillColors(initial.color);

    sample_ = new QLabel(QStringLiteral("AaBbYyZz"), this);
    sample_->setObjectName(QStringLiteral("sample"));
    sample_->setAlignment(Qt::AlignCenter);
    const int sampleHeight = fontMetrics().height() * 4;
    // The height is fixed so that a large font in the sample does not resize the dialog.
    sample_->setFixedHeight(sampleHeight);
    sample_->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
    auto *sampleBox = new QGroupBox(tr("Sample"), this);
    auto *sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addWidget(sample_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &FontDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FontDialog::reject);

    // The lists follow their boxes; Tab goes from box to box.
    for (QListWidget *list : { fontList_, sizeList_ }) {
        list->setFocusPolicy(Qt::ClickFocus);
        list->setMinimumHeight(fontMetrics().height() * 8);
    }
    // Whole family names, not cut short.
    fontList_->setMinimumWidth(fontMetrics().averageCharWidth() * 26);
    sizeList_->setMinimumWidth(fontMetrics().averageCharWidth() * 8);
    fontName_->installEventFilter(this);
    fontSize_->installEventFilter(this);
    // textEdited reports typing only, not setText(), so filling a box from its list does not start
    // another search. That is why the handlers that fill a box call showSample() themselves.
    connect(fontName_, &QLineEdit::textEdited, this, &FontDialog::nameEdited);
    connect(fontSize_, &QLineEdit::textEdited, this, &FontDialog::sizeEdited);
    connect(fontList_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        fontName_->setText(item->text());
        showSample();
    });
    connect(sizeList_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        fontSize_->setText(item->text());
        showSample();
    });
    // Connected only now: the index changes made while the boxes were being filled would have run
    // showSample() before sample_ existed.
    connect(fontStyle_, &QComboBox::currentIndexChanged, this, &FontDialog::showSample);
    connect(fontColor_, &QComboBox::currentIndexChanged, this, &FontDialog::showSample);

    auto *grid = new QGridLayout;
    grid->addWidget(buddyLabel(tr("&Font:"), fontName_, this), 0, 0);
    grid->addWidget(fontName_, 1, 0);
    grid->addWidget(fontList_, 2, 0, 3, 1);
    grid->addWidget(buddyLabel(tr("&Size:"), fontSize_, this), 0, 1);
    grid->addWidget(fontSize_, 1, 1);
    grid->addWidget(sizeList_, 2, 1, 3, 1);
    grid->addWidget(buddyLabel(tr("St&yle:"), fontStyle_, this), 0, 2);
    grid->addWidget(fontStyle_, 1, 2);
    grid->addWidget(buddyLabel(tr("&Color:"), fontColor_, this), 2, 2, Qt::AlignBottom);
    grid->addWidget(fontColor_, 3, 2, Qt::AlignTop);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(sampleBox);
    layout->addWidget(buttons);

    setTabOrder(fontName_, fontSize_);
    setTabOrder(fontSize_, fontStyle_);
    setTabOrder(fontStyle_, fontColor_);
    setTabOrder(fontColor_, buttons->button(QDialogButtonBox::Ok));
    setTabOrder(buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel));

    // Text given to the boxes at construction sends no textEdited, so the first list rows and the
    // first sample are set by hand. This must come after every widget is made, since the sample
    // reads all of them.
    nameEdited(fontName_->text());
    sizeEdited(fontSize_->text());
    fontName_->selectAll();
    fontName_->setFocus(Qt::OtherFocusReason);
}

void FontDialog::fillColors(std::uint32_t initial)
{
    const int side = fontMetrics().height();
    fontColor_->setIconSize(QSize(side * 2, side));
    int current = -1;
    for (const auto &[name, bgr] : standardColors()) {
        // The count before the item is added is the index it is about to get.
        if (bgr == initial)
            current = fontColor_->count();
        fontColor_->addItem(swatch(bgr, side, devicePixelRatioF()), name, QVariant::fromValue(bgr));
    }
    if (current < 0) {
        // A colour of its own stays on offer, so confirming keeps it.
        current = fontColor_->count();
        fontColor_->addItem(
            swatch(initial, side, devicePixelRatioF()), tr("Custom"), QVariant::fromValue(initial));
    }
    fontColor_->setCurrentIndex(current);
}

void FontDialog::nameEdited(const QString &text)
{
    // Only the list moves; the typed text is left alone, so a prefix can be typed on. Without a
    // match the former row stays current. A prefix alone is not yet a family: family() wants the
    // whole name.
    if (QListWidgetItem *item = firstStartingWith(fontList_, text.trimmed())) {
        fontList_->setCurrentItem(item);
        fontList_->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
    showSample();
}

void FontDialog::sizeEdited(const QString &text)
{
    const QList<QListWidgetItem *> same = sizeList_->findItems(text.trimmed(), Qt::MatchExactly);
    if (!same.isEmpty()) {
        sizeList_->setCurrentItem(same.first());
        sizeList_->scrollToItem(same.first());
    } else {
        // Clearing the selection leaves the current row in place, so after 12 is changed to 13 the
        // arrow keys still go on from the row of 12.
        sizeList_->clearSelection();
    }
    showSample();
}

QString FontDialog::family() const
{
    const QString typed = fontName_->text().trimmed();
    if (typed.isEmpty())
        return {};
    // This match takes the whole text but ignores case, so a name typed in lower case comes back
    // in the list's spelling.
    const QList<QListWidgetItem *> same = fontList_->findItems(typed, Qt::MatchFixedString);
    if (!same.isEmpty())
        return same.first()->text();
    // The font the dialog was opened with may be one this system only
    // stands in for; it is kept as named.
    if (typed.compare(initial_.name.trimmed(), Qt::CaseInsensitive) == 0)
        return initial_.name;
    return {};
}

double FontDialog::size() const
{
    const QString text = fontSize_->text().trimmed();
    bool ok = false;
    // The locale's form is tried first, then the plain one with a point, so where the comma is the
    // decimal sign both "10,5" and "10.5" give 10.5.
    double v = QLocale().toDouble(text, &ok);
    if (!ok)
        v = text.toDouble(&ok);
    // The finite check is needed for NaN, which is neither below the minimum nor above the maximum
    // and would pass both comparisons.
    if (!ok || !std::isfinite(v) || v < kMinSize || v > kMaxSize)
        return 0;
    return v;
}

FontChoice FontDialog::choice() const
{
    // Starting from the opening choice carries along what the dialog has no control for, such as
    // underline and strikeout. It also lets the sample work while a name or size is half typed.
    FontChoice c = initial_;
    const QString name = family();
    if (!name.isEmpty())
        c.name = name;
    if (const double s = size(); s > 0)
        c.size = s;
    // Indexes 2 and 3 are bold, 1 and 3 are italic.
    c.bold = fontStyle_->currentIndex() >= 2;
    c.italic = fontStyle_->currentIndex() % 2 == 1;
    c.color = fontColor_->currentData().value<std::uint32_t>();
    return c;
}

void FontDialog::accept()
{
    // The family is checked before the size. Either failure keeps the dialog open and selects the
    // text at fault, ready to be typed over.
    if (family().isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
            tr("There is no font with that name.\nChoose a font from the list of fonts."));
        fontName_->setFocus(Qt::OtherFocusReason);
        fontName_->selectAll();
        return;
    }
    if (size() <= 0) {
        QMessageBox::warning(
            this, windowTitle(), tr("The size must be a number from %1 to %2.").arg(kMinSize).arg(kMaxSize));
        fontSize_->setFocus(Qt::OtherFocusReason);
        fontSize_->selectAll();
        return;
    }
    QDialog::accept();
}

// Lets the arrow and page keys work a list while the focus stays in its edit box; the other keys
// go on to the box as usual.
bool FontDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == fontName_ || watched == fontSize_)) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            auto *box = static_cast<QLineEdit *>(watched);
            QListWidget *list = box == fontName_ ? fontList_ : sizeList_;
            // With no current row yet, the first key press only picks the top row, so that row is
            // not skipped. Otherwise the list handles the key itself and moves by its own rules.
            if (!list->currentItem() && list->count() > 0)
                list->setCurrentRow(0);
            else
                QCoreApplication::sendEvent(list, key);
            if (list->currentItem()) {
                box->setText(list->currentItem()->text());
                box->selectAll();
            }
            showSample();
            // The key is used up here, so the edit box does not act on it as well.
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FontDialog::showSample()
{
    const FontChoice c = choice();
    QFont f(c.name);
    // The opening choice may have no size, and Qt refuses a point size of zero or less, so the
    // sample is then drawn at 10 points. choice() still reports the size as it was.
    f.setPointSizeF(c.size > 0 ? c.size : 10);
    f.setBold(c.bold);
    f.setItalic(c.italic);
    sample_->setFont(f);
    QPalette palette = sample_->palette();
    palette.setColor(QPalette::WindowText, toQColor(c.color));
    sample_->setPalette(palette);
}

} // namespace host
