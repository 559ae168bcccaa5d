#pragma once

#include "model/LiveTranslationSummary.h"

#include <QWidget>

#include <optional>

class ContentUnavailableView;
class QLabel;
class QStackedLayout;
class SparklesTitle;
class UpdatedAgoText;

// The rolling summary of the live session in the target language: its title, its text and
// how long ago it changed. Without a summary it says what to wait for: "Listening for
// context…" while recording, "Bringing the summary up to the end…" while a stop wraps up,
// "No live summary" otherwise. The summary comes from the service and is shown as plain
// text. Main thread only.
class LiveSummaryCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveSummaryCard)

public:
    explicit LiveSummaryCard(QWidget *parent = nullptr);
    ~LiveSummaryCard() override;

    void setState(const std::optional<LiveTranslationSummary> &summary, bool isRecording, bool isFinishing);

    [[nodiscard]] SparklesTitle &title() const { return *m_title; }
    [[nodiscard]] QLabel &text() const { return *m_text; }
    [[nodiscard]] ContentUnavailableView &placeholder() const { return *m_placeholder; }
    [[nodiscard]] bool showsSummary() const;

protected:
    bool event(QEvent *event) override;

private:
    QStackedLayout *m_stack;
    QWidget *m_summary;
    SparklesTitle *m_title;
    QLabel *m_text;
    UpdatedAgoText *m_updated;
    ContentUnavailableView *m_placeholder;
};
