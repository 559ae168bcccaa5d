/*
 * Opens and withdraws one window's stop dialog and reports the user's answer. setShown does both,
 * and the dialog's finished signal leads to the callback.
 */
#include "shell/StopRecordingQuestion.h"

#include "shell/StopRecordingConfirmation.h"

StopRecordingQuestion::StopRecordingQuestion(QWidget &window, Answered answered)
    : QObject(&window)
    , m_window(window)
    , m_answered(std::move(answered))
{
}

StopRecordingQuestion::~StopRecordingQuestion()
{
    // The dialog is the window's child and goes with it; it answers nobody any more.
    if (m_dialog)
        m_dialog->disconnect(this);
}

StopRecordingConfirmation *StopRecordingQuestion::dialog() const
{
    return m_dialog;
}

void StopRecordingQuestion::setShown(bool shown)
{
    if (shown == bool(m_dialog))
        return;
    if (!shown) {
        StopRecordingConfirmation *dialog = m_dialog;
        // Cleared first, so that dialog() already gives null while the old dialog closes.
        m_dialog.clear();
        // Must come before close(), which rejects the dialog: its finished signal would otherwise
        // be reported as a "Cancel".
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
        return;
    }
    auto *dialog = new StopRecordingConfirmation(m_window);
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (m_answered)
            m_answered(result == QDialog::Accepted);
    });
    dialog->open();
}
