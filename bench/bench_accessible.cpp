// Typing at the end of a large document while assistive technology
// listens, against the same typing without it, in one run: every key then
// builds its insert and caret events, and a screen reader asks for the
// caret and its line.
#include "benchsupport.h"

#include "host/controls/richtextbox.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

using namespace bench;

namespace {

constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 700;

// Stands in for a bridge: Qt hands it every event where a platform bridge
// is active. Offscreen it is never reached, but the surface hears
// setActive as it hears a bridge start and builds every event all the same.
void bridge(QAccessibleEvent *event)
{
    if (auto *iface = event->accessibleInterface())
        Q_UNUSED(iface->role());
}

// One typed character at the end of the text, shown: the median of keys.
// With `reader`, what a screen reader asks after each key as well.
double typeAtEnd(host::RichTextBox &box, bool reader, int keys = 21)
{
    box.SetSelStart(box.TextLength());
    show(box);
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&box)->textInterface();
    std::vector<double> times;
    qsizetype heard = 0;
    for (int i = 0; i < keys; ++i) {
        times.push_back(bestOf(1, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(&box, &press);
            QCoreApplication::sendEvent(&box, &release);
            show(box);
            if (reader) {
                int start = 0, end = 0;
                const int caret = text->cursorPosition();
                heard += text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end).size();
                heard += text->textBeforeOffset(caret, QAccessible::CharBoundary, &start, &end).size();
            }
        }));
    }
    if (reader && heard == 0)
        std::exit(1);
    std::nth_element(times.begin(), times.begin() + keys / 2, times.end());
    return times[keys / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    host::RichTextBox box;
    box.resize(kWindowWidth, kWindowHeight);
    box.show();
    show(box);
    box.SetTextBytes(documentText(50 * kMB));
    show(box);

    const double plain = typeAtEnd(box, false);
    QAccessible::installUpdateHandler(bridge);
    QAccessible::setActive(true);
    const double listened = typeAtEnd(box, true);
    QAccessible::setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    report("type_at_end_50MB_accessible", listened, "ms", "type_at_end_50MB", plain);
    return 0;
}
