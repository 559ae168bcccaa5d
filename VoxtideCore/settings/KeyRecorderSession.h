#pragma once

#include "settings/KeyRecorderInput.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Tells the global shortcuts whether any shortcut field of the process records, so that
// they let go of their keys meanwhile: a combination being recorded must reach the field.
class ShortcutRecordingNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutRecordingNotifier)

public:
    ShortcutRecordingNotifier() = default;
    ~ShortcutRecordingNotifier() override = default;

Q_SIGNALS:
    void changed();
};

// The recorder that the shortcut fields of one pane share: which field (if any) waits for
// a key, the key monitor installed meanwhile, and where the outcome goes. At most one
// field records at a time; starting another moves the recording there.
//
// Main thread only. The key monitor holds the recorder weakly and is let go of outside
// the key press it may be handling.
class KeyRecorderSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyRecorderSession)

public:
    using KeyHandler = std::function<void(quint16 keyCode, KeyCombination::ModifierFlags flags)>;
    using Deliver = std::function<void(const KeyRecorderInput &)>;

    struct Hooks
    {
        // Installs a monitor that hands every key press of the app to the handler and
        // keeps it from everything else (menus included); the monitor is removed when
        // the returned object is deleted. Null when none could be installed.
        std::function<std::unique_ptr<QObject>(KeyHandler)> addMonitor;
        // Signals a refused key.
        std::function<void()> beep;
    };

    explicit KeyRecorderSession(Hooks hooks, QObject *parent = nullptr);
    // Stops a recording: nothing is delivered.
    ~KeyRecorderSession() override;

    // The title of the field that records, if any.
    [[nodiscard]] const std::optional<QString> &activeField() const { return m_activeField; }

    void startRecording(const QString &field, Deliver deliver);
    // Ends a recording without delivering anything; nothing when none runs.
    void stopRecording();
    // A key press while recording: a refused key beeps and the field keeps waiting, any
    // other outcome ends the recording and then goes to the field.
    void handleKey(quint16 keyCode, KeyCombination::ModifierFlags flags);

    // Whether a field of any recorder of the process records now.
    [[nodiscard]] static bool isAnyFieldRecording();
    // Sends changed() whenever that may have changed.
    [[nodiscard]] static ShortcutRecordingNotifier &notifier();

Q_SIGNALS:
    void activeFieldChanged();

private:
    void setActiveField(std::optional<QString> field);

    Hooks m_hooks;
    std::optional<QString> m_activeField;
    std::unique_ptr<QObject> m_monitor;
    Deliver m_deliver;
};
