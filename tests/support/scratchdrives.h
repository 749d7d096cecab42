// Drives for the file viewer's tree, mapped onto a test's scratch folders,
// and the tree read back by key.
#pragma once

#include "testenv.h"

#include "host/controls/treeview.h"

#include <QDir>
#include <QStringList>

// c: holds
//   A\A1\{a1.txt, a1.ini, a1.inf, a1.log, deep\d.txt}, A\{a.txt, a.ini}
//   B, r.txt, r.html, r.bat, and the hidden folder .hid
// d: stands for a folder that is missing, e: for one that is removed later.
// Each file holds its own path below c and a CRLF.
struct ScratchDrives {
    QString c;
    QString e;

    explicit ScratchDrives(const TestEnv &env)
        : c(env.scratch("c"))
        , e(env.scratch("e"))
    {
        for (const char *f : { "A/A1/a1.txt", "A/A1/a1.ini", "A/A1/a1.inf", "A/A1/a1.log", "A/A1/deep/d.txt",
                 "A/a.txt", "A/a.ini", "r.txt", "r.html", "r.bat", ".hid/h.txt" })
            env.writeFile(QStringLiteral("c/") + f, QByteArray(f) + "\r\n");
        QDir().mkpath(c + "/B");
        QDir().mkpath(e + "/E1");
        qputenv(
            "SCRIVLET_DRIVES", QStringLiteral("c=%1;d=%2;e=%3").arg(c, env.scratch("gone"), e).toLocal8Bit());
    }
    ~ScratchDrives() { qunsetenv("SCRIVLET_DRIVES"); }
    ScratchDrives(const ScratchDrives &) = delete;
    ScratchDrives &operator=(const ScratchDrives &) = delete;
};

// The texts of the node's children, in their order.
inline QStringList childTexts(const host::TreeView &tree, const QString &key)
{
    QStringList t;
    for (const QString &k : tree.ChildKeys(key))
        t << tree.NodeText(k);
    return t;
}

// The node expanded as the user does it again: collapsed, then expanded.
inline void expandAgain(host::TreeView &tree, const QString &key)
{
    tree.SetExpanded(key, false);
    tree.SetExpanded(key, true);
}
