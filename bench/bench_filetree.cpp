// Expanding the file tree over a generated drive, and the drive "c:" of this
// machine, against a walk of the same folders with std::filesystem that only
// counts entries. Run with QT_QPA_PLATFORM=offscreen.
#include "benchsupport.h"
#include "host/controls/treeview.h"
#include "panes/filetree.h"
#include "shell/frmsdi.h"
#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char *const kKinds[] = { "txt", "htm", "bat", "ini", "inf", "log", "reg" };

void touch(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

// 100 depth-1 folders, each with 20 subfolders, each of those with 20
// subfolders and 50 files of the seven kinds.
void generate(const std::string &root)
{
    char name[64];
    for (int a = 0; a < 100; ++a) {
        std::snprintf(name, sizeof name, "/f%03d", a);
        const std::string x = root + name;
        ::mkdir(x.c_str(), 0755);
        for (int b = 0; b < 20; ++b) {
            std::snprintf(name, sizeof name, "/s%02d", b);
            const std::string y = x + name;
            ::mkdir(y.c_str(), 0755);
            for (int c = 0; c < 20; ++c) {
                std::snprintf(name, sizeof name, "/t%02d", c);
                ::mkdir((y + name).c_str(), 0755);
            }
            for (int f = 0; f < 50; ++f) {
                std::snprintf(name, sizeof name, "/file%02d.%s", f, kKinds[f % 7]);
                touch(y + name);
            }
        }
    }
}

// Lists the folders the expansion of a node reads: the node, its children
// and their children. Counts entries only.
long long baselineWalk(const fs::path &node)
{
    long long entries = 0;
    std::error_code ec;
    for (const fs::directory_entry &x : fs::directory_iterator(node, ec)) {
        ++entries;
        if (!x.is_directory(ec))
            continue;
        for (const fs::directory_entry &y : fs::directory_iterator(x.path(), ec)) {
            ++entries;
            if (!y.is_directory(ec))
                continue;
            for (const fs::directory_entry &z : fs::directory_iterator(y.path(), ec)) {
                (void)z;
                ++entries;
            }
        }
    }
    return entries;
}

struct Timing {
    double walkMs = 0; // the walk, adds waiting for the view
    double insertMs = 0; // handing the adds to the view
    double totalMs() const { return walkMs + insertMs; }
};

// Expands the node through the tree's own event, the view shown.
Timing expand(shell::FrmSdi &w, const QString &key)
{
    host::TreeView &tree = *w.fileViewerPane->TreeView3;
    Timing t;
    QElapsedTimer timer;
    {
        host::TreeView::Batch hold(tree);
        timer.start();
        tree.SetExpanded(key, true);
        t.walkMs = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
    }
    t.insertMs = double(timer.nsecsElapsed()) / 1e6;
    QApplication::processEvents();
    return t;
}

void line(const char *name, double ours, const char *baselineName, double baseline)
{
    std::printf("bench %s: %.1f ms vs %s %.1f ms ratio %.2f\n", name, ours, baselineName, baseline,
        baseline > 0 ? ours / baseline : 0.0);
    std::fflush(stdout);
}

std::unique_ptr<shell::FrmSdi> openTree(const QString &drives, bool allFilters)
{
    qputenv("SCRIVLET_DRIVES", drives.toLocal8Bit());
    auto w = std::make_unique<shell::FrmSdi>();
    shell::FormLoad(*w, QString());
    w->state.Modified = false;
    w->mnuSaveOptions->setChecked(false);
    panes::ToggleFileViewerPane(*w->panes);
    if (allFilters) {
        for (int i = 0; i < 6; ++i)
            w->mnuFileView[i]->trigger();
    }
    QApplication::processEvents();
    return w;
}

void close(std::unique_ptr<shell::FrmSdi> &w)
{
    w->state.Modified = false;
    w->close();
    w.reset();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    // A memory file system, where there is one, keeps making the 142,000
    // entries short; both sides read the same folders.
    const QString base
        = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/bench_filetree-XXXXXX"));
    const std::string root = QFile::encodeName(dir.path()).toStdString();
    generate(root);

    const int runs = 3;
    // Warm the caches for both sides alike.
    baselineWalk(root);
    const double baseDrive = bench::bestOf(runs, [&] { baselineWalk(root); });
    const double baseFolder = bench::bestOf(runs, [&] { baselineWalk(root + "/f000"); });

    Timing drive { 1e300, 1e300 }, folder { 1e300, 1e300 };
    int nodes = 0;
    for (int i = 0; i < runs; ++i) {
        auto w = openTree(QStringLiteral("c=") + dir.path(), true);
        const Timing d = expand(*w, QStringLiteral("c:\\"));
        const Timing f = expand(*w, QStringLiteral("c:\\f000"));
        if (d.totalMs() < drive.totalMs())
            drive = d;
        if (f.totalMs() < folder.totalMs())
            folder = f;
        nodes = w->fileViewerPane->TreeView3->NodeCount();
        close(w);
    }
    std::printf("# %d nodes in the tree after both expansions\n", nodes);
    line("filetree_expand_drive", drive.totalMs(), "filesystem_walk", baseDrive);
    line("filetree_expand_folder", folder.totalMs(), "filesystem_walk", baseFolder);
    line("filetree_view_insert_drive", drive.insertMs, "tree_walk", drive.walkMs);
    line("filetree_view_insert_folder", folder.insertMs, "tree_walk", folder.walkMs);

    // The drive "c:" of this machine, the file-system root, as a user meets it.
    {
        auto w = openTree(QString(), false);
        const Timing c = expand(*w, QStringLiteral("c:\\"));
        const double base = bench::bestOf(1, [] { baselineWalk("/"); });
        std::printf("# c: is %s; %d nodes after expanding it\n", qPrintable(w->Drive1.List(0)),
            w->fileViewerPane->TreeView3->NodeCount());
        line("filetree_expand_real_c", c.totalMs(), "filesystem_walk", base);
        close(w);
    }
    qunsetenv("SCRIVLET_DRIVES");
    return 0;
}
