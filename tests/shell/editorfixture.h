// A main window started the way the program starts it, with a private
// settings file, a scratch folder and scripted dialogs.
#pragma once

#include "scriptedui.h"
#include "testenv.h"

#include "host/files/settingsstore.h"
#include "shell/frmsdi.h"
#include "shell/startup.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <memory>

struct EditorFixture {
    TestEnv env;
    ScriptedUi ui;
    host::SettingsStore store = host::SettingsStore::atPath(env.settingsFile());
    std::unique_ptr<shell::FrmSdi> w;

    EditorFixture() { host::setSettingsStore(&store); }
    ~EditorFixture()
    {
        if (w) {
            // Close without the question or the settings.
            w->state.Modified = false;
            w->mnuSaveOptions->setChecked(false);
            w->close();
        }
        w.reset();
        host::setSettingsStore(nullptr);
    }

    shell::FrmSdi &start(const QString &commandLine = QString())
    {
        w = std::make_unique<shell::FrmSdi>();
        shell::FormLoad(*w, commandLine);
        QApplication::processEvents();
        return *w;
    }

    QString stored(const QString &key, const QString &section = QStringLiteral("Settings")) const
    {
        return store.GetSetting(section, key, QStringLiteral("<missing>"));
    }

    QAction *item(const QString &name) const { return w->findChild<QAction *>(name); }
};
