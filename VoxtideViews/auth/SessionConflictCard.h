#pragma once

#include "model/SessionConflict.h"

#include <QWidget>

class FinishingIndicator;
class RedPopupCard;
class WorkbenchButton;

// The card shown when the account already runs a live session elsewhere. Idle, it
// offers "Not Now" (Escape) and, when the server named the other session, "Stop It and
// Start Here" (Return, drawn red). While the host stops that session and retries
// (`isResolving`), it shows a spinner row "Stopping the other recording…" and "Cancel"
// (Escape) only. The actions are the host's. Main thread only.
class SessionConflictCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionConflictCard)

public:
    static const QString stoppingText;

    SessionConflictCard(const SessionConflict &conflict, bool isResolving, QWidget *parent = nullptr);

    [[nodiscard]] const SessionConflict &conflict() const { return m_conflict; }
    void setResolving(bool resolving);
    [[nodiscard]] bool isResolving() const { return m_isResolving; }

    [[nodiscard]] RedPopupCard *card() const { return m_card; }
    // Visible while idle.
    [[nodiscard]] WorkbenchButton *notNowButton() const { return m_notNow; }
    // Visible while idle and only when the conflict can be stopped here.
    [[nodiscard]] WorkbenchButton *stopButton() const { return m_stop; }
    // Visible while resolving.
    [[nodiscard]] WorkbenchButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] FinishingIndicator *progressRow() const { return m_progress; }

Q_SIGNALS:
    // "Stop It and Start Here".
    void stopRequested();
    // "Not Now" or "Cancel".
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refresh();

    SessionConflict m_conflict;
    bool m_isResolving = false;
    RedPopupCard *m_card = nullptr;
    FinishingIndicator *m_progress = nullptr;
    WorkbenchButton *m_notNow = nullptr;
    WorkbenchButton *m_stop = nullptr;
    WorkbenchButton *m_cancel = nullptr;
};
