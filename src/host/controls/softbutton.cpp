/*
 * Builds a flat picture button from measures in twips and describes it to assistive technology
 * according to its kind. The first button made registers a factory with Qt; when Qt wants the
 * interface of an object, the factory matches the class name and wraps the button. The wrapper
 * asks the button for its kind at each query, so a later setKind shows in the next answer.
 */
#include "host/controls/softbutton.h"

#include "host/controls/units.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace host {

namespace {

// Qt's own interface for a tool button calls every one without a menu of
// its own a push button; a menu button or a title says what it is here.
class SoftButtonAccessible : public QAccessibleWidget {
public:
    explicit SoftButtonAccessible(SoftButton *button)
        : QAccessibleWidget(button, roleOf(button->kind()))
    {
    }

    static QAccessibleInterface *factory(const QString &className, QObject *object)
    {
        // The name is the one Qt's meta-object records, namespace included, so the cast is right
        // once it matches. A null answer lets Qt go on looking elsewhere.
        if (className == QLatin1String("host::SoftButton") && object && object->isWidgetType())
            return new SoftButtonAccessible(static_cast<SoftButton *>(object));
        return nullptr;
    }

    // The base was given a role when it was built; asking again keeps the answer right after the
    // kind changes.
    QAccessible::Role role() const override { return roleOf(button()->kind()); }

    // The description is compared with both strings because they can differ: a tooltip "Find &&
    // Replace" gives the name "Find & Replace", so only the second test catches it.
    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = button()->text();
        // The tooltip is already the name; said twice it is noise.
        if (t == QAccessible::Description && (s == button()->accessibleName() || s == button()->toolTip()))
            s.clear();
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->kind() == SoftButton::Kind::Menu)
            s.hasPopup = true;
        if (button()->isDown())
            s.pressed = true;
        return s;
    }

    QStringList actionNames() const override
    {
        switch (button()->kind()) {
        case SoftButton::Kind::Command:
            return { pressAction() };
        case SoftButton::Kind::Menu:
            return { showMenuAction() };
        case SoftButton::Kind::Title:
            break;
        }
        return {};
    }

    // An action counts only if the present kind offers it, so a title, whose list is empty,
    // ignores them all. click() does nothing on a disabled button.
    void doAction(const QString &actionName) override
    {
        if (actionNames().contains(actionName))
            button()->click();
    }

private:
    // Static because the constructor calls it before the base class exists.
    static QAccessible::Role roleOf(SoftButton::Kind kind)
    {
        switch (kind) {
        case SoftButton::Kind::Command:
            break;
        case SoftButton::Kind::Menu:
            return QAccessible::ButtonMenu;
        case SoftButton::Kind::Title:
            return QAccessible::StaticText;
        }
        return QAccessible::Button;
    }

    SoftButton *button() const { return static_cast<SoftButton *>(widget()); }
};

} // namespace

SoftButton::SoftButton(QWidget *parent, const QString &objectName, const QIcon &picture,
    const QString &toolTip, int leftTwips, int topTwips, int widthTwips, int heightTwips)
    : QToolButton(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(SoftButtonAccessible::factory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(objectName);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(toolTip);
    // A tooltip shows "&&" as it is written; a screen reader should say one.
    setAccessibleName(QString(toolTip).replace(QLatin1String("&&"), QLatin1String("&")));
    setIcon(picture);
    // The geometry has to be set before the icon size, which is worked out from width() and
    // height().
    setGeometry(twipsToPixelsX(leftTwips, parent), twipsToPixelsY(topTwips, parent),
        twipsToPixelsX(widthTwips, parent), twipsToPixelsY(heightTwips, parent));
    // Room for the raised frame around the picture.
    const int side = std::min(width(), height());
    // A shorter side of 25 pixels gives a padding of 3 and an icon of 19; a side of 4 gives a
    // padding of 2, and the icon is held at 1 rather than 0.
    const int padding = std::max(2, side / 8);
    const int iconSide = std::max(1, side - 2 * padding);
    setIconSize(QSize(iconSide, iconSide));
    connect(this, &QToolButton::clicked, this, &SoftButton::Click);
}

void SoftButton::setKind(Kind kind)
{
    kind_ = kind;
    // Set in both directions, so a title turned back into a command can be reached by Tab again.
    setFocusPolicy(kind == Kind::Title ? Qt::NoFocus : Qt::TabFocus);
}

} // namespace host
