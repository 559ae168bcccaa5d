/*
 * Stacks a header, two status texts, the painted rows and an age line in one column, and keeps
 * them in step with an outline. setOutline hands the outline to the row model first, then sets the
 * header and decides which parts show. Clicks come back from the rows as a signal and end in the
 * jump function, if one is set. Layout changes of the rows lead to reportPointsBottom, which tells
 * the host where the paragraphs end, but only when that position differs from the last one sent.
 */
#include "insights/LiveOutlineView.h"

#include "insights/InsightMarkdown.h"
#include "insights/LiveOutlineRowModel.h"
#include "insights/LiveOutlineRowsView.h"
#include "insights/SparklesTitle.h"
#include "kit/CopyButton.h"
#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/UpdatedAgoText.h"
#include "kit/ViewEnvironment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int stackSpacing = 12;

} // namespace

// Members are built in the order the class declares them, so m_model has to stay declared before
// m_rows, which takes a reference to it. m_onJump is declared later still and does not exist yet
// while the rows are being built.
LiveOutlineView::LiveOutlineView(QWidget *parent)
    : QWidget(parent)
    , m_model(new LiveOutlineRowModel(this))
    , m_title(new SparklesTitle(this))
    , m_legend(new PlainTextLabel(this))
    , m_finishing(new PlainTextLabel(QStringLiteral("Bringing the summary up to the end…"), this))
    , m_empty(new PlainTextLabel(QStringLiteral("Points appear here as the session goes on."), this))
    , m_rows(new LiveOutlineRowsView(*m_model, *this))
    , m_updated(new UpdatedAgoText(QDateTime::currentDateTimeUtc(), this))
{
    setObjectName(QStringLiteral("liveOutline"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(stackSpacing);

    // The header: the title over the legend, and the copy button at the trailing edge.
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    auto *headerLayout = new QVBoxLayout;
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(4);
    headerLayout->addWidget(m_title);
    m_legend->setFont(textStyleFont(TextStyle::caption2));
    m_legend->setWordWrap(true);
    headerLayout->addWidget(m_legend);
    headerRow->addLayout(headerLayout, 1);
    // The outline is read from the model at the moment the text is asked for, so setOutline has
    // nothing to pass on to the button. Before the first outline the text is empty.
    m_copy = new CopyButton(QStringLiteral("Copy the outline as Markdown"), [this] {
        const std::optional<LiveOutline> &outline = m_model->outline();
        return outline ? outlineMarkdown(*outline, m_model->wording()) : QString();
    });
    m_copy->setObjectName(QStringLiteral("liveOutlineCopy"));
    m_copy->hide();
    headerRow->addWidget(m_copy, 0, Qt::AlignTop);
    layout->addWidget(header);

    m_finishing->setObjectName(QStringLiteral("liveOutlineFinishing"));
    m_finishing->setFont(textStyleFont(TextStyle::caption));
    m_finishing->hide();
    layout->addWidget(m_finishing);
    m_empty->setObjectName(QStringLiteral("liveOutlineEmpty"));
    m_empty->setFont(textStyleFont(TextStyle::callout));
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);
    layout->addWidget(m_rows);
    m_updated->hide();
    layout->addWidget(m_updated);
    layout->addStretch(1);

    connect(m_rows, &LiveOutlineRowsView::jumpRequested, this, &LiveOutlineView::jump);
    connect(m_rows, &LiveOutlineRowsView::geometriesUpdated, this, &LiveOutlineView::reportPointsBottom);
    // The rows' own signal covers changes inside the list; the filter covers the list being moved
    // or resized by this layout, for example when the legend above it appears.
    m_rows->installEventFilter(this);
    applyEnvironment();
}

LiveOutlineView::~LiveOutlineView() = default;

void LiveOutlineView::setOutline(const LiveOutline &outline)
{
    // The model comes first because the visibility of the rows is read from its row count further
    // down.
    m_model->setOutline(outline);
    const LiveOutlineWording wording(outline.targetLanguage());
    m_title->setText(outlineTitle(outline.sessionKind()));
    const std::optional<QString> legend = LiveOutlineRowModel::riskLegend(outline.tagMeaning(), wording);
    if (m_legend->text() != legend.value_or(QString()))
        m_legend->setText(legend.value_or(QString()));
    m_legend->setVisible(legend.has_value());
    const bool hasPoints = !outline.points().empty();
    m_empty->setVisible(!hasPoints);
    // Rows and points are tested separately: an outline with rows but no points shows the list
    // together with the placeholder text.
    m_rows->setVisible(m_model->rowCount() > 0);
    m_updated->setSince(outline.updatedAt());
}

void LiveOutlineView::setOnJump(JumpAction onJump)
{
    // Only going from no function to some function, or back, changes the cursor and repaints.
    // Swapping one function for another just stores the new one.
    const bool changed = bool(onJump) != bool(m_onJump);
    m_onJump = std::move(onJump);
    if (changed) {
        m_rows->setCursor(m_onJump ? Qt::PointingHandCursor : Qt::ArrowCursor);
        m_rows->viewport()->update();
    }
}

void LiveOutlineView::setFinishing(bool finishing)
{
    m_finishing->setVisible(finishing);
}

void LiveOutlineView::setShowsCopy(bool showsCopy)
{
    m_copy->setVisible(showsCopy);
}

void LiveOutlineView::setShowsUpdated(bool showsUpdated)
{
    m_showsUpdated = showsUpdated;
    m_updated->setVisible(showsUpdated);
}

void LiveOutlineView::setCurrentPointID(std::optional<QString> pointID)
{
    m_model->setCurrentPointID(std::move(pointID));
}

QAbstractItemView *LiveOutlineView::rows() const
{
    return m_rows;
}

int LiveOutlineView::pointsBottom() const
{
    const qsizetype count = m_model->paragraphRowCount();
    // isHidden is true only after an explicit hide, so the position can also be worked out before
    // the window is on screen.
    if (count == 0 || m_rows->isHidden())
        return m_rows->geometry().top();
    // Paragraph rows come first in the model, so index count - 1 is the last of them and any rows
    // after it are left out. QRect::bottom() is top + height - 1, hence the + 1, and the gap below
    // the row is taken off. With the list at 60, a last row at 200 that is 40 high and a gap of
    // 12, the result is 60 + 239 + 1 - 12 = 288.
    const QRect last = m_rows->visualRect(m_model->index(int(count - 1)));
    return m_rows->geometry().top() + last.bottom() + 1 - m_model->spacingAfter(count - 1);
}

qreal LiveOutlineView::rowAppearance(int row) const
{
    return m_rows->appearance(row);
}

qreal LiveOutlineView::rowMark(int row) const
{
    return m_rows->mark(row);
}

void LiveOutlineView::layoutNow()
{
    // The rows are laid out before the column is activated, and the bottom is read last, when both
    // the row positions and the list's place in this view are current.
    m_rows->doItemsLayout();
    if (QLayout *own = layout())
        own->activate();
    reportPointsBottom();
}

void LiveOutlineView::jump(const LiveOutlinePoint &point)
{
    if (m_onJump)
        m_onJump(point);
}

bool LiveOutlineView::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        applyEnvironment();
    return QWidget::event(event);
}

bool LiveOutlineView::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends these events after the geometry has changed, so the new top is already readable.
    // The event is only observed and still reaches the list.
    if (watched == m_rows && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        reportPointsBottom();
    return QWidget::eventFilter(watched, event);
}

void LiveOutlineView::applyEnvironment()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const QColor secondary = environment.labelColor(ViewEnvironment::LabelLevel::secondary);
    for (QLabel *label : {m_legend, m_finishing, m_empty})
        setTextColor(label, secondary);
}

void LiveOutlineView::reportPointsBottom()
{
    const int bottom = pointsBottom();
    // The stored value starts empty, so the first call always emits. It is updated before the
    // signal, so a slot that causes another layout is compared with the new bottom and does not
    // repeat it.
    if (m_reportedBottom == bottom)
        return;
    m_reportedBottom = bottom;
    Q_EMIT pointsBottomChanged(bottom);
}
