#pragma once

#include "kit/PaintedRowListView.h"
#include "model/Note.h"

#include <QWidget>

#include <functional>
#include <vector>

class InsightText;
class RecordingNoteRowsModel;

// The notes of a recording as painted cards: each its title, up to three lines of its text
// and, for a note placed at a moment, the clock and that moment. A click on a card, or
// Return or Space on the keyboard's card, jumps to its note's moment; a card at no moment
// does nothing. Up and Down move between cards. As tall as its cards; its host scrolls.
//
// Main thread only.
class RecordingNoteRowsView final : public PaintedRowListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingNoteRowsView)

public:
    // Between two cards.
    static constexpr int cardSpacing = 9;

    explicit RecordingNoteRowsView(QWidget *parent = nullptr);
    ~RecordingNoteRowsView() override;

    [[nodiscard]] RecordingNoteRowsModel &rowsModel() const { return *m_model; }

    // Jumps to the moment of `row`'s note, when it has one.
    void jumpFrom(int row);

    static void installAccessibility();

Q_SIGNALS:
    void jumpRequested(qint64 momentMs);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    RecordingNoteRowsModel *m_model;
};

// The insights panel's Notes tab above its questions: "Notes for this recording" and the
// cards of the recording's notes, or a line saying none is linked yet. The panel hands it
// the notes; a press of a card at a moment reaches the panel as `jumpRequested`.
//
// Main thread only.
class RecordingNotesTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingNotesTab)

public:
    explicit RecordingNotesTab(QWidget *parent = nullptr);
    ~RecordingNotesTab() override;

    // The recording's live notes (trashed and deleted ones left out), in any order.
    void setNotes(std::vector<Note> notes, bool canPlay);

    [[nodiscard]] RecordingNoteRowsView &rows() const { return *m_rows; }
    [[nodiscard]] InsightText &emptyText() const { return *m_empty; }

Q_SIGNALS:
    void jumpRequested(qint64 momentMs);

private:
    RecordingNoteRowsView *m_rows;
    InsightText *m_empty;
};
