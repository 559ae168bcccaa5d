#pragma once

#include "foundation/RefreshScheduler.h"

#include <QWidget>

class LineSymbol;
class QLabel;
class WorkbenchNotesState;

// The toolbar's word on note sync: a symbol and a short label ("Saving", "Saved offline",
// "Sync paused", "Saved") in the caption font, orange while the last sync failed and grey
// otherwise, the failure as its tool tip and the long label as its accessible name. Follows
// the notes area; main thread only, the area outlives the badge.
class NotesSyncBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesSyncBadge)

public:
    explicit NotesSyncBadge(const WorkbenchNotesState &notes, QWidget *parent = nullptr);
    ~NotesSyncBadge() override;

    [[nodiscard]] QString shortLabel() const;

    // Runs a pending refresh now.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    const WorkbenchNotesState &m_notes;
    LineSymbol *m_symbol;
    QLabel *m_label;
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
