/*
 * Reads one recording's chapters from the model's insights into a list and hides itself when there
 * are none. Changes in the followed state areas schedule a refresh, while a new recording ID
 * refreshes at once; both end in refresh, which hands the list its chapters and play flag and
 * reports when chapters appear or go. A click on a chapter passes through jump to the handler that
 * was set, or else to playback.
 */
#include "insights/RecordingChaptersSection.h"

#include "foundation/RefreshScheduler.h"
#include "insights/ChapterListView.h"
#include "insights/RecordingInsightQueries.h"
#include "workbench/RecordingPlayability.h"
#include "workbench/WorkbenchModel.h"

#include <QVBoxLayout>

#include <utility>

RecordingChaptersSection::RecordingChaptersSection(WorkbenchModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_list(new ChapterListView(model.playback(), this))
    , m_refresh(new RefreshScheduler(this, [this] { refresh(); }))
{
    setObjectName(QStringLiteral("recordingChapters"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setOnJump([this](const RecordingChapter &chapter) { jump(chapter); });
    // The live session is followed as well because a running recording affects whether this one
    // can be played.
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &model.insights().state(), &model.recordings().state(), &model.live().session()})
        connect(area, &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    setVisible(false);
}

RecordingChaptersSection::~RecordingChaptersSection() = default;

void RecordingChaptersSection::setRecordingID(std::optional<QString> recordingID)
{
    // The same ID needs no refresh here, since changes in the model arrive through the scheduler.
    if (recordingID == m_recordingID)
        return;
    m_recordingID = std::move(recordingID);
    refreshNow();
}

void RecordingChaptersSection::setChapterJump(ChapterJump jump)
{
    m_jump = std::move(jump);
}

bool RecordingChaptersSection::canPlayRecording(const WorkbenchModel &model, const QString &recordingID)
{
    const Recording *recording = model.recordings().recording(recordingID);
    return recording != nullptr && canPlayRecordingNow(model, *recording);
}

void RecordingChaptersSection::refreshNow()
{
    // Asks for a refresh and has it run at once, so hasChapters is current when this returns.
    m_refresh->schedule();
    m_refresh->flush();
}

void RecordingChaptersSection::refresh()
{
    const QString id = m_recordingID.value_or(QString());
    std::vector<RecordingChapter> chapters = m_recordingID ? insightChapters(m_model.insights().state(), id)
                                                           : std::vector<RecordingChapter>();
    const bool hasChapters = !chapters.empty();
    m_list->setCanPlay(m_recordingID && canPlayRecording(m_model, id));
    m_list->setChapters(std::move(chapters), id);
    setVisible(hasChapters);
    // The exchange stores the new value and yields the old one, so going from 0 to 3 chapters
    // emits once and from 3 to 5 emits nothing. The signal comes last, when the list and the
    // visibility already agree with it.
    if (std::exchange(m_hasChapters, hasChapters) != hasChapters)
        Q_EMIT hasChaptersChanged(hasChapters);
}

void RecordingChaptersSection::jump(const RecordingChapter &chapter)
{
    if (!m_recordingID)
        return;
    if (m_jump)
        m_jump(*m_recordingID, chapter);
    else
        playFromChapter(*m_recordingID, chapter);
}

void RecordingChaptersSection::playFromChapter(const QString &recordingID, const RecordingChapter &chapter)
{
    // Asked again at the click, because the list's play flag dates from the last refresh.
    if (!canPlayRecording(m_model, recordingID))
        return;
    // A copy: the play request may change the list the found recording sits in.
    if (const Recording *recording = m_model.recordings().recording(recordingID)) {
        const Recording playing = *recording;
        m_model.recordings().playRecording(playing, chapter.startMs);
    }
}
