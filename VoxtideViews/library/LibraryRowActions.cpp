/*
 * Opens a row's context menu and keeps three dialogs in step with the pending values in the
 * confirmations. Their change signal runs a refresh, which for each dialog first drops one built
 * for another item or no longer wanted, then opens one if a value is pending and none is up. A
 * chosen button or entered name goes back to the confirmations, and a finished dialog clears its
 * pending value there. The stored ids tell whether a dialog still fits, and they mean something
 * only while that dialog is up.
 */
#include "library/LibraryRowActions.h"

#include "kit/AccessibleMenu.h"
#include "kit/MenuPalette.h"
#include "kit/ViewEnvironment.h"
#include "library/LibraryConfirmationDialog.h"
#include "library/LibraryRowMenus.h"
#include "recordings/RecordingRenameSheet.h"
#include "shell/LibraryItemConfirmations.h"
#include "shell/WorkbenchWindow.h"

#include <QMenu>
#include <QWidget>

#include <utility>

LibraryRowActions::LibraryRowActions(WorkbenchModel &model, LibraryItemConfirmations &confirmations,
                                     WorkbenchWindow &window)
    : QObject(&window)
    , m_model(model)
    , m_confirmations(confirmations)
    , m_window(window)
{
    connect(&confirmations, &LibraryItemConfirmations::changed, this, &LibraryRowActions::refresh);
}

LibraryRowActions::~LibraryRowActions()
{
    delete m_rowMenu.data();
    // They call back into the confirmations as they close; they go without a word.
    for (QDialog *dialog : std::initializer_list<QDialog *>{m_recordingDeletion, m_noteDeletion, m_renameSheet})
        if (dialog) {
            dialog->disconnect(this);
            delete dialog;
        }
}

QMenu *LibraryRowActions::rowMenu() const
{
    return m_rowMenu;
}

ConfirmationDialog *LibraryRowActions::recordingDeletionDialog() const
{
    return m_recordingDeletion;
}

ConfirmationDialog *LibraryRowActions::noteDeletionDialog() const
{
    return m_noteDeletion;
}

RecordingRenameSheet *LibraryRowActions::renameSheet() const
{
    return m_renameSheet;
}

void LibraryRowActions::showRowMenu(const WorkbenchDetail &row, const QPoint &globalPosition, QWidget &host)
{
    // Closing the old menu also schedules its deletion through aboutToHide. It closes even if the
    // new row turns out to have no menu.
    if (m_rowMenu)
        m_rowMenu->close();
    const ViewEnvironment &environment = ViewEnvironment::of(&m_window);
    const QColor iconColor = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    std::unique_ptr<QMenu> menu = libraryRowMenu(m_window, m_confirmations, row, iconColor);
    if (!menu)
        return;
    readMenuUnder(*menu, host);
    // Over the window, in its appearance; it goes once closed, after its entry has run.
    menu->setParent(&m_window, menu->windowFlags());
    setMenuPalette(*menu, menuPalette(environment));
    // The window became the menu's parent above and now owns it, so the unique_ptr has to let go
    // or the menu would be deleted on return.
    m_rowMenu = menu.release();
    connect(m_rowMenu, &QMenu::aboutToHide, m_rowMenu, &QObject::deleteLater);
    m_rowMenu->popup(globalPosition);
}

template <typename Dialog>
void LibraryRowActions::drop(QPointer<Dialog> &dialog)
{
    if (!dialog)
        return;
    // It may still be on the stack of the button that closed it.
    Dialog *going = std::exchange(dialog, nullptr).data();
    // All connections are cut before hiding. Otherwise the old dialog's finished signal could
    // dismiss the pending value that its replacement is about to show.
    going->disconnect();
    going->hide();
    going->deleteLater();
}

void LibraryRowActions::refresh()
{
    refreshRecordingDeletion();
    refreshNoteDeletion();
    refreshRenameSheet();
}

void LibraryRowActions::refreshRecordingDeletion()
{
    const std::optional<Recording> &pending = m_confirmations.recordingPendingDeletion();
    // With a dialog up for recording "a", a pending "b" drops it and the code below opens one for
    // "b". If "a" is still pending the dialog stays with the texts it was built with.
    if (m_recordingDeletion && (!pending || pending->id != m_recordingDeletionID))
        drop(m_recordingDeletion);
    if (!pending || m_recordingDeletion)
        return;
    // Copied because `pending` refers to state in the confirmations, which may change before the
    // user picks a button.
    const Recording shown = *pending;
    // Dereferenced unchecked: the confirmations must provide these texts whenever a recording is
    // pending.
    const LibraryConfirmationTexts texts = *m_confirmations.recordingDeletion();
    // With the cloud's button first, this device's is the one before Cancel.
    const bool offersCloud = texts.buttons.size() == 3;
    m_recordingDeletionID = shown.id;
    m_recordingDeletion = libraryConfirmation(m_window, texts);
    LibraryItemConfirmations *confirmations = &m_confirmations;
    connect(m_recordingDeletion, &ConfirmationDialog::buttonChosen, this,
            [confirmations, shown, offersCloud](int index) {
                // With three buttons, index 0 is the cloud and index 1 this device; with two,
                // index 0 is already this device. Any index other than the cloud's takes the
                // second branch.
                if (offersCloud && index == 0)
                    confirmations->deleteRecordingInCloud(shown);
                else
                    confirmations->deleteRecordingFromThisDevice();
            });
    connect(m_recordingDeletion, &QDialog::finished, this, [this] { m_confirmations.dismissRecordingDeletion(); });
    m_recordingDeletion->open();
}

void LibraryRowActions::refreshNoteDeletion()
{
    const std::optional<Note> &pending = m_confirmations.notePendingDeletion();
    if (m_noteDeletion && (!pending || pending->id != m_noteDeletionID))
        drop(m_noteDeletion);
    if (!pending || m_noteDeletion)
        return;
    m_noteDeletionID = pending->id;
    m_noteDeletion = libraryConfirmation(m_window, noteDeletionTexts());
    LibraryItemConfirmations *confirmations = &m_confirmations;
    // The index is ignored, so whichever button the dialog signals as chosen deletes the note.
    connect(m_noteDeletion, &ConfirmationDialog::buttonChosen, this, [confirmations] { confirmations->deleteNote(); });
    connect(m_noteDeletion, &QDialog::finished, this, [this] { m_confirmations.dismissNoteDeletion(); });
    m_noteDeletion->open();
}

void LibraryRowActions::refreshRenameSheet()
{
    const std::optional<LibraryRenameTarget> &target = m_confirmations.libraryRenameTarget();
    // A rename target that is not a recording counts as none here, so it also drops a recording's
    // sheet that is up.
    const bool wanted = target && target->isRecording();
    // The target's id is read only when `wanted` holds, which already implies that the target is
    // set.
    if (m_renameSheet && (!wanted || target->id != m_renameID))
        drop(m_renameSheet);
    if (!wanted || m_renameSheet)
        return;
    // The sheet's callback keeps this copy, so the name goes to the recording the sheet was opened
    // for even if the target changes.
    const LibraryRenameTarget renamed = *target;
    m_renameID = renamed.id;
    LibraryItemConfirmations *confirmations = &m_confirmations;
    m_renameSheet = new RecordingRenameSheet(&m_window, m_confirmations.libraryRenameText(),
                                             [confirmations, renamed](const QString &name) {
                                                 confirmations->renameRecording(renamed, name);
                                             });
    connect(m_renameSheet, &QDialog::finished, this, [this] { m_confirmations.dismissRename(); });
    m_renameSheet->open();
}
