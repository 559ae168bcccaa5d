#pragma once

#include "foundation/RefreshScheduler.h"
#include "model/Note.h"
#include "model/RemoteCourseSpace.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class BorderlessButton;
class LineSymbol;
class NoteConflictNotice;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QStackedWidget;
class RichNoteEditor;
class RichNoteFormattingToolbar;
class WorkbenchButton;
class WorkbenchWindow;

// The note page's content: the model's selected note with its title, the switch that links
// new notes to the running recording, the formatting toolbar, the editor and the note's link
// to a moment of a recording; without a selected note, an invitation to write one.
//
// Holds nothing of its own: every child's state comes from the model and the window on each
// refresh (once per turn of the event loop after a change it reads), and every edit goes to
// the model (the draft, the title, the link) or to the window (the editor's selection).
// Main thread only; the window outlives the panel.
class NotesPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesPanel)

public:
    static constexpr int padding = 18;
    static constexpr int editorMinimumHeight = 300;

    explicit NotesPanel(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~NotesPanel() override;

    // "Linked to this recording at 75:03": minutes do not wrap at 60; a negative offset
    // reads 00:00.
    [[nodiscard]] static QString offsetText(qint64 offsetMs);

    [[nodiscard]] RichNoteEditor *editor() const { return m_editor; }
    [[nodiscard]] RichNoteFormattingToolbar *formattingToolbar() const { return m_toolbar; }
    [[nodiscard]] QLineEdit *titleField() const { return m_titleField; }
    // "Move note": the notebooks of the course new notes go to, shown while a note is
    // selected and that course has any; the notebook new notes go to is ticked.
    [[nodiscard]] BorderlessButton *moveNoteButton() const { return m_moveNote; }
    [[nodiscard]] QMenu *moveNoteMenu() const { return m_moveNoteMenu; }
    // The body shown now: the editing column or the empty state.
    [[nodiscard]] bool showsEditor() const;
    [[nodiscard]] BorderlessButton *openTrashButton() const { return m_openTrash; }
    // Shown while the selected note waits for a conflict review.
    [[nodiscard]] NoteConflictNotice *conflictNotice() const { return m_conflictNotice; }

    // Runs a pending refresh now.
    void refresh();

protected:
    // Colours follow the appearance.
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildEditingColumn();
    QWidget *buildEmptyState();
    void refreshLinkSection();
    void refreshMoveNoteMenu(const std::optional<Note> &selected);
    void openMoveNoteMenu();
    void draftEdited(const class RichTextDocument &document);
    // The deleted notes are reloaded as Recently Deleted comes up.
    void openNoteTrash();

    WorkbenchWindow &m_window;
    QLabel *m_subtitle = nullptr;
    BorderlessButton *m_newNote = nullptr;
    BorderlessButton *m_openTrash = nullptr;
    BorderlessButton *m_moveNote = nullptr;
    QMenu *m_moveNoteMenu = nullptr;
    // The note a move chosen now applies to, as the panel last showed it, and what the
    // menu's entries were made from.
    std::optional<Note> m_moveNoteTarget;
    std::vector<RemoteNotebook> m_moveNoteNotebooks;
    std::optional<QString> m_moveNoteTicked;
    QColor m_moveNoteIconColor;
    QStackedWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_titleField = nullptr;
    QCheckBox *m_linkNewNotes = nullptr;
    RichNoteFormattingToolbar *m_toolbar = nullptr;
    RichNoteEditor *m_editor = nullptr;
    // The recording link section.
    QWidget *m_linkRow = nullptr;
    LineSymbol *m_linkSymbol = nullptr;
    QLabel *m_linkLabel = nullptr;
    QLabel *m_sourceSnapshot = nullptr;
    QLabel *m_targetSnapshot = nullptr;
    BorderlessButton *m_unlink = nullptr;
    BorderlessButton *m_link = nullptr;
    NoteConflictNotice *m_conflictNotice = nullptr;
    QLabel *m_hint = nullptr;
    LineSymbol *m_emptySymbol = nullptr;
    QLabel *m_emptyHeadline = nullptr;
    QLabel *m_emptyDetail = nullptr;
    WorkbenchButton *m_emptyNewNote = nullptr;
    // The note whose document the editor shows.
    std::optional<QString> m_editorNoteID;
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
