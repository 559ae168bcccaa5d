/*
 * Runs the recording of a shortcut: startRecording marks the field, keeps its callback and
 * installs a key monitor, whose presses reach handleKey and, unless refused, end the recording and
 * go to the callback. A process-wide pointer to the recorder that last started answers
 * isAnyFieldRecording, and one shared notifier tells of changes.
 */
#include "settings/KeyRecorderSession.h"

#include <QPointer>

#include <utility>

namespace {

// The recorder whose field was the last to start recording; weak, as the recorders
// belong to their panes.
QPointer<KeyRecorderSession> &currentRecorder()
{
    static QPointer<KeyRecorderSession> current;
    return current;
}

// A monitor may be the very object whose key press is being handled: it is deleted once
// that press has returned.
void letGo(std::unique_ptr<QObject> monitor)
{
    if (monitor)
        monitor.release()->deleteLater();
}

} // namespace

KeyRecorderSession::KeyRecorderSession(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

KeyRecorderSession::~KeyRecorderSession()
{
    // The field is cleared before the signal, so this recorder no longer counts as recording when
    // a listener asks.
    const bool wasRecording = std::exchange(m_activeField, std::nullopt).has_value();
    letGo(std::move(m_monitor));
    if (wasRecording)
        Q_EMIT notifier().changed();
}

void KeyRecorderSession::startRecording(const QString &field, Deliver deliver)
{
    stopRecording();
    setActiveField(field);
    m_deliver = std::move(deliver);
    if (m_hooks.addMonitor) {
        m_monitor = m_hooks.addMonitor([recorder = QPointer(this)](quint16 keyCode, KeyCombination::ModifierFlags flags) {
            if (recorder)
                recorder->handleKey(keyCode, flags);
        });
    }
}

void KeyRecorderSession::stopRecording()
{
    letGo(std::move(m_monitor));
    m_deliver = nullptr;
    setActiveField(std::nullopt);
}

void KeyRecorderSession::handleKey(quint16 keyCode, KeyCombination::ModifierFlags flags)
{
    // The monitor is deleted with a delay, so a press may still arrive after the recording has
    // ended.
    if (!m_activeField)
        return;
    const KeyRecorderInput input = KeyRecorderInput::classify(keyCode, flags);
    if (input.kind == KeyRecorderInput::Kind::refuse) {
        if (m_hooks.beep)
            m_hooks.beep();
        return;
    }
    // Taken out first because stopRecording clears m_deliver. Delivering last lets the callback
    // start a new recording that nothing here then stops.
    const Deliver deliver = std::exchange(m_deliver, nullptr);
    stopRecording();
    if (deliver)
        deliver(input);
}

bool KeyRecorderSession::isAnyFieldRecording()
{
    const QPointer<KeyRecorderSession> &current = currentRecorder();
    return current && current->m_activeField.has_value();
}

ShortcutRecordingNotifier &KeyRecorderSession::notifier()
{
    static ShortcutRecordingNotifier notifier;
    return notifier;
}

void KeyRecorderSession::setActiveField(std::optional<QString> field)
{
    if (field)
        currentRecorder() = this;
    if (field == m_activeField)
        return;
    m_activeField = std::move(field);
    Q_EMIT activeFieldChanged();
    Q_EMIT notifier().changed();
}
