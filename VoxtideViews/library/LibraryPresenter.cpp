/*
 * Two signals and a set of coroutines drive the library's sheets. A change in the course sheets
 * compares the deletion sheet and the name prompts with what is wanted now, and opens or drops
 * them to match. The restore sheet is opened by presentRestoreRequest instead, and a library
 * change only renews its lists. Sheets answer through callbacks given to their constructors, and
 * outside the destructor they leave through dropSheet, which moves the presentation epoch. The
 * coroutines hold the model by reference and check a QPointer or the epoch after awaiting, because
 * the presenter or the asking sheet may be gone by then.
 */
#include "library/LibraryPresenter.h"

#include "library/CourseDeletionSheet.h"
#include "library/WorkbenchLibraryState.h"
#include "model/LibraryContainerReference.h"
#include "model/LibraryRestoreOutcome.h"
#include "notes/WorkbenchNotesState.h"
#include "shell/CourseSheetsFlow.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/SheetErrorCapture.h"
#include "workspace/WorkbenchBannerState.h"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>

LibraryPresenter::LibraryPresenter(WorkbenchModel &model, CourseSheetsFlow &courseSheets, QWidget &window)
    : QObject(&window)
    , m_model(model)
    , m_courseSheets(courseSheets)
    , m_window(window)
{
    // Nothing is refreshed here at construction: a deletion or name prompt already pending shows
    // at the next change signal.
    connect(&model.library().state(), &WorkbenchStateArea::changed, this, &LibraryPresenter::libraryChanged);
    connect(&courseSheets, &CourseSheetsFlow::changed, this, [this] {
        refreshDeletionSheet();
        refreshNamePrompts();
    });
}

// A QPointer is null once its sheet has been destroyed elsewhere, and deleting null does nothing.
// The epoch is not moved on this path.
LibraryPresenter::~LibraryPresenter()
{
    // The sheets call back into this presenter; they go with it.
    delete m_deletionSheet.data();
    delete m_restoreSheet.data();
    delete m_newCoursePrompt.data();
    delete m_newNotebookPrompt.data();
}

// --- presentations -----------------------------------------------------------------------

void LibraryPresenter::presentRestoreRequest(LibraryRestoreRequest request)
{
    // The old sheet goes first, so a restore it still has running finds the epoch moved and sends
    // its failure to the banner.
    dropSheet(m_restoreSheet);
    m_restoreRequest = std::move(request);
    m_restoreSheet = restoreDestinationSheet(*m_restoreRequest);
    m_restoreSheet->open();
    Q_EMIT presentationsChanged();
}

void LibraryPresenter::clearParentRestorePrompt()
{
    clearPresentation(m_parentRestorePrompt);
}

void LibraryPresenter::libraryChanged()
{
    // Without a sheet there is nothing to renew; restoreDestinationSheet reads the lists afresh
    // when it builds the next one.
    if (!m_restoreSheet)
        return;
    const WorkbenchLibraryState &library = m_model.library().state();
    // The state area signals for more than these two lists, so comparing with the copies last
    // handed over spares the sheet a needless reset.
    if (m_sheetCourses == library.courseSpaces.get() && m_sheetNotebooks == library.notebooksByCourse.get())
        return;
    m_sheetCourses = library.courseSpaces.get();
    m_sheetNotebooks = library.notebooksByCourse.get();
    m_restoreSheet->setCourses(m_sheetCourses, m_sheetNotebooks);
}

void LibraryPresenter::refreshDeletionSheet()
{
    const std::optional<PendingContainerDeletion> wanted = m_courseSheets.presentedContainerDeletion();
    // With a sheet up for A: if A is still wanted it stays, if B is wanted it is dropped here and
    // one for B is built below, and if nothing is wanted it is dropped and the method returns.
    if (m_deletionSheet && (!wanted || m_deletionSheet->pending() != *wanted))
        dropSheet(m_deletionSheet);
    if (!wanted || m_deletionSheet)
        return;
    const PendingContainerDeletion pending = *wanted;
    CourseSheetsFlow *sheets = &m_courseSheets;
    // The close callback has to know which sheet it belongs to, but the sheet's address exists
    // only after construction. This shared slot is filled just afterwards; until then it is null
    // and the callback does nothing. A late close from a dropped sheet no longer matches
    // m_deletionSheet, so it cannot end its successor's pending deletion.
    const auto presented = std::make_shared<QPointer<QDialog>>();
    m_deletionSheet = new CourseDeletionSheet(
        &m_window, pending, [sheets, pending] { return sheets->deleteContainer(pending); },
        [this, presented] {
            if (*presented && *presented == m_deletionSheet)
                m_courseSheets.closeContainerDeletion();
        });
    *presented = m_deletionSheet.data();
    m_deletionSheet->open();
}

