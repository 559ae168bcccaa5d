/*
 * Shows one of two stacked pages: the summary with its title, text and age, or a placeholder
 * saying what to wait for. setState is the single entry point: it fills the page that applies and
 * then brings it to the front. No separate flag records the choice; showsSummary asks the stack
 * which page is current.
 */
#include "insights/LiveSummaryCard.h"

#include "insights/SparklesTitle.h"
#include "kit/AIGradient.h"
#include "kit/ContentUnavailableView.h"
#include "kit/PlainTextLabel.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/UpdatedAgoText.h"
#include "kit/ViewEnvironment.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

LiveSummaryCard::LiveSummaryCard(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_summary(new QWidget(this))
    , m_title(new SparklesTitle(m_summary))
    , m_text(new PlainTextLabel(m_summary))
    , m_updated(new UpdatedAgoText(QDateTime::currentDateTimeUtc(), m_summary))
    , m_placeholder(new ContentUnavailableView(this))
{
    setObjectName(QStringLiteral("liveSummaryCard"));
    auto *layout = new QVBoxLayout(m_summary);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    m_text->setObjectName(QStringLiteral("liveSummaryText"));
    m_text->setFont(textStyleFont(TextStyle::callout));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text);
    layout->addWidget(m_updated);
    layout->addStretch(1);
    // The symbol is painted through a function so that its gradient is built from the rectangle it
    // is drawn in and spans the symbol at whatever size it gets.
    m_placeholder->setSymbolPainter([](QPainter &painter, const QRectF &rect) {
        SymbolIcon::paint(painter, rect, u"sparkles", QBrush(aiGradient(rect)));
    });
    // The placeholder first: a stack shows the first page it is given, laying it out at
    // once, and a window opens without a summary, so that the summary's texts are measured
    // only once there is one to show.
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_summary);
    // Gives the placeholder its idle text, so the card has content before the first call from
    // outside.
    setState(std::nullopt, false, false);
}

LiveSummaryCard::~LiveSummaryCard() = default;

bool LiveSummaryCard::showsSummary() const
{
    return m_stack->currentWidget() == m_summary;
}

// A summary wins over both flags, so it stays up while recording stops and wraps up. Without one,
// finishing is tested before recording: with both true the card shows the finishing text, not the
// listening one.
void LiveSummaryCard::setState(const std::optional<LiveTranslationSummary> &summary, bool isRecording,
                               bool isFinishing)
{
    if (summary) {
        m_title->setText(QStringLiteral("Live summary · ") + nativeName(summary->targetLanguage));
        // A repeat of the same summary leaves the label untouched, as a reader may have part of it
        // selected with the mouse. The title and the time are passed on each time.
        if (m_text->text() != summary->text)
            m_text->setText(summary->text);
        m_updated->setSince(summary->updatedAt);
        m_stack->setCurrentWidget(m_summary);
        return;
    }
    if (isFinishing) {
        m_placeholder->setContent(QStringLiteral("Bringing the summary up to the end…"), QStringLiteral("sparkles"));
    } else if (isRecording) {
        m_placeholder->setContent(QStringLiteral("Listening for context…"), QStringLiteral("sparkles"),
                                  QStringLiteral("A summary in the target language appears after a few sentences."));
    } else {
        m_placeholder->setContent(QStringLiteral("No live summary"), QStringLiteral("sparkles"),
                                  QStringLiteral("Start recording to see a live summary here."));
    }
    // The page is switched after its content is set, so it does not come forward with the words of
    // the previous state.
    m_stack->setCurrentWidget(m_placeholder);
}

bool LiveSummaryCard::event(QEvent *event)
{
    // The colour is looked up from this widget, so it is read again when the widget gets another
    // parent as well as when the environment changes. The event then goes on to QWidget.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        setTextColor(m_text, ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary));
    return QWidget::event(event);
}
