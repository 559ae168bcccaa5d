/*
 * Keeps the two creation prompts and the pending deletion as plain fields and emits `changed` when
 * one of them visibly changes. Creating closes its prompt first, then awaits the model, then
 * navigates to the result. A deletion is counted, held until it is confirmed, and run with its
 * failure captured; closing the sheet is left to the caller. The epoch ties a running sheet action
 * to the presentation that started it. Coroutines that need this object after an await hold a
 * QPointer, as it may be destroyed while they are suspended.
 */
#include "shell/CourseSheetsFlow.h"

#include "library/WorkbenchLibraryState.h"
#include "model/LibraryContainerReference.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QPointer>

#include <algorithm>
#include <utility>

bool isCreatableContainerName(const QString &typed)
{
    // Trimming serves the test only: " Algebra " passes and keeps its spaces, while a name of
    // blanks and line breaks fails.
    return !typed.trimmed().isEmpty();
}

QString containerDeletionFailure(const QString &name)
{
    return QStringLiteral("Couldn't delete \u201C") + name + QStringLiteral("\u201D. Try again.");
}

CourseSheetsFlow::CourseSheetsFlow(WorkbenchModel &model, WorkbenchNavigator &navigation, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_navigation(navigation)
{
    // Server support for container trash is library state, so a pending deletion can become
    // presentable, or stop being so, without any call here.
    connect(&model.library().state(), &WorkbenchStateArea::changed, this, &CourseSheetsFlow::libraryChanged);
}

CourseSheetsFlow::~CourseSheetsFlow() = default;

template <typename Value>
void CourseSheetsFlow::change(Value &field, Value value)
{
    // An equal value ends here without a signal, so a widget that writes back the text it was just
    // given starts no further round.
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

// --- "New Course" --------------------------------------------------------------------------

void CourseSheetsFlow::openNewCourse()
{
    // Already open with an empty name, there is nothing to announce. An open prompt with typed
    // text is still reset.
    if (m_isCreatingCourseSpace && m_newCourseSpaceName.isEmpty())
        return;
    m_newCourseSpaceName.clear();
    m_isCreatingCourseSpace = true;
    Q_EMIT changed();
}

void CourseSheetsFlow::setNewCourseSpaceName(const QString &name)
{
    change(m_newCourseSpaceName, name);
}

void CourseSheetsFlow::cancelNewCourse()
{
    change(m_isCreatingCourseSpace, false);
}

QCoro::Task<void> CourseSheetsFlow::createCourse()
{
    // The typed name outlives the prompt, so canCreateCourse() alone would let a second press
    // create again. The flag cleared below stops it.
    if (!m_isCreatingCourseSpace || !canCreateCourse())
        co_return;
    // The text goes as typed: the model trims it itself.
    const QString name = m_newCourseSpaceName;
    m_isCreatingCourseSpace = false;
    Q_EMIT changed();

    // Becomes null if the flow is destroyed while the model works.
    QPointer<CourseSheetsFlow> self(this);
    QCoro::Task<std::optional<RemoteCourseSpace>> creating = m_model.library().createCourseSpace(name);
    const std::optional<RemoteCourseSpace> created = co_await std::move(creating);
    // Without a created course the window stays on its current page.
    if (created && self)
        self->showCourseRoute(created->id, std::nullopt);
}

// --- "New Notebook" ------------------------------------------------------------------------

void CourseSheetsFlow::openNewNotebook(const QString &courseSpaceID)
{
    // Asking for a different course falls through: the prompt moves to that course and the typed
    // name is dropped.
    if (m_newNotebookCourseID == courseSpaceID && m_newNotebookName.isEmpty())
        return;
    m_newNotebookName.clear();
    m_newNotebookCourseID = courseSpaceID;
    Q_EMIT changed();
}

void CourseSheetsFlow::setNewNotebookName(const QString &name)
{
    change(m_newNotebookName, name);
}

void CourseSheetsFlow::cancelNewNotebook()
{
    // The empty optional is spelled out because Value is deduced from both arguments, and
    // std::nullopt would give a conflicting type.
    change(m_newNotebookCourseID, std::optional<QString>());
}

QCoro::Task<void> CourseSheetsFlow::createNotebook()
{
    // This also proves that a course is set, which the dereference below relies on.
    if (!canCreateNotebook())
        co_return;
    // Taken before the prompt's closing forgets the course.
    const QString courseSpaceID = *m_newNotebookCourseID;
    const QString name = m_newNotebookName;
    m_newNotebookCourseID.reset();
    Q_EMIT changed();
    QCoro::Task<void> creating = createNotebookInCourse(name, courseSpaceID);
    co_await std::move(creating);
}

// The strings are taken by value so that they live in the coroutine's frame across the awaits.
QCoro::Task<void> CourseSheetsFlow::createNotebookInCourse(QString name, QString courseSpaceID)
{
    const std::vector<RemoteCourseSpace> &courses = m_model.library().state().courseSpaces.get();
    const auto listed = std::ranges::find_if(courses, [&](const RemoteCourseSpace &c) { return c.id == courseSpaceID; });
    if (listed == courses.end())
        co_return;
    // Copied because `listed` points into the library's own list, which may change while the
    // coroutine is suspended.
    const RemoteCourseSpace course = *listed;
    QPointer<CourseSheetsFlow> self(this);
    WorkbenchModel &model = m_model;
    // The model makes notebooks in the course new notes go to.
    if (model.notes().state().courseSpaceID.get() != course.id) {
        QCoro::Task<void> opening = model.library().selectCourseSpace(course);
        co_await std::move(opening);
        // If the flow went away during the switch of course, no notebook is made.
        if (!self)
            co_return;
    }
    QCoro::Task<std::optional<RemoteNotebook>> creating = model.library().createNotebook(name);
    const std::optional<RemoteNotebook> created = co_await std::move(creating);
    // The route uses the course named in the answer, not the one asked for.
    if (created && self)
        self->showCourseRoute(created->courseSpaceId, created->id);
}

void CourseSheetsFlow::showCourseRoute(const QString &courseSpaceID, const std::optional<QString> &notebookID)
{
    // Edited as a copy and set back whole, so the navigator receives a single change.
    WorkbenchNavigation next = m_navigation.navigation();
    next.showRoute(WorkbenchRoute::course(courseSpaceID, notebookID));
    m_navigation.setNavigation(std::move(next));
}

// --- the deletion of a course or notebook --------------------------------------------------------

void CourseSheetsFlow::askToDeleteContainer(LibraryContainerKind kind, const QString &id, const QString &courseSpaceID,
                                            const QString &name)
{
    const std::optional<QString> notebookID = kind == LibraryContainerKind::notebook ? std::optional<QString>(id)
                                                                                    : std::nullopt;
    // The counts are taken once, here; later changes to the lists don't alter a deletion already
    // pending.
    const LibraryCounts counts
        = libraryCounts(courseSpaceID, notebookID, m_model.recordings().state().recordings.get(),
                        m_model.notes().state().notes.get(), m_model.library().state().notebooksByCourse.get());
    presentContainerDeletion({kind, id, name, counts});
}

void CourseSheetsFlow::presentContainerDeletion(PendingContainerDeletion pending)
{
    // An equal deletion keeps its presentation, so actions running for it still match the epoch.
    if (m_pendingDeletion == pending)
        return;
    // A deletion in place of another: the sheet that asked is gone.
    if (m_pendingDeletion)
        advancePresentationEpoch();
    m_pendingDeletion = std::move(pending);
    // Recorded now so that libraryChanged() reacts only to later flips. Example: pending without
    // trash support stores false; when support arrives, true differs from false, the epoch moves
    // and `changed` is emitted.
    m_deletionPresented = presentedContainerDeletion().has_value();
    Q_EMIT changed();
}

std::optional<PendingContainerDeletion> CourseSheetsFlow::presentedContainerDeletion() const
{
    if (!m_model.library().state().supportsContainerTrash.get())
        return std::nullopt;
    return m_pendingDeletion;
}

void CourseSheetsFlow::closeContainerDeletion()
{
    // A repeated close must not move the epoch again, or it would cut off actions of a newer
    // presentation.
    if (!m_pendingDeletion)
        return;
    advancePresentationEpoch();
    m_pendingDeletion.reset();
    m_deletionPresented = false;
    Q_EMIT changed();
}

void CourseSheetsFlow::libraryChanged()
{
    // The library's signal covers more than trash support, so only a flip of the presented state
    // counts.
    const bool presented = presentedContainerDeletion().has_value();
    if (presented == m_deletionPresented)
        return;
    // The sheet held back or shown again is another presentation.
    advancePresentationEpoch();
    m_deletionPresented = presented;
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> CourseSheetsFlow::deleteContainer(PendingContainerDeletion pending)
{
    WorkbenchModel *model = &m_model;
    const LibraryContainerReference target{pending.kind, pending.id};
    // Captures the model and not `this`, so the operation doesn't depend on the flow's lifetime.
    // The lambda is a coroutine whose captures stay in the closure, so the stored function must
    // outlive the running task.
    SheetOperation operation = [model, target](WorkbenchErrorSink errors) -> QCoro::Task<bool> {
        QCoro::Task<bool> trashing = model->library().trashContainer(target, std::move(errors));
        const bool moved = co_await std::move(trashing);
        co_return moved;
    };
    QCoro::Task<std::optional<QString>> running
        = runLibrarySheetAction(containerDeletionFailure(pending.name), std::move(operation));
    std::optional<QString> failure = co_await std::move(running);
    co_return failure;
}

// --- the library's sheet actions ----------------------------------------------------------------

QCoro::Task<std::optional<QString>> CourseSheetsFlow::runLibrarySheetAction(QString fallback, SheetOperation operation)
{
    // The epoch is compared by value later: started at 4, an action whose sheet closes meanwhile
    // finds 5 and counts its sheet as gone.
    const int epoch = m_epoch;
    QPointer<CourseSheetsFlow> self(this);
    // The null test comes first, as m_epoch can't be read from a destroyed flow.
    std::function<bool()> sheetIsGone = [self, epoch] { return !self || self->m_epoch != epoch; };
    std::optional<QString> failure = co_await runSheetAction(m_model.account().bannerSink(), std::move(operation),
                                                             std::move(fallback), std::move(sheetIsGone));
    co_return failure;
}
