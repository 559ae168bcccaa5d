#pragma once

#include "insights/RecordingChaptersSection.h"
#include "insights/RecordingInsightsPanelState.h"
#include "insights/InsightSummaryView.h"
#include "insights/RecordingInsightTabs.h"
#include "model/LiveOutline.h"


#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class FinishingIndicator;
class InsightDivider;
class InsightGenerateCard;
class InsightMindMapTab;
class InsightTabControl;
class InsightText;
class MindMapCanvasView;
class RecordingAskSection;
class RecordingNotesTab;
class WorkbenchSheet;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RefreshScheduler;
class WorkbenchModel;

// The AI insights of one recording, as the inspector column shows them: a header with the
// assistant's mark, "AI assistant" and, once the recording's summary is complete, the
// assistant's name; the tab picker ("AI assistant view": Summary, Notes where offered, Mind
// map); then a scrolling body with, in the Summary tab, the recording's chapters and its saved
// outline (or "Loading the outline…" while it is fetched), and where its insights stand:
// "Loading saved insights…", the generate card, or the chosen tab's content once there is a
// summary: the summary with the questions to the assistant under it (under the recording's
// notes in the Notes tab when that is offered), or the mind map's outline, whose canvas opens in a sheet over the window.
// Under any of them the error line of this recording's insights. Without a recording it
// shows only a hint.
//
// What the panel remembers while it lives (the tab chosen, each recording's collapsed mind
// map nodes, the open canvas, the question typed) is its window's: RecordingInsightViewState.
//
// The panel reads the model and calls its operations; it owns no insight state. While it is
// on screen for a recording it keeps the model's insight polling alive: coming on screen
// resumes the polling, leaving the screen stops it. Loading the saved insights is the
// host's business. Changes of the body's state and the error line are announced to screen
// readers.
//
// Main thread only; the model must outlive the panel.
class RecordingInsightsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingInsightsPanel)

