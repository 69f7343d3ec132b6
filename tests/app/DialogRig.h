#pragma once

// The real dialog with a recording player and scripted prompts, and a folder of
// its own for the files it works on: the one fixture of the dialog's tests.

#include <QAbstractButton>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "FileBytes.h"
#include "TestDoubles.h"
#include "app/ChannelSetting.h"
#include "app/resource.h"
#include "app/vorlaneDlg.h"

using vorlane::test::ReadFile;
using vorlane::test::WriteFile;

// A Load's copy is made off the dialog's thread: the rest of it follows once
// the event loop turns.
inline void WaitForLoad(const CVorlaneDlg& dialog) {
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsLoading(), 60000);
}

// The settings the dialog remembers, in Qt's test place under the home that
// ctest gives each test program, never the person's own.
inline void UseSettingsOfItsOwn() {
    QStandardPaths::setTestModeEnabled(true);
}

struct CDialogRig {
    QTemporaryDir folder;
    CPlayerScript script;
    CScriptedPrompts* prompts = nullptr;
    std::unique_ptr<CVorlaneDlg> dialog;

    // `rememberedChannel`: the channel chosen in an earlier run, which the
    // test's own settings hold (never the person's).
    explicit CDialogRig(int rememberedChannel = 9) {
        UseSettingsOfItsOwn();
        RememberRipChannel(rememberedChannel);
        auto ownedPrompts = std::make_unique<CScriptedPrompts>();
        prompts = ownedPrompts.get();
        dialog = std::make_unique<CVorlaneDlg>(std::make_unique<CRecordingPlayer>(script),
                                               std::move(ownedPrompts));
        script.log.clear();
    }

    QString Path(const QString& name) const { return folder.filePath(name); }
    QString WorkingCopy() const { return Path(QStringLiteral("temp_midi.mid")); }
    // Every name in the folder, hidden ones included, sorted.
    QStringList Names() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QAbstractButton* Button(int id) const {
        return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
    }
    void Click(int id) const { Button(id)->click(); }
    bool Enabled(int id) const { return dialog->GetDlgItem(id)->isEnabled(); }
    // The texts of the enabled buttons, in the template's order, without the
    // mnemonic marks: "Close", "Load File", "Play", "Stop", "Rip Melody", "Save File".
    QStringList EnabledButtons() const {
        QStringList enabled;
        for (int id : {IDCANCEL, IDC_LOAD, IDC_PLAY, IDC_STOP, IDC_RIPMELODY, IDC_SAVE}) {
            if (Enabled(id)) {
                enabled << Button(id)->text().remove(QLatin1Char('&'));
            }
        }
        return enabled;
    }
    QString ShownName() const {
        return qobject_cast<QLabel*>(dialog->GetDlgItem(IDC_FILENAME))->text();
    }
    QProgressBar* Bar() const {
        return qobject_cast<QProgressBar*>(dialog->GetDlgItem(IDC_PROGRESS1));
    }
    QString LastMessage() const {
        return prompts->messages.empty() ? QString() : prompts->messages.back().text;
    }

    // Load File, the file dialog answering with `path` (a name in the folder
    // or a full path).
    void Load(const QString& path) {
        prompts->chosenFiles.push_back(QDir(folder.path()).filePath(path));
        Click(IDC_LOAD);
        WaitForLoad(*dialog);
    }
    // A file named on the command line, bytes as they are.
    void LoadFile(const std::filesystem::path& path) {
        dialog->LoadFile(path);
        WaitForLoad(*dialog);
    }
    // Stop gives Play back with nothing loaded, which is all some tests need.
    void Play() {
        Click(IDC_STOP);
        script.log.clear();
        Click(IDC_PLAY);
    }
};
