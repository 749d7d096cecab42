/*
 * Keeps a tree of nodes addressed by string keys and reports expansions, clicks and key releases
 * as signals. AddNode records an item in nodes_ and then either puts it in the widget or, while a
 * Batch is open, parks it in waiting_ under its parent. Flush moves the parked items in, one bulk
 * insert per parent. Until then a parked item can be found by key but belongs to no widget, so
 * code that reads children or deletes nodes has to look in waiting_ as well.
 */
#include "host/controls/treeview.h"

#include <QKeyEvent>

namespace host {

namespace {
// Kept in column 0 of each item. The image's key has a role of its own because a QIcon cannot be
// turned back into it.
constexpr int KeyRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int HostPathRole = Qt::UserRole + 2;
} // namespace

void ImageList::Add(const QString &key, const QIcon &picture)
{
    // Tested before the insert below, which would make it always true. Adding a key again replaces
    // its picture and keeps its place in keys_.
    if (!pictures_.contains(key))
        keys_.append(key);
    pictures_.insert(key, picture);
}

TreeView::TreeView(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    // Fires for expansions made in code too, so SetExpanded can raise Expand.
    connect(
        this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { emit Expand(KeyOf(item)); });
    connect(this, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem *item) { emit NodeClick(KeyOf(item)); });
}

TreeView::~TreeView()
{
    // Parked items have no parent or widget to delete them; the attached ones go with QTreeWidget.
    for (const QList<QTreeWidgetItem *> &children : std::as_const(waiting_))
        qDeleteAll(children);
}

// False for a parked item and for anything below one, since neither has a tree widget yet.
bool TreeView::attached(const QTreeWidgetItem *item) const
{
    return item->treeWidget() == this;
}

HostError TreeView::AddNode(const QString &relative, int relationship, const QString &key,
    const QString &text, const QString &image, const QString &hostPath)
{
    // The checks all come before the item is created, so a refused call leaves the tree as it was.
    if (nodes_.contains(key))
        return HostError::standard(ErrKeyNotUnique);
    QTreeWidgetItem *parent = nullptr;
    if (!relative.isEmpty()) {
        if (relationship != tvwChild)
            return HostError::standard(ErrInvalidCall);
        parent = nodes_.value(relative);
        if (!parent)
            return HostError::standard(ErrElementNotFound);
    }
    // Without an image list any image key is accepted and stored, but no icon is set.
    if (!image.isEmpty() && images_ && !images_->contains(image))
        return HostError::standard(ErrElementNotFound);

    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    item->setData(0, ImageRole, image);
    item->setToolTip(0, text);
    if (!hostPath.isEmpty())
        item->setData(0, HostPathRole, hostPath);
    if (images_ && !image.isEmpty())
        item->setIcon(0, images_->picture(image));
    nodes_.insert(key, item);
    if (!parent) {
        // A top-level item is never parked, and adding one first brings in whatever waits, even
        // inside a batch.
        Flush();
        addTopLevelItem(item);
    } else if (batchDepth_ > 0 && attached(parent)) {
        auto it = waiting_.find(parent);
        if (it == waiting_.end()) {
            waitingParents_.append(parent);
            it = waiting_.insert(parent, {});
        }
        it->append(item);
    } else {
        // Outside a batch, or under a parent that is itself parked. In a batch that adds a1 to an
        // attached A and then b to a1, a1 waits under A while b joins a1 at once; Flush then
        // inserts a1 with b already in it.
        parent->addChild(item);
    }
    return HostError::ok();
}

void TreeView::Flush()
{
    // Both members are emptied before the widget is touched, so a nested Flush finds nothing to
    // insert twice. The list gives the order of parents, which the hash does not keep.
    const QList<QTreeWidgetItem *> parents = std::exchange(waitingParents_, {});
    QHash<QTreeWidgetItem *, QList<QTreeWidgetItem *>> waiting = std::exchange(waiting_, {});
    if (parents.isEmpty())
        return;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    for (QTreeWidgetItem *parent : parents)
        parent->addChildren(waiting.value(parent));
    // Back to the earlier state rather than to true, as the caller may have turned updates off.
    setUpdatesEnabled(updates);
}

void TreeView::ClearNodes()
{
    for (const QList<QTreeWidgetItem *> &children : std::as_const(waiting_))
        qDeleteAll(children);
    waiting_.clear();
    waitingParents_.clear();
    nodes_.clear();
    clear();
}

HostError TreeView::SetExpanded(const QString &key, bool expanded)
{
    QTreeWidgetItem *item = nodes_.value(key);
    if (!item)
        return HostError::standard(ErrElementNotFound);
    // An item outside the widget ignores setExpanded, and this one or its children may still be
    // parked.
    Flush();
    item->setExpanded(expanded);
    return HostError::ok();
}

bool TreeView::Expanded(const QString &key) const
{
    const QTreeWidgetItem *item = nodes_.value(key);
    return item && item->isExpanded();
}

QStringList TreeView::ChildKeys(const QString &key) const
{
    QStringList keys;
    if (key.isEmpty()) {
        for (int i = 0; i < topLevelItemCount(); ++i)
            keys.append(KeyOf(topLevelItem(i)));
        return keys;
    }
    QTreeWidgetItem *item = nodes_.value(key);
    if (!item)
        return keys;
    for (int i = 0; i < item->childCount(); ++i)
        keys.append(KeyOf(item->child(i)));
    // Parked children follow the attached ones, the order Flush will give them.
    for (const QTreeWidgetItem *child : waiting_.value(item))
        keys.append(KeyOf(child));
    return keys;
}

QString TreeView::NodeText(const QString &key) const
{
    const QTreeWidgetItem *item = nodes_.value(key);
    return item ? item->text(0) : QString();
}

QString TreeView::NodeImage(const QString &key) const
{
    const QTreeWidgetItem *item = nodes_.value(key);
    return item ? item->data(0, ImageRole).toString() : QString();
}

QString TreeView::NodeHostPath(const QString &key) const
{
    const QTreeWidgetItem *item = nodes_.value(key);
    return item ? item->data(0, HostPathRole).toString() : QString();
}

QString TreeView::KeyOf(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

TreeView::Batch::Batch(TreeView &tree)
    : tree_(tree)
{
    ++tree_.batchDepth_;
}

// Batches nest, and the outermost one to end does the insert. The tree must outlive them.
TreeView::Batch::~Batch()
{
    if (--tree_.batchDepth_ == 0)
        tree_.Flush();
}

void TreeView::keyPressEvent(QKeyEvent *event)
{
    // Enter on a current item counts as a click and does not reach QTreeWidget.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        emit NodeClick(KeyOf(currentItem()));
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TreeView::keyReleaseEvent(QKeyEvent *event)
{
    QTreeWidget::keyReleaseEvent(event);
    // A held key can produce repeated releases; KeyUp is raised for the real one.
    if (!event->isAutoRepeat())
        emit KeyUp(virtualKeyCode(event->key()), shiftState(event->modifiers()));
}

int virtualKeyCode(int qtKey)
{
    // Relies on Qt numbering each of these ranges without gaps: F5 gives 112 + 4 = 116. A key with
    // no entry gives 0, and KeyUp is still raised with it.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

int shiftState(Qt::KeyboardModifiers modifiers)
{
    // The bits add up, so Shift with Alt gives 1 + 4 = 5; other modifiers are ignored.
    int state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= 1;
    if (modifiers & Qt::ControlModifier)
        state |= 2;
    if (modifiers & Qt::AltModifier)
        state |= 4;
    return state;
}

} // namespace host
