#include "insights/RecordingInspectorHost.h"

#include "insights/ChapterListView.h"
#include "workbench/MainWindowNavigation.h"
#include "workbench/WorkbenchModel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The content's margin inside the column, in points.
constexpr int inspectorContentMargin = 12;

std::optional<QString> inspectedRecordingID(const MacNavigation &navigation)
{
    if (navigation.path.isEmpty() || navigation.path.last().kind != MacDetail::Kind::recording)
        return std::nullopt;
    return navigation.path.last().id;
}

} // namespace

RecordingInspectorHost::RecordingInspectorHost(WorkbenchModel &model, MainWindowNavigation &navigation,
                                               QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_navigation(navigation)
    , m_scroll(new QScrollArea(this))
    , m_chapters(new RecordingChaptersSection(model))
{
    setObjectName(QStringLiteral("recordingInspector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("recordingInspectorContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(inspectorContentMargin, inspectorContentMargin, inspectorContentMargin,
                                      inspectorContentMargin);
    contentLayout->addWidget(m_chapters);
    contentLayout->addStretch(1);

    // Only a container: the keyboard goes to the controls inside, and the column follows
    // the row the keyboard is on.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    QAbstractItemView *rows = m_chapters->chapterList().rows();
    connect(rows->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, rows](const QModelIndex &index) {
        if (!index.isValid())
            return;
        const QRect row = rows->visualRect(index);
        const QPoint centre = rows->viewport()->mapTo(m_scroll->widget(), row.center());
        m_scroll->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + inspectorContentMargin);
    });
    connect(&navigation, &MainWindowNavigation::changed, this, &RecordingInspectorHost::refresh);
    connect(&model.insights(), &WorkbenchStateArea::changed, this, &RecordingInspectorHost::loadInsightsIfNeeded);
    refresh();
}

RecordingInspectorHost::~RecordingInspectorHost() = default;

void RecordingInspectorHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadInsightsIfNeeded();
}

void RecordingInspectorHost::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_loadKey.reset();
}

void RecordingInspectorHost::refresh()
{
    const std::optional<QString> recordingID = inspectedRecordingID(m_navigation.navigation());
    if (recordingID != m_recordingID) {
        m_recordingID = recordingID;
        m_scroll->verticalScrollBar()->setValue(0);
    }
    m_chapters->setRecordingID(m_recordingID);
    loadInsightsIfNeeded();
}

void RecordingInspectorHost::loadInsightsIfNeeded()
{
    if (!isVisible() || !m_recordingID)
        return;
    auto key = std::pair(m_recordingID, m_model.insights().insightRecordingID.get());
    if (m_loadKey == key)
        return;
    m_loadKey = std::move(key);
    m_model.loadDetailInsightsIfNeeded(*m_recordingID);
}