void LibraryPresenter::refreshNamePrompts()
{
    // The callbacks capture this pointer and not the presenter, so they depend only on the course
    // sheets, which outlive it.
    CourseSheetsFlow *sheets = &m_courseSheets;
    refreshNamePrompt(m_newCoursePrompt, sheets->isCreatingCourseSpace(),
                      {QStringLiteral("New Course"), QStringLiteral("Course name")}, sheets->newCourseSpaceName(),
                      [sheets](const QString &text) { sheets->setNewCourseSpaceName(text); },
                      [sheets] { (void)sheets->createCourse(); }, [sheets] { sheets->cancelNewCourse(); });
    refreshNamePrompt(m_newNotebookPrompt, sheets->libraryNewNotebookCourseID().has_value(),
                      {QStringLiteral("New Notebook"), QStringLiteral("Notebook name")}, sheets->newNotebookName(),
                      [sheets](const QString &text) { sheets->setNewNotebookName(text); },
                      [sheets] { (void)sheets->createNotebook(); }, [sheets] { sheets->cancelNewNotebook(); });
}

// Brings one prompt in line with `wanted`. Texts, initial name and callbacks are used only when a
// prompt is created; one that is already up ignores them, so a change signal never overwrites what
// the user is typing.
void LibraryPresenter::refreshNamePrompt(QPointer<ContainerNamePrompt> &prompt, bool wanted,
                                         const ContainerNamePrompt::Texts &texts, const QString &text,
                                         ContainerNamePrompt::TextAction onTextChanged,
                                         ContainerNamePrompt::CreateAction onCreate, LibrarySheet::CloseAction onClose)
{
    if (!wanted) {
        dropSheet(prompt);
        return;
    }
    if (prompt)
        return;
    prompt = new ContainerNamePrompt(&m_window, texts, text, std::move(onTextChanged), std::move(onCreate),
                                     std::move(onClose));
    prompt->open();
}

void LibraryPresenter::closeRestoreRequest()
{
    // Dropping the sheet sets m_restoreSheet to null before presentationsChanged goes out, so
    // listeners see neither sheet nor request.
    dropSheet(m_restoreSheet);
    clearPresentation(m_restoreRequest);
}

template <typename Sheet>
void LibraryPresenter::dropSheet(QPointer<Sheet> &sheet)
{
    // An empty pointer leaves the epoch alone. That matters because refreshNamePrompts comes here
    // on every change while no prompt is wanted; moving the epoch then would make running actions
    // believe their sheet was gone.
    if (!sheet)
        return;
    m_courseSheets.advancePresentationEpoch();
    // It may still be on the stack of the call that asked.
    sheet->hide();
    // Deletion waits for the event loop, but the pointer is cleared at once, so callers can build
    // a replacement straight away and the accessors stop returning the old sheet.
    sheet->deleteLater();
    sheet = nullptr;
}

template <typename Value>
void LibraryPresenter::clearPresentation(std::optional<Value> &value)
{
    // An already empty value sends no signal, so clearing twice notifies listeners once.
    if (!value)
        return;
    value.reset();
    Q_EMIT presentationsChanged();
}