public:
    using ReferenceJump = std::function<void(const QString &recordingID, const RecordingInsightReference &reference)>;
    // Hands the outline view of the outline block the recording's saved outline to draw.
    using OutlinePresenter = std::function<void(const LiveOutline &outline, const QString &recordingID)>;

    explicit RecordingInsightsPanel(WorkbenchModel &model, QWidget *parent = nullptr);
    ~RecordingInsightsPanel() override;

    // The recording shown and its saved outline; no recording shows the hint.
    void setRecording(std::optional<QString> recordingID, std::optional<LiveOutline> outline);
    [[nodiscard]] const std::optional<QString> &recordingID() const { return m_recordingID; }

    // A click on a chapter; by default the recording plays from there when it can.
    void setChapterJump(RecordingChaptersSection::ChapterJump jump) { m_chapters->setChapterJump(std::move(jump)); }
    // A click on a moment a summary section cites; nothing happens without one.
    void setReferenceJump(ReferenceJump jump) { m_referenceJump = std::move(jump); }
    // The view that draws a saved outline, placed in the outline block and shown while an
    // outline is given; `present` hands it each outline. The panel takes the view.
    void setOutlineView(QWidget *view, OutlinePresenter present);
    // What "Sign in to generate" does; by default the window presents its sign-in.
    void setSignInAction(std::function<void()> signIn) { m_signIn = std::move(signIn); }
    // The Markdown of a summary, for the summary's copy button (none: no copy button).
    void setSummaryMarkdown(InsightSummaryView::MarkdownSource source)
    {
        m_summary->setMarkdownSource(std::move(source));
    }

    // Whether the Notes tab is offered; the inspector's panel offers Summary and Mind map.
    void setIncludesNotesTab(bool includes);
    [[nodiscard]] const RecordingInsightViewState &viewState() const { return m_view; }
    [[nodiscard]] RecordingInsightTab shownTab() const { return m_view.effectiveTab(m_includesNotesTab); }
    void chooseTab(RecordingInsightTab tab);

    [[nodiscard]] InsightTabControl &tabPicker() const { return *m_tabs; }
    [[nodiscard]] RecordingAskSection &askSection() const { return *m_ask; }
    [[nodiscard]] RecordingNotesTab &notesTab() const { return *m_notes; }
    [[nodiscard]] InsightMindMapTab &mindMapTab() const { return *m_mindMap; }
    // The canvas sheet while it is open; its content is the canvas, or a note that the map is
    // no longer available with "Close".
    [[nodiscard]] WorkbenchSheet *canvasSheet() const { return m_canvasSheet; }
    [[nodiscard]] MindMapCanvasView *canvas() const { return m_canvas; }
    void openCanvas();
    void closeCanvas();

    [[nodiscard]] const RecordingInsightsPanelState &state() const { return m_state; }
    [[nodiscard]] QLabel &headerTitle() const { return *m_headerTitle; }
    [[nodiscard]] QLabel &assistantName() const { return *m_assistantName; }
    [[nodiscard]] QWidget &hint() const { return *m_hint; }
    [[nodiscard]] QScrollArea &scrollArea() const { return *m_scroll; }
    [[nodiscard]] RecordingChaptersSection &chapters() const { return *m_chapters; }
    [[nodiscard]] FinishingIndicator &outlineLoading() const { return *m_outlineLoading; }
    [[nodiscard]] FinishingIndicator &loadingIndicator() const { return *m_loading; }
    [[nodiscard]] InsightSummaryView &summary() const { return *m_summary; }
    [[nodiscard]] InsightGenerateCard &generateCard() const { return *m_card; }
    // The error line; hidden without an error.
    [[nodiscard]] QWidget &errorLine() const { return *m_errorLine; }
    [[nodiscard]] InsightText &errorText() const { return *m_errorText; }

    // Reads the model now instead of on the next turn.
    void refreshNow();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    void refresh();
    void announceChanges();
    void generate();
    void signIn();
    void saveSummaryAsNote();
    void jumpToReference(const RecordingInsightReference &reference);
    void sendQuestion();
    void setCollapsed(const QSet<QString> &collapsed);
    void refreshMindMap(const RecordingInsightResult *result, bool canPlay);
    void refreshCanvas();
    [[nodiscard]] const RecordingInsightResult *heldResult() const;

    WorkbenchModel &m_model;
    RefreshScheduler *m_refresh;
    std::optional<QString> m_recordingID;
    std::optional<LiveOutline> m_outline;
    RecordingInsightsPanelState m_state;

    QWidget *m_header = nullptr;
    QLabel *m_headerTitle = nullptr;
    QLabel *m_assistantName = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_tabSlot = nullptr;
    InsightTabControl *m_tabs = nullptr;
    bool m_includesNotesTab = false;
    RecordingInsightViewState m_view;
    RecordingNotesTab *m_notes = nullptr;
    InsightDivider *m_askDivider = nullptr;
    RecordingAskSection *m_ask = nullptr;
    InsightMindMapTab *m_mindMap = nullptr;
    // The sheet owns the canvas; both go when it closes.
    WorkbenchSheet *m_canvasSheet = nullptr;
    MindMapCanvasView *m_canvas = nullptr;
    QWidget *m_canvasUnavailable = nullptr;
    QScrollArea *m_scroll = nullptr;
    RecordingChaptersSection *m_chapters = nullptr;
    QWidget *m_chaptersBlock = nullptr;
    InsightDivider *m_chaptersDivider = nullptr;
    QWidget *m_outlineBlock = nullptr;
    QVBoxLayout *m_outlineLayout = nullptr;
    QWidget *m_outlineView = nullptr;
    OutlinePresenter m_presentOutline;
    FinishingIndicator *m_outlineLoading = nullptr;
    FinishingIndicator *m_loading = nullptr;
    InsightSummaryView *m_summary = nullptr;
    InsightGenerateCard *m_card = nullptr;
    QWidget *m_errorLine = nullptr;
    InsightText *m_errorText = nullptr;

    ReferenceJump m_referenceJump;
    std::function<void()> m_signIn;
    // What the screen reader was last told of the body and of the error line, and of which
    // recording.
    std::optional<QString> m_announcedRecordingID;
    QString m_announcedBody;
    std::optional<QString> m_announcedError;
};
