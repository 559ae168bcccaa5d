/*
 * Switches one card between the states of generating a recording's insights. All widgets are built
 * once; setRow then chooses which of them show and with what words, and records whether the button
 * stands for signing in. A click reads that record to pick the signal to emit, so setRow must be
 * called whenever the sign-in state changes. The texts are shared with headline, which keeps the
 * wording shown and the wording reported the same.
 */
#include "insights/InsightGenerateCard.h"

#include "kit/FinishingIndicator.h"
#include "kit/WorkbenchButton.h"

#include <QVBoxLayout>

namespace {

using Row = RecordingInsightsPanelState::CardRow;

const QString generatingText = QStringLiteral("Generating the summary and mind map…");
const QString noCaptionsText = QStringLiteral("Will generate once captions sync");
const QString tooShortText = QStringLiteral("Recording too short for a summary");
const QString failedText = QStringLiteral("The summary could not be generated.");
const QString notGeneratedText = QStringLiteral("Summarize this recording");
const QString notGeneratedDetail = QStringLiteral(
    "Tovi will create a grounded summary, notes, and a mind map from the final source captions.");

} // namespace

InsightGenerateCard::InsightGenerateCard(QWidget *parent)
    : InsightCard(parent)
    , m_progress(new FinishingIndicator(generatingText))
    , m_title(new InsightText(TextStyle::subheadline, QFont::DemiBold))
    , m_detail(new InsightText(TextStyle::caption, std::nullopt, true))
    , m_button(new WorkbenchButton(WorkbenchButton::Style::primary))
{
    setObjectName(QStringLiteral("insightGenerateCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(9);
    m_progress->setObjectName(QStringLiteral("insightGenerating"));
    m_progress->setFont(textStyleFont(TextStyle::caption));
    layout->addWidget(m_progress, 0, Qt::AlignLeading);
    m_title->setObjectName(QStringLiteral("insightGenerateTitle"));
    layout->addWidget(m_title);
    m_detail->setObjectName(QStringLiteral("insightGenerateDetail"));
    layout->addWidget(m_detail);
    m_button->setObjectName(QStringLiteral("insightGenerateButton"));
    layout->addWidget(m_button, 0, Qt::AlignLeading);
    // One connection serves each row, because the choice is made at the click and not when the row
    // is set.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_offersSignIn)
            Q_EMIT signInRequested();
        else
            Q_EMIT generateRequested();
    });
    // Comes last, since setRow touches all four widgets.
    setRow(Row::notGenerated, false);
}

InsightGenerateCard::~InsightGenerateCard() = default;

void InsightGenerateCard::setRow(Row row, bool offersSignIn)
{
    m_row = row;
    const bool hasButton = row == Row::failed || row == Row::notGenerated;
    // Dropped for rows without a button, so a true value implies that the button is shown.
    m_offersSignIn = hasButton && offersSignIn;

    m_progress->setVisible(row == Row::generating);
    // The rows that only wait say so in the quieter grey, in caption size.
    const bool waits = row == Row::waitingForCaptions || row == Row::tooShort;
    m_title->setVisible(row != Row::generating && !waits);
    // Texts are set even on hidden labels: for a recording too short, the hidden title reads
    // "Summarize this recording". Ask headline for the row's text, not the title.
    m_title->setText(row == Row::failed ? failedText : notGeneratedText);
    m_detail->setVisible(waits || row == Row::notGenerated);
    m_detail->setText(row == Row::waitingForCaptions ? noCaptionsText
                      : row == Row::tooShort         ? tooShortText
                                                     : notGeneratedDetail);

    m_button->setVisible(hasButton);
    QString label;
    QString symbol;
    // Signing in comes before the row's own label, so a failed row offers it instead of "Try
    // again". Its symbol stays empty, which replaces one set earlier.
    if (m_offersSignIn) {
        label = QStringLiteral("Sign in to generate");
    } else if (row == Row::failed) {
        label = QStringLiteral("Try again");
        symbol = QStringLiteral("arrow.clockwise");
    } else {
        label = QStringLiteral("Generate insights");
        symbol = QStringLiteral("sparkles");
    }
    m_button->setText(label);
    m_button->setSymbol(symbol);
    if (m_button->accessibleName() != label)
        m_button->setAccessibleName(label);
}

QString InsightGenerateCard::headline() const
{
    // For the two waiting rows this is the text of the detail label, as their title is hidden.
    switch (m_row) {
    case Row::generating:
        return generatingText;
    case Row::waitingForCaptions:
        return noCaptionsText;
    case Row::tooShort:
        return tooShortText;
    case Row::failed:
        return failedText;
    case Row::notGenerated:
        return notGeneratedText;
    }
    return {};
}
