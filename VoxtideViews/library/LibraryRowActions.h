#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class ConfirmationDialog;
class LibraryItemConfirmations;
class QMenu;
class QWidget;
class RecordingRenameSheet;
class WorkbenchModel;
class WorkbenchWindow;
struct WorkbenchDetail;

// What the main window does with its library rows: opens a row's context menu
// (libraryRowMenu) over it, and shows the dialogs for what the menus left pending: the deletion of a
// recording (in the cloud or from this device) and of a note, each confirmed in a
// ConfirmationDialog, and a recording's new name in the RecordingRenameSheet. Each shows
// while its state in `confirmations` is set; closing it in any way clears that state, and
// only the button the user chose starts anything. A new pending value replaces the dialog
// that shows.
//
// One per main window, owned by it. Main thread only; `confirmations` and the window
// outlive it.
class LibraryRowActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryRowActions)

public:
    LibraryRowActions(WorkbenchModel &model, LibraryItemConfirmations &confirmations, WorkbenchWindow &window);
    ~LibraryRowActions() override;

    // Opens the row's menu at `globalPosition`, replacing one that is open; nothing for a
    // row whose item the lists no longer hold.
    void showRowMenu(const WorkbenchDetail &row, const QPoint &globalPosition, QWidget &host);
    // The row menu open now; null when none.
    [[nodiscard]] QMenu *rowMenu() const;

    // The dialogs up now; null when none.
    [[nodiscard]] ConfirmationDialog *recordingDeletionDialog() const;
    [[nodiscard]] ConfirmationDialog *noteDeletionDialog() const;
    [[nodiscard]] RecordingRenameSheet *renameSheet() const;

private:
    void refresh();
    void refreshRecordingDeletion();
    void refreshNoteDeletion();
    void refreshRenameSheet();
    template <typename Dialog>
    static void drop(QPointer<Dialog> &dialog);

    WorkbenchModel &m_model;
    LibraryItemConfirmations &m_confirmations;
    WorkbenchWindow &m_window;
    QPointer<QMenu> m_rowMenu;
    QPointer<ConfirmationDialog> m_recordingDeletion;
    QPointer<ConfirmationDialog> m_noteDeletion;
    QPointer<RecordingRenameSheet> m_renameSheet;
    // What the dialogs up now were built for, to tell a new pending value from theirs.
    QString m_recordingDeletionID;
    QString m_noteDeletionID;
    QString m_renameID;
};
