#pragma once

#include "insights/LiveInspectorContent.h"
#include "insights/LiveOutlineView.h"

#include <QWidget>

#include <memory>

class LiveOutlineFollowingView;
class LiveSummaryCard;
class PagesOnFirstUse;
class QScrollArea;
class QStackedLayout;
class RefreshScheduler;
class WorkbenchModel;

// The inspector beside the live page: the growing outline once the service sent one, else
// the rolling summary, else the summary card's waiting or finishing state; once the session
// is idle the empty card, whatever outline and summary the model still holds. The outline's
// points jump the live captions while recording and cannot be tapped otherwise.
//
// It follows the model's live session and insights, once per turn of the event loop. Main
// thread only; the model must outlive it.
class LiveInspectorView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveInspectorView)

public:
    static constexpr int padding = 12;

    explicit LiveInspectorView(WorkbenchModel &model, QWidget *parent = nullptr);
    ~LiveInspectorView() override;

    // What a tap on a point does while recording.
    void setJump(LiveOutlineView::JumpAction jump);

    [[nodiscard]] const LiveInspectorContent &content() const { return m_content; }
    // The outline and the card with a summary are made when first shown; these make them now
    // if they are not yet.
    [[nodiscard]] LiveOutlineFollowingView &outline() const;
    // The card with a summary, in its scroll view.
    [[nodiscard]] LiveSummaryCard &summaryCard() const;
    // The card without one.
    [[nodiscard]] LiveSummaryCard &emptyCard() const { return *m_emptyCard; }
    [[nodiscard]] QWidget *currentView() const;

    // Reads the model now instead of on the next turn.
    void refreshNow();

private:
    void refresh();

    enum Page { outlinePage, summaryPage };

    WorkbenchModel &m_model;
    QStackedLayout *m_stack;
    // The outline and the summary's scroll view.
    std::unique_ptr<PagesOnFirstUse> m_pages;
    LiveSummaryCard *m_summaryCard = nullptr;
    LiveSummaryCard *m_emptyCard;
    RefreshScheduler *m_refresh;
    LiveOutlineView::JumpAction m_jump;
    LiveInspectorContent m_content;
};
