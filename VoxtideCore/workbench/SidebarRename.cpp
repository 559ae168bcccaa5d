/*
 * Keeps at most one open rename field and sends its text through the m_rename callback as a
 * coroutine. A field goes from begin() through setText() to commit(), which empties m_field before
 * the request starts, so a copy of the field travels with the request and comes back to refused()
 * on a failure. changed() follows each change of the field, and a request's answer, once the
 * members are updated.
 */
#include "workbench/SidebarRename.h"

#include "library/LibraryRowTexts.h"
#include "library/WorkbenchLibraryState.h"
#include "workspace/SheetErrorCapture.h"

#include <memory>

namespace {

// Runs one rename with its failures captured; the captured text, none when it went through.
QCoro::Task<std::optional<QString>> renameCapturing(SidebarRename::Rename rename, LibraryContainerReference target,
                                                   QString name, WorkbenchErrorSink banner)
{
    auto capture = std::make_shared<SheetErrorCapture>();
    // The callable is a by-value parameter kept in this coroutine's frame, so it outlives the task
    // it returns while that task is awaited.
    QCoro::Task<void> renaming = rename(std::move(target), std::move(name), banner.capturing(capture));
    co_await std::move(renaming);
    co_return capture->close();
}

} // namespace

SidebarRename::SidebarRename(const WorkbenchLibraryState &library, WorkbenchErrorSink banner, Rename rename,
                             QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_banner(std::move(banner))
    , m_rename(std::move(rename))
{
}

SidebarRename::~SidebarRename() = default;

void SidebarRename::begin(LibraryContainerReference container, QString name)
{
    m_field = Field{std::move(container), name, name, std::nullopt};
    Q_EMIT changed();
}

void SidebarRename::setText(QString text)
{
    // The same text still passes while an error is showing, so that the error is cleared.
    if (!m_field || (m_field->text == text && !m_field->error))
        return;
    m_field->text = std::move(text);
    m_field->error.reset();
    Q_EMIT changed();
}

void SidebarRename::commit(const QString &containerID)
{
    // containerID may refer into m_field, as it does from commitPending(), so it must not be read
    // once the field is emptied below.
    if (!m_field || m_field->container.id != containerID)
        return;
    const Field typed = *std::exchange(m_field, std::nullopt);
    Q_EMIT changed();
    const std::optional<QString> name = renamedContainerName(typed.text, typed.formerName);
    if (!name || !m_rename)
        return;
    // Marked before the request starts, because a rename that finishes without suspending could
    // run the callback at once.
    m_saving.insert(typed.container.id);
    QCoro::connect(renameCapturing(m_rename, typed.container, *name, m_banner), this,
                   [this, typed](const std::optional<QString> &failure) {
                       m_saving.remove(typed.container.id);
                       if (failure)
                           refused(typed, *failure);
                       else
                           Q_EMIT changed();
                   });
}

void SidebarRename::refused(const Field &typed, const QString &error)
{
    m_banner.report(error);
    // Another field the user opened meanwhile, or a container gone meanwhile, keeps its
    // place: the banner alone tells of the refusal then.
    const std::optional<QString> current = listedName(typed.container);
    if (m_field || !current) {
        Q_EMIT changed();
        return;
    }
    // The retry is compared with the listed name: "Algebra II" refused for "Algebra" reopens with
    // formerName "Algebra" and text "Algebra II".
    m_field = Field{typed.container, *current, typed.text, error};
    Q_EMIT changed();
}

void SidebarRename::commitPending()
{
    if (!m_field)
        return;
    const std::optional<QString> current = listedName(m_field->container);
    if (!current) {
        m_field.reset();
        Q_EMIT changed();
        return;
    }
    // The name it has now, should the server have renamed it meanwhile.
    m_field->formerName = *current;
    commit(m_field->container.id);
}

void SidebarRename::cancel()
{
    if (!m_field)
        return;
    m_field.reset();
    Q_EMIT changed();
}

std::optional<QString> SidebarRename::listedName(const LibraryContainerReference &container) const
{
    // Ids alone are compared, courses before notebooks, and the first match gives the name.
    for (const RemoteCourseSpace &course : m_library.courseSpaces.get()) {
        if (course.id == container.id)
            return course.name;
    }
    const auto &notebooksByCourse = m_library.notebooksByCourse.get();
    for (auto it = notebooksByCourse.cbegin(); it != notebooksByCourse.cend(); ++it) {
        for (const RemoteNotebook &notebook : it.value()) {
            if (notebook.id == container.id)
                return notebook.name;
        }
    }
    return std::nullopt;
}
