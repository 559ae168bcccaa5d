#pragma once

#include "settings/KeyCombination.h"
#include "settings/KeyRecorderSession.h"

#include <QWidget>

#include <optional>

class QPaintEvent;
class SettingsFormText;
class WorkbenchButton;

// The control that records one global shortcut: a button showing the shortcut (or
// "Record Shortcut") that, pressed, waits for the next key press, a small clear button
// beside it, and under them the conflict message while there is one. The fields of a
// pane share one recorder; the field hands what it records to combinationEdited() and
// leaves saving it, and any conflict message, to its pane.
//
// Main thread only; the recorder outlives the field.
class KeyRecorderField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyRecorderField)

public:
    // `title` names the shortcut and tells the field apart in its recorder.
    KeyRecorderField(const QString &title, KeyRecorderSession &recorder, QWidget *parent = nullptr);
    // A field that goes while recording stops the recording.
    ~KeyRecorderField() override;

    // The recorder's monitor on this desktop: every key press of the app reaches the
    // recorder (and nothing else, the menus included) while it records; a refused key
    // beeps.
    [[nodiscard]] static KeyRecorderSession::Hooks systemHooks();

    void setCombination(const std::optional<KeyCombination> &combination);
    void setConflictMessage(const std::optional<QString> &message);

    [[nodiscard]] bool isRecording() const;
    [[nodiscard]] WorkbenchButton &recordButton() const { return *m_record; }
    [[nodiscard]] WorkbenchButton &clearButton() const { return *m_clear; }
    [[nodiscard]] SettingsFormText &conflictText() const { return *m_conflict; }

Q_SIGNALS:
    // A recorded combination, or none for a cleared shortcut.
    void combinationEdited(const std::optional<KeyCombination> &combination);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void toggleRecording();
    void clear();
    void refresh();

    const QString m_title;
    KeyRecorderSession &m_recorder;
    std::optional<KeyCombination> m_combination;
    WorkbenchButton *m_record;
    WorkbenchButton *m_clear;
    QWidget *m_ring;
    SettingsFormText *m_conflict;
    bool m_wasRecording = false;
};