RestoreDestinationSheet *LibraryPresenter::restoreDestinationSheet(const LibraryRestoreRequest &request)
{
    // The item is a recording, a note conflict or a note. A recording gives "No notebook" with
    // "Restore", a conflict "Most recent notebook" with "Keep Here", and a note "Most recent
    // notebook" with "Restore".
    const bool isRecording = std::holds_alternative<Recording>(request.item);
    const bool isConflict = std::holds_alternative<NoteConflictSnapshot>(request.item);
    RestoreDestinationSheet::Texts texts{
        request.title(),
        request.message(LibraryDevice::mac),
        isRecording ? QStringLiteral("No notebook") : QStringLiteral("Most recent notebook"),
        request.notebookCreationNotice(),
        isConflict ? QStringLiteral("Keep Here") : QStringLiteral("Restore"),
    };
    const WorkbenchLibraryState &library = m_model.library().state();
    // These copies are also what libraryChanged compares with, so they must match what the new
    // sheet is given.
    m_sheetCourses = library.courseSpaces.get();
    m_sheetNotebooks = library.notebooksByCourse.get();
    // A sheet that was replaced meanwhile closes nothing of its successor.
    const auto presented = std::make_shared<QPointer<QDialog>>();
    // The confirm callback copies the request, because m_restoreRequest can be replaced or cleared
    // while the sheet or its action still needs it.
    auto *sheet = new RestoreDestinationSheet(
        &m_window, std::move(texts), m_sheetCourses, m_sheetNotebooks,
        [this](QString name) { return createCourse(std::move(name)); },
        [this, request](LibraryDestination destination) {
            return confirmRestoreDestination(request, std::move(destination));
        },
        [this, presented] {
            if (*presented && *presented == m_restoreSheet)
                closeRestoreRequest();
        });
    *presented = sheet;
    return sheet;
}

// --- sheet actions -------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> LibraryPresenter::createCourse(QString name)
{
    // The operation captures the model directly, so it does not depend on the presenter.
    WorkbenchModel *model = &m_model;
    CourseSheetsFlow::SheetOperation operation = [model, name](WorkbenchErrorSink errors) -> QCoro::Task<bool> {
        // A lambda's captures live in the lambda object, not in the coroutine frame. Both are read
        // before the first suspension; after it only locals are used.
        QCoro::Task<std::optional<RemoteCourseSpace>> creating = model->library().createCourseSpace(name, std::move(errors));
        const std::optional<RemoteCourseSpace> created = co_await std::move(creating);
        co_return created.has_value();
    };
    QCoro::Task<std::optional<QString>> running = m_courseSheets.runLibrarySheetAction(
        QStringLiteral("Couldn't create the course. Try again."), std::move(operation));
    std::optional<QString> failure = co_await std::move(running);
    co_return failure;
}

QCoro::Task<RestoreDestinationStep> LibraryPresenter::confirmRestoreDestination(LibraryRestoreRequest request,
                                                                                LibraryDestination destination)
{
    // Taken before the first co_await, so it stands for the sheet that asked. If it has moved by
    // the end, that sheet was dropped or replaced.
    const int epoch = m_courseSheets.libraryPresentationEpoch();
    QPointer<CourseSheetsFlow> sheets(&m_courseSheets);
    // Members must not be read after a suspension, since the presenter may be destroyed meanwhile;
    // the model outlives it, so a local reference will do.
    WorkbenchModel &model = m_model;
    RestoreDestinationStep step = RestoreDestinationStep::close();

    if (const auto *conflict = std::get_if<NoteConflictSnapshot>(&request.item)) {
        // This device's version goes elsewhere; the conflict's own record says whether it did.
        const QString conflictID = conflict->id;
        QCoro::Task<std::optional<QString>> keeping = model.library().restoreNoteIntoDestination(*conflict, destination);
        const std::optional<QString> failure = co_await std::move(keeping);
        // Read after the await, so it shows the result of the operation. If the conflict is no
        // longer listed the step stays "close", even when a failure text came back; if it is still
        // listed, that text or the fallback is explained.
        const std::vector<NoteConflictSnapshot> &conflicts = model.notes().state().noteConflicts.get();
        const bool stays = std::any_of(conflicts.begin(), conflicts.end(),
                                       [&](const NoteConflictSnapshot &each) { return each.id == conflictID; });
        if (stays)
            step = RestoreDestinationStep::explain(failure.value_or(QStringLiteral("Couldn't keep your version. Try again.")));
    } else {
        const auto capture = std::make_shared<SheetErrorCapture>();
        LibraryRestoreOutcome outcome;
        if (const auto *recording = std::get_if<Recording>(&request.item)) {
            QCoro::Task<LibraryRestoreOutcome> restoring
                = model.library().restoreTrashedRecording(*recording, destination, model.account().errorSink(capture));
            outcome = co_await std::move(restoring);
        } else {
            const Note &note = std::get<Note>(request.item);
            QCoro::Task<LibraryRestoreOutcome> restoring = model.library().restoreNote(
                note, destination.courseSpaceID, destination.notebookID, model.account().errorSink(capture));
            outcome = co_await std::move(restoring);
        }
        // Closed before the outcome is judged, which yields the text the operation reported, if
        // there was one.
        const std::optional<QString> captured = capture->close();
        std::optional<QString> fallback;
        // Only a failed outcome gets a fallback: the captured text if there is one, otherwise the
        // general sentence. For other kinds restoreFailureMessage receives none, and when it
        // returns no text the sheet closes.
        if (outcome.kind == LibraryRestoreOutcome::Kind::failed)
            fallback = captured.value_or(QStringLiteral("Unable to restore it."));
        if (const std::optional<QString> text = restoreFailureMessage(outcome, fallback))
            step = RestoreDestinationStep::explain(*text);
    }

    // The sheet that asked is gone: the explanation reaches the banner instead.
    if (step.kind == RestoreDestinationStep::Kind::explain && (!sheets || sheets->libraryPresentationEpoch() != epoch))
        model.account().bannerSink().report(step.text);
    co_return RestoreDestinationStep(step);
}

