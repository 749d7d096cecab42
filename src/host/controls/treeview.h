// A tree of nodes addressed by unique keys, with pictures from an image
// list: the tree view the file viewer shows. Adds can be batched, so that a
// long walk reaches the view in one step per parent instead of one per node.
#pragma once

#include "host/base/errors.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

namespace host {

// Pictures by key, in the order added.
class ImageList {
public:
    void Add(const QString &key, const QIcon &picture);
    int Count() const { return int(keys_.size()); }
    QStringList keys() const { return keys_; }
    QIcon picture(const QString &key) const { return pictures_.value(key); }
    bool contains(const QString &key) const { return pictures_.contains(key); }

private:
    QStringList keys_;
    QHash<QString, QIcon> pictures_;
};

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    // The new node becomes the last child of its relative.
    static constexpr int tvwChild = 4;

    explicit TreeView(QWidget *parent = nullptr);
    ~TreeView() override;

    void SetImageList(const ImageList *images) { images_ = images; }

    // Adds a node: at the top level when relative is empty, else as given by
    // relationship (only tvwChild is offered). Fails when the key is already
    // present, the relative names no node, or the image names no picture.
    // hostPath, where given, is the file or folder the node stands for. The
    // node's tooltip is its whole text, which a narrow pane may cut.
    HostError AddNode(const QString &relative, int relationship, const QString &key, const QString &text,
        const QString &image, const QString &hostPath = QString());
    void ClearNodes();
    int NodeCount() const { return int(nodes_.size()); }
    bool HasNode(const QString &key) const { return nodes_.contains(key); }
    // False collapses the node.
    HostError SetExpanded(const QString &key, bool expanded);
    bool Expanded(const QString &key) const;

    // Keys of a node's children in their order; of the top-level nodes for "".
    QStringList ChildKeys(const QString &key) const;
    QString NodeText(const QString &key) const;
    QString NodeImage(const QString &key) const;
    // The host path given when the node was added, or the empty text.
    QString NodeHostPath(const QString &key) const;
    QString KeyOf(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *ItemOf(const QString &key) const { return nodes_.value(key); }

    // While a batch is open, adds under nodes already on show wait and are
    // handed to the view together when the outermost batch ends.
    class Batch {
    public:
        explicit Batch(TreeView &tree);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        TreeView &tree_;
    };
    // Hands the waiting adds to the view now.
    void Flush();

signals:
    // A node's children are about to show.
    void Expand(const QString &key);
    void NodeClick(const QString &key);
    // keyCode as virtual-key code (F5 is 116); shift: 1 Shift, 2 Ctrl, 4 Alt.
    void KeyUp(int keyCode, int shift);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool attached(const QTreeWidgetItem *item) const;

    const ImageList *images_ = nullptr;
    QHash<QString, QTreeWidgetItem *> nodes_;
    // Parents on show, in first-add order, with the children waiting for them.
    QList<QTreeWidgetItem *> waitingParents_;
    QHash<QTreeWidgetItem *, QList<QTreeWidgetItem *>> waiting_;
    int batchDepth_ = 0;
};

// The virtual-key code of a Qt key (letters, digits, F1 to F24, a few
// others), 0 when it has none.
int virtualKeyCode(int qtKey);
// 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers);

} // namespace host
