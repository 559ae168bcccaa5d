/*
 * Turns the last entry of the navigation path into the recording the insights panel shows.
 * Navigation and recording-list changes both run the full refresh, which recomputes the recording,
 * hands it to the panel and then considers a load. Insight-state changes and show events go
 * straight to the load check, which compares a stored key with the current one so that repeated
 * signals don't repeat the request.
 */
#include "insights/RecordingInspectorHost.h"

#include "insights/ChapterListView.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

std::optional<QString> inspectedRecordingID(const WorkbenchNavigation &navigation)
{
    if (navigation.path.isEmpty() || navigation.path.last().kind != WorkbenchDetail::Kind::recording)
        return std::nullopt;
    return navigation.path.last().id;
}

} // namespace

RecordingInspectorHost::RecordingInspectorHost(WorkbenchModel &model, WorkbenchNavigator &navigation,
                                               QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_navigation(navigation)
    , m_panel(new RecordingInsightsPanel(model))
{
    setObjectName(QStringLiteral("recordingInspector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel was created without a parent; adding it to the layout makes this widget its owner.
    layout->addWidget(m_panel);

    // The column follows the chapter row the keyboard is on.
    QAbstractItemView *rows = chapters().chapterList().rows();
    connect(rows->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, rows](const QModelIndex &index) {
        if (!index.isValid())
            return;
        QScrollArea &scroll = scrollArea();
        const QRect row = rows->visualRect(index);
        const QPoint centre = rows->viewport()->mapTo(scroll.widget(), row.center());
        const int margin = scroll.widget()->layout()->contentsMargins().bottom();
        // The vertical margin is measured from the row's centre, so half the height brings in the
        // whole row: a 40 px row with a 12 px bottom margin keeps 32 px visible on either side of
        // the centre.
        scroll.ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + margin);
    });
    connect(&navigation, &WorkbenchNavigator::changed, this, &RecordingInspectorHost::refresh);
    // The saved outline arrives with the recording's listing.
    connect(&model.recordings().state(), &WorkbenchStateArea::changed, this, &RecordingInspectorHost::refresh);
    connect(&model.insights().state(), &WorkbenchStateArea::changed, this, &RecordingInspectorHost::loadInsightsIfNeeded);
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
    // A spontaneous hide comes from the window system, such as minimizing, and keeps the key, so
    // restoring the window requests nothing new.
    if (!event->spontaneous())
        m_loadKey.reset();
}

void RecordingInspectorHost::setChapterJump(RecordingChaptersSection::ChapterJump jump)
{
    m_panel->setChapterJump(jump);
    // A cited moment goes where a chapter starting there would.
    m_panel->setReferenceJump([jump](const QString &recordingID, const RecordingInsightReference &reference) {
        if (jump)
            jump(recordingID, RecordingChapter{QString(), QString(), reference.startMs, reference.segmentId});
    });
}

void RecordingInspectorHost::refresh()
{
    m_recordingID = inspectedRecordingID(m_navigation.navigation());
    const Recording *recording = m_recordingID ? m_model.recordings().recording(*m_recordingID) : nullptr;
    // A recording not yet in the model is still passed on, without an outline; the recordings'
    // change signal runs this again.
    m_panel->setRecording(m_recordingID, recording ? recording->liveOutline : std::nullopt);
    m_panel->setVisible(m_recordingID.has_value());
    loadInsightsIfNeeded();
}

void RecordingInspectorHost::loadInsightsIfNeeded()
{
    if (!isVisible() || !m_recordingID)
        return;
    auto key = std::pair(m_recordingID, m_model.insights().state().insightRecordingID.get());
    if (m_loadKey == key)
        return;
    // Stored before the call, so a change signal raised during the load is compared with this
    // request. With A shown and B's insights held the key is (A, B); once the model switches to A
    // it becomes (A, A), which asks once more and then settles.
    m_loadKey = std::move(key);
    m_model.insights().loadDetailInsightsIfNeeded(*m_recordingID);
}