// --- restores from Recently Deleted's rows -----------------------------------------------------

QCoro::Task<void> LibraryPresenter::restoreContainerFromTrash(RemoteTrashedContainer container)
{
    QPointer<LibraryPresenter> self(this);
    WorkbenchModel &model = m_model;
    QCoro::Task<ContainerRestoreOutcome> restoring = model.library().restoreTrashedContainer(std::move(container));
    const ContainerRestoreOutcome outcome = co_await std::move(restoring);
    // Only a trashed parent needs a follow-up here; every other outcome ends without a prompt or
    // banner from this method.
    if (outcome.kind != ContainerRestoreOutcome::Kind::parentTrashed)
        co_return;
    // Looked up after the await, so it reflects the trash as it is now. If the parent is not found
    // there is nothing to offer, and a banner tells the user what to do instead.
    std::optional<RemoteTrashedContainer> parent = model.library().trashedContainer(outcome.parentGroupId);
    if (!parent) {
        model.account().bannerSink().report(QStringLiteral("Its course is in Recently Deleted. Restore the course first."));
        co_return;
    }
    // Checked only now because the banner above needs just the model, while the prompt is kept in
    // the presenter.
    if (!self)
        co_return;
    self->m_parentRestorePrompt = std::move(parent);
    Q_EMIT self->presentationsChanged();
}

QCoro::Task<void> LibraryPresenter::restoreRecordingFromTrash(Recording recording)
{
    QPointer<LibraryPresenter> self(this);
    WorkbenchModel &model = m_model;
    // The recording is passed without moving it, because it is needed again for the restore
    // request if a destination has to be chosen.
    QCoro::Task<LibraryRestoreOutcome> restoring = model.library().restoreTrashedRecording(recording);
    const LibraryRestoreOutcome outcome = co_await std::move(restoring);
    if (outcome.kind == LibraryRestoreOutcome::Kind::needsDestination && self)
        self->presentRestoreRequest(LibraryRestoreRequest{std::move(recording), outcome.originalDeleted});
}

QCoro::Task<void> LibraryPresenter::restoreNoteFromTrash(Note note)
{
    QPointer<LibraryPresenter> self(this);
    WorkbenchModel &model = m_model;
    const auto capture = std::make_shared<SheetErrorCapture>();
    QCoro::Task<LibraryRestoreOutcome> restoring = model.library().restoreTrashedNote(note, model.account().errorSink(capture));
    const LibraryRestoreOutcome outcome = co_await std::move(restoring);
    // Closed once, ahead of the switch, so each case works from the same text.
    const std::optional<QString> reported = capture->close();
    switch (outcome.kind) {
    case LibraryRestoreOutcome::Kind::restored:
    case LibraryRestoreOutcome::Kind::gone:
        model.account().bannerSink().report(std::nullopt);
        break;
    // Unlike a failure, this has no fallback sentence: without a reported text the banner is left
    // alone.
    case LibraryRestoreOutcome::Kind::purgeInProgress:
        if (reported)
            model.account().bannerSink().report(*reported);
        break;
    case LibraryRestoreOutcome::Kind::failed:
        // The model's own text, or the failure said plainly.
        model.account().bannerSink().report(reported.value_or(QStringLiteral("Unable to restore the note.")));
        break;
    // The banner is told even if the presenter has gone; only the destination sheet needs it
    // alive.
    case LibraryRestoreOutcome::Kind::needsDestination:
        if (reported)
            model.account().bannerSink().report(*reported);
        if (self)
            self->presentRestoreRequest(LibraryRestoreRequest{std::move(note), outcome.originalDeleted});
        break;
    }
}
