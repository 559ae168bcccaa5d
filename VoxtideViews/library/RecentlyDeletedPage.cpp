/*
 * Shows the deleted items as a stack of row list and empty state under a fixed title. Changes of
 * the library, notes or recordings set m_stale; a visible page then schedules a refresh, a hidden
 * one waits for showEvent(). Apart from that, each showing is a visit that has the model reload
 * the containers and then the notes. Hiding raises m_visit, by which a reload still under way
 * learns that its visit is over. During a visit m_containerIDs holds the containers last seen, and
 * a change in them reloads the notes again.
 */
#include "library/RecentlyDeletedPage.h"

#include "kit/AccessibleText.h"
#include "kit/ContentUnavailableView.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "library/LibraryEmptyStateView.h"
#include "library/LibraryRowStyle.h"
#include "library/LibraryScreenBuilders.h"
#include "library/TrashedListModel.h"
#include "library/TrashedRowsView.h"
#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/LibraryModelSnapshot.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/WorkbenchLog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace {

// The header as the library's list pages have it.
constexpr int trashHeaderInset = 20;
constexpr int trashHeaderTopInset = 16;
constexpr int trashHeaderBottomInset = 8;
constexpr int trashTitleLineHeight = 30;

const QString recentlyDeletedTitle = QStringLiteral("Recently deleted");

// The lists are compared in order, so the same containers in another order count as a change too.
QStringList containerIDsOf(const std::vector<RemoteTrashedContainer> &containers)
{
    QStringList ids;
    for (const RemoteTrashedContainer &container : containers)
        ids.append(container.id);
    return ids;
}

} // namespace

RecentlyDeletedPage::RecentlyDeletedPage(WorkbenchWindow &window, PerformAction perform, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_perform(std::move(perform))
    , m_title(new QLabel(recentlyDeletedTitle, this))
    , m_model(new TrashedListModel(this))
    , m_rows(new TrashedRowsView(*m_model))
    , m_emptyState(new LibraryEmptyStateView)
    , m_stack(new QStackedLayout)
    , m_refresh(new RefreshScheduler(this, [this] {
        // Cleared before the refresh, so that a change signalled while it runs marks the page
        // again.
        m_stale = false;
        refresh();
    }))
{
    setObjectName(QStringLiteral("recently-deleted-page"));
    setAccessibleName(recentlyDeletedTitle);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(trashHeaderInset, trashHeaderTopInset, trashHeaderInset, trashHeaderBottomInset);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(textStyleFont(TextStyle::title2, QFont::Bold));
    m_title->setObjectName(QStringLiteral("library-page-title"));
    m_title->setMinimumHeight(trashTitleLineHeight);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    header->addWidget(m_title, 1);
    layout->addLayout(header);

    // The first widget added is the current one, so the rows show until a refresh decides
    // otherwise.
    m_stack->addWidget(m_rows);
    m_stack->addWidget(m_emptyState);
    layout->addLayout(m_stack, 1);

    connect(m_rows, &TrashedRowsView::actionChosen, this,
            [this](const TrashedRowAction &action, const LibraryTrashedItem &item) {
                if (m_perform)
                    m_perform(action, item);
            });
    WorkbenchModel &model = window.model();
    // Only the library's state carries the containers, so only its changes take the route that may
    // reload the notes; the other two areas just refresh the rows.
    connect(&model.library().state(), &WorkbenchStateArea::changed, this, &RecentlyDeletedPage::libraryChanged);
    for (const WorkbenchStateArea *area :
         std::initializer_list<const WorkbenchStateArea *>{&model.notes().state(), &model.recordings().state()})
        connect(area, &WorkbenchStateArea::changed, this, &RecentlyDeletedPage::scheduleRefresh);
    connect(&ViewEnvironment::of(&window), &ViewEnvironment::changed, this, &RecentlyDeletedPage::applyAppearance);
    // The signal reports later changes only; the first colours are set here.
    applyAppearance();
}

RecentlyDeletedPage::~RecentlyDeletedPage() = default;

QString RecentlyDeletedPage::title() const
{
    return m_title->text();
}

bool RecentlyDeletedPage::showsEmptyState() const
{
    return m_stack->currentWidget() == m_emptyState;
}

QWidget *RecentlyDeletedPage::focusHome() const
{
    if (showsEmptyState())
        return &m_emptyState->content();
    return m_rows;
}

void RecentlyDeletedPage::refreshNow()
{
    // If the flush runs a refresh, the scheduler's callback has cleared m_stale and the block
    // below is skipped. It serves the changes made while the page was hidden, which were marked
    // but not scheduled.
    m_refresh->flush();
    if (m_stale) {
        m_stale = false;
        refresh();
    }
}

void RecentlyDeletedPage::scheduleRefresh()
{
    m_stale = true;
    if (isVisible())
        m_refresh->schedule();
}

void RecentlyDeletedPage::libraryChanged()
{
    scheduleRefresh();
    if (!m_shown)
        return;
    // Notes deleted with a course or notebook are listed with it.
    const QStringList ids = containerIDsOf(m_window.model().library().state().trashedContainers.get());
    // The state also signals changes that leave the containers alone; those end here. Going from
    // "a, b" to "a" passes and reloads the notes.
    if (m_containerIDs == ids)
        return;
    const bool first = !m_containerIDs.has_value();
    m_containerIDs = ids;
    if (!first)
        (void)reloadTrashedNotes();
}

void RecentlyDeletedPage::refresh()
{
    const WorkbenchModel &model = m_window.model();
    const LibraryScreenInput input = libraryScreenInput(model);
    const LibraryScreenContent content = recentlyDeletedRows(input);
    // The model is filled even when the empty state will show, so the rows behind it do not keep
    // items that are gone.
    m_model->setContent(content, input.trashedContainers, input.supportsContainerTrash);
    if (content.emptyState) {
        m_emptyState->setState(*content.emptyState, [] {});
        m_stack->setCurrentWidget(m_emptyState);
    } else {
        m_stack->setCurrentWidget(m_rows);
    }
}

void RecentlyDeletedPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // What the model already holds is shown first, while the reload started below is still
    // running.
    if (m_stale)
        refreshNow();
    // A further show event within the same visit starts no second reload.
    if (m_shown)
        return;
    m_shown = true;
    // Recorded before the reload, so that containers it brings in or takes away are noticed as a
    // change by libraryChanged().
    m_containerIDs = containerIDsOf(m_window.model().library().state().trashedContainers.get());
    (void)reloadListings(++m_visit);
}

void RecentlyDeletedPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // What the last visit still had to reload is not wanted any more.
    m_shown = false;
    // If visit 3 was running, this makes it 4: its reload finds 4 instead of 3 after the
    // containers and leaves the notes alone. The next showing becomes visit 5.
    ++m_visit;
    m_containerIDs.reset();
}

QCoro::Task<void> RecentlyDeletedPage::reloadListings(int visit)
{
    // The page may be deleted while the coroutine is suspended, so after each co_await its members
    // are reached only through this pointer, once it is checked.
    QPointer<RecentlyDeletedPage> self(this);
    WorkbenchModel &model = m_window.model();
    try {
        QCoro::Task<void> containers = model.library().reloadTrashedContainers();
        co_await std::move(containers);
        if (!self)
            co_return;
        // Counted even when the visit has ended, as the containers did arrive; only the step to
        // the notes depends on the visit.
        ++self->m_containerReloads;
        if (self->m_visit != visit)
            co_return;
        QCoro::Task<void> notes = model.notes().reloadTrashedNotes();
        co_await std::move(notes);
        if (self)
            ++self->m_noteReloads;
    } catch (const std::exception &error) {
        // A failure of the containers' reload lands here too and skips the notes. Nothing of the
        // page is touched, so this works after it is gone.
        qCWarning(workbenchLog) << "reloading Recently Deleted failed:" << error.what();
    }
}

// Takes no visit number: there is a single step, and after it only the counter is left to raise.
QCoro::Task<void> RecentlyDeletedPage::reloadTrashedNotes()
{
    QPointer<RecentlyDeletedPage> self(this);
    WorkbenchModel &model = m_window.model();
    try {
        QCoro::Task<void> notes = model.notes().reloadTrashedNotes();
        co_await std::move(notes);
        if (self)
            ++self->m_noteReloads;
    } catch (const std::exception &error) {
        qCWarning(workbenchLog) << "reloading the deleted notes failed:" << error.what();
    }
}

void RecentlyDeletedPage::applyAppearance()
{
    const ViewEnvironment &environment = ViewEnvironment::of(&m_window);
    setTextColor(m_title, rowTitleColor(false, environment));
    // The canvas colour is not stored but read in paintEvent(), so a repaint is enough to follow
    // the new appearance.
    update();
}

void RecentlyDeletedPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(libraryCanvasShade()));
}
