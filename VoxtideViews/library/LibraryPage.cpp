/*
 * Lays out a title header over the library list and keeps both in step with the model and the
 * window's navigation. A change marks the page stale and, while it is visible, queues a refresh;
 * runRefresh() then calls the derived page's refresh(), which can hand its result to
 * showContent(). The selection makes a round trip: the list's choice is written to the navigation,
 * whose change signal leads to another refresh, and showContent() sets the navigation's selection
 * back on the list without a signal.
 */
#include "library/LibraryPage.h"

#include "kit/AccessibleMenu.h"
#include "kit/AccessibleText.h"
#include "kit/ContentUnavailableView.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "library/LibraryEmptyStateView.h"
#include "library/LibraryListView.h"
#include "library/LibraryRowStyle.h"
#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/LibraryRowOpening.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The header's insets: the list's rows start 20 points in, and the title lines up with them.
constexpr int headerHorizontalInset = 20;
// With the subtitle hidden the header is at least 16 + 30 + 8 = 54 points tall, as a hidden label
// adds neither height nor spacing.
constexpr int headerTopInset = 16;
constexpr int headerBottomInset = 8;
// The title's line is as tall as a regular button, so that a page's button sits centred on
// it and the title stays where it is with or without one.
constexpr int titleLineHeight = 30;

// Plain text is set explicitly because a QLabel otherwise guesses the format, and a title such as
// "<b>x</b>" would lose its tags and turn bold.
QLabel *plainLabel(TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textStyleFont(style));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace

LibraryPage::LibraryPage(WorkbenchWindow &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
{
    m_refresh = new RefreshScheduler(this, [this] { runRefresh(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(headerHorizontalInset, headerTopInset, headerHorizontalInset, headerBottomInset);
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = plainLabel(TextStyle::title2, this);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    m_title->setObjectName(QStringLiteral("library-page-title"));
    m_title->setMinimumHeight(titleLineHeight);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_subtitle = plainLabel(TextStyle::subheadline, this);
    m_subtitle->setObjectName(QStringLiteral("library-page-subtitle"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(8);
    header->addLayout(m_trailing);
    header->setAlignment(titles, Qt::AlignTop);
    // Keeps the buttons on the title's line when a subtitle makes the titles taller; they would
    // otherwise be centred on both lines.
    header->setAlignment(m_trailing, Qt::AlignTop);
    layout->addLayout(header);

    // A row's menu is read beside the list, under the page; one is made for each opening.
    readMenusUnder(*this);
    m_list = new LibraryListView(this);
    layout->addWidget(m_list, 1);

    connect(m_list, &LibraryListView::selectionChanged, this, &LibraryPage::selectionChosen);
    connect(m_list, &LibraryListView::activated, this, &LibraryPage::openDetail);
    connect(m_list, &LibraryListView::contextMenuRequested, this,
            [this](const WorkbenchDetail &row, const QPoint &at) { m_window.presentLibraryRowMenu(row, at, *this); });

    WorkbenchModel &model = window.model();
    // The list names the base type so that the three state pointers convert to one type.
    // Connecting reports nothing about state already there; m_stale starts true, so the first show
    // reads it.
    for (const WorkbenchStateArea *area :
         std::initializer_list<const WorkbenchStateArea *>{&model.library().state(), &model.notes().state(), &model.recordings().state()})
        connect(area, &WorkbenchStateArea::changed, this, &LibraryPage::scheduleRefresh);
    connect(&window.navigation(), &WorkbenchNavigator::changed, this, &LibraryPage::scheduleRefresh);
    connect(&ViewEnvironment::of(&window), &ViewEnvironment::changed, this, &LibraryPage::applyAppearance);
    applyAppearance();
}

LibraryPage::~LibraryPage() = default;

QWidget *LibraryPage::focusHome() const
{
    if (m_list->showsEmptyState())
        return &m_list->emptyStateView()->content();
    return m_list->rows();
}

QString LibraryPage::title() const
{
    return m_title->text();
}

QString LibraryPage::subtitle() const
{
    return m_subtitle->text();
}

void LibraryPage::scheduleRefresh()
{
    // Marked before the visibility check: any number of changes to a hidden page leave one mark,
    // which showEvent() turns into one refresh.
    m_stale = true;
    if (isVisible())
        m_refresh->schedule();
}

void LibraryPage::refreshNow()
{
    // A queued refresh clears the mark as it runs, so the check below adds one only for a page
    // that is stale with nothing queued, such as one not shown yet.
    m_refresh->flush();
    if (m_stale)
        runRefresh();
}

void LibraryPage::runRefresh()
{
    // Cleared first, so that a change signalled during refresh() marks the page stale again
    // instead of being lost.
    m_stale = false;
    refresh();
}

void LibraryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        runRefresh();
}

void LibraryPage::showContent(const LibraryPageTitle &title, LibraryScreenContent content)
{
    const WorkbenchModel &model = m_window.model();
    showContent(title, LibraryListContent(std::move(content), model.library().state().courseSpaces.get(),
                                          model.library().state().notebooksByCourse.get()));
}

void LibraryPage::showContent(const LibraryPageTitle &title, LibraryListContent content)
{
    if (m_title->text() != title.title) {
        m_title->setText(title.title);
        setAccessibleNameIfChanged(*this, title.title);
    }
    m_subtitle->setText(title.subtitle);
    m_subtitle->setVisible(!title.subtitle.isEmpty());
    m_list->setContent(std::move(content));
    // Comes after the content, since the list looks the selection up among the rows it has at that
    // moment.
    m_list->setSelection(m_window.navigation().navigation().librarySelection);
}

void LibraryPage::selectionChosen(const std::optional<WorkbenchDetail> &selection)
{
    WorkbenchNavigation navigation = m_window.navigation().navigation();
    // An unchanged selection is not written back, which spares the navigation a change and this
    // page the refresh that would follow.
    if (navigation.librarySelection == selection)
        return;
    navigation.librarySelection = selection;
    m_window.navigation().setNavigation(std::move(navigation));
}

void LibraryPage::openDetail(const WorkbenchDetail &detail)
{
    openLibraryDetail(m_window.model(), m_window.navigation(), detail, false);
}

void LibraryPage::applyAppearance()
{
    // Read from the window, the same environment whose changes the constructor connects to this
    // method.
    const ViewEnvironment &environment = ViewEnvironment::of(&m_window);
    setTextColor(m_title, rowTitleColor(false, environment));
    setTextColor(m_subtitle, environment.color(rowSecondaryColor(false)));
    update();
}

void LibraryPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(libraryCanvasShade()));
}
