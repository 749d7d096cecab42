// Find Next in a 50 MB document through the editing surface, against
// memmem over the same bytes. Run with QT_QPA_PLATFORM=offscreen.
#include "benchsupport.h"

#include "editing/search.h"
#include "host/controls/richtextbox.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

namespace {

using bench::bestOf;
using bench::kMB;
using bench::report;

const QByteArray kNeedle = "tempus fugit";

// A byte search over [from, size) of bytes: the first match, or -1.
qsizetype plainSearch(QByteArrayView bytes, qsizetype from, const QByteArray &needle)
{
#if defined(__GLIBC__)
    const void *hit = memmem(bytes.data() + from, std::size_t(bytes.size() - from), needle.constData(),
        std::size_t(needle.size()));
    return hit ? static_cast<const char *>(hit) - bytes.data() : -1;
#else
    return bytes.indexOf(needle, from);
#endif
}

// The document with the needle inserted at byte `at`, at a line start.
QByteArray withNeedle(const QByteArray &text, qsizetype at)
{
    QByteArray doc = text;
    const qsizetype line = doc.lastIndexOf("\r\n", at);
    doc.insert(line < 0 ? 0 : line + 2, kNeedle + ' ');
    return doc;
}

struct Search {
    QString text;
    bool matchCase;
    bool down;
    std::int32_t caret;
};

// Find Next from the caret, best of `runs`; exits when it does not land on
// expected.
double findNext(host::RichTextBox &box, const Search &s, std::int32_t expected, int runs = 5)
{
    editing::SearchState state;
    return bestOf(runs, [&] {
        box.SetSelStart(s.caret);
        state.SearchText = s.text;
        state.MatchCase = s.matchCase ? 1 : 0;
        state.SearchDirection = s.down ? editing::SearchDown : editing::SearchUp;
        state.LastFoundPos = -1;
        editing::FindNextMatch(state, box);
        if (box.SelStart() != expected || box.SelLength() != s.text.size()) {
            std::fprintf(stderr, "search landed at %d, expected %d\n", box.SelStart(), expected);
            std::exit(1);
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    host::RichTextBox box;
    box.resize(800, 600);
    box.show();
    bench::show(box);
    const QByteArray text = bench::documentText(50 * kMB);
    const QString upper = QString::fromLatin1(kNeedle).toUpper();

    // The only match near the end.
    {
        box.SetTextBytes(withNeedle(text, text.size() - 1000));
        const QByteArrayView bytes = box.TextBytes();
        const qsizetype at = plainSearch(bytes, 0, kNeedle);
        const double baseline = bestOf(5, [&] {
            if (plainSearch(bytes, 0, kNeedle) != at)
                std::exit(1);
        });
        const std::int32_t match = box.utf16Position(at);
        const QString needle = QString::fromLatin1(kNeedle);
        // The first search that ignores case also builds the case table.
        report("find_first_nocase_down_50MB", findNext(box, { upper, false, true, 0 }, match, 1), "ms",
            "memmem_50MB", baseline);
        report("find_down_case_50MB", findNext(box, { needle, true, true, 0 }, match), "ms", "memmem_50MB",
            baseline);
        report("find_down_nocase_50MB", findNext(box, { upper, false, true, 0 }, match), "ms", "memmem_50MB",
            baseline);
        report("find_near_down_case_50MB", findNext(box, { needle, true, true, match - 100 }, match), "ms",
            "memmem_50MB", baseline);
        report("find_near_down_nocase_50MB", findNext(box, { upper, false, true, match - 100 }, match), "ms",
            "memmem_50MB", baseline);
        const std::int32_t after = match + std::int32_t(needle.size()) + 100;
        report("find_near_up_case_50MB", findNext(box, { needle, true, false, after }, match), "ms",
            "memmem_50MB", baseline);
        report("find_near_up_nocase_50MB", findNext(box, { upper, false, false, after }, match), "ms",
            "memmem_50MB", baseline);
    }
    // The only match near the start, searched Up from the end.
    {
        box.SetTextBytes(withNeedle(text, 1000));
        const QByteArrayView bytes = box.TextBytes();
        const qsizetype at = plainSearch(bytes, 0, kNeedle);
        // memmem over the bytes after that match: the same length, no match.
        const double baseline = bestOf(5, [&] {
            if (plainSearch(bytes, at + 1, kNeedle) != -1)
                std::exit(1);
        });
        const std::int32_t match = box.utf16Position(at);
        const std::int32_t end = box.TextLength();
        report("find_up_case_50MB", findNext(box, { QString::fromLatin1(kNeedle), true, false, end }, match),
            "ms", "memmem_50MB", baseline);
        report("find_up_nocase_50MB", findNext(box, { upper, false, false, end }, match), "ms", "memmem_50MB",
            baseline);
    }
    return 0;
}
