// Typing at the end of a large document while assistive technology
// listens, against the same typing without it, in one run: every key then
// builds its insert and caret events, and a screen reader asks for the
// caret and its line.
#include "benchsupport.h"

#include "host/controls/richtextbox.h"

#include <QAccessible>
#include <QApplication>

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

// What a screen reader asks after each key: the caret's line and the
// character before it; the count of what it heard, so none of it is idle.
qsizetype heard = 0;
void askAsAReader(host::RichTextBox &box)
{
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&box)->textInterface();
    int start = 0, end = 0;
    const int caret = text->cursorPosition();
    heard += text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end).size();
    heard += text->textBeforeOffset(caret, QAccessible::CharBoundary, &start, &end).size();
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

    const double plain = typeAtEnd(box);
    QAccessible::installUpdateHandler(bridge);
    QAccessible::setActive(true);
    const double listened = typeAtEnd(box, 21, [&box] { askAsAReader(box); });
    if (heard == 0)
        return 1;
    QAccessible::setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    report("type_at_end_50MB_accessible", listened, "ms", "type_at_end_50MB", plain);
    return 0;
}
