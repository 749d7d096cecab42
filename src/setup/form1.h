// The installer's only window: a full-screen backdrop behind its questions,
// with a shadowed title. It handles no events of its own.
#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QLabel;

namespace setup {

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    // Starts the registration tool of the system folder on name, a control
    // just copied there, with "/s" and name as its arguments and the system
    // folder as its working folder. It neither waits for the tool nor looks
    // at the outcome: a tool that cannot be started fails without a word.
    void Register(const QString &name);

    // The Windows folder that RunSetup decided on; the system folder is it
    // followed by "\system".
    QString WindowsFolder;

    // Index 1 in black at 90,90, index 0 in light grey 30 twips further
    // right and down, drawn above it.
    std::array<QLabel *, 2> Label1 {};
};

} // namespace setup
