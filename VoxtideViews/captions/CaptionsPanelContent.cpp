/*
 * Draws the captions card and switches it between two parts that share the space above the bar:
 * the idle column, and the captions with the indicator on top. setState takes a whole snapshot and
 * passes it to the stage, the indicator, the idle button and the bar, comparing the phase with the
 * one it remembers to notice a new session. The stage holds the current dimming, and
 * setRoundedCorners reads it back from there. Mouse presses that reach the card begin a window
 * move, first through m_systemMove and otherwise by tracking the pointer with m_dragOffset.
 */
#include "captions/CaptionsPanelContent.h"

#include "captions/CaptionStageView.h"
#include "captions/CaptionsPanelBar.h"
#include "captions/ListeningIndicator.h"
#include "captions/LivePage.h"
#include "kit/AccessibleText.h"
#include "kit/KeyboardFocus.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"
#include "workbench/WorkbenchCommandTable.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int idleSpacing = 8;
constexpr int idlePadding = 16;

// Shared by paintEvent and refreshDimming, so the fill the stage paints for itself matches the
// card around it.
WorkbenchStyle::AdaptiveColor cardFill()
{
    return WorkbenchStyle::AdaptiveColor::shades(WorkbenchStyle::Shade{0.0, 1.0}, WorkbenchStyle::Shade{1.0, 1.0});
}

} // namespace

CaptionsPanelContent::CaptionsPanelContent(QWidget *parent)
    : QWidget(parent)
    , m_idle(new QWidget(this))
    , m_captureLine(new QLabel(m_idle))
    , m_idleStart(new WorkbenchButton(WorkbenchButton::Style::primary,
                                      WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording).face(false).buttonTitle,
                                      m_idle))
    , m_captions(new QWidget(this))
    , m_stage(new CaptionStageView(CaptionStageMetrics::panel(), m_captions))
    , m_indicator(new ListeningIndicator(m_captions))
    , m_bar(new CaptionsPanelBar(this))
    , m_systemMove([](QWindow &window) { return window.startSystemMove(); })
{
    setMinimumSize(minimumCardSize);
    setAttribute(Qt::WA_TranslucentBackground);

    m_captureLine->setTextFormat(Qt::PlainText);
    m_captureLine->setFont(textStyleFont(TextStyle::callout));
    m_captureLine->setAlignment(Qt::AlignCenter);
    // Presses on the text go to what lies behind it, so the window can be dragged by this line
    // too.
    m_captureLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_captureLine->setMinimumWidth(0);
    // The layout disregards the label's text width, so a long source line does not push the card
    // wider.
    m_captureLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *idleColumn = new QVBoxLayout(m_idle);
    idleColumn->setContentsMargins(idlePadding, 0, idlePadding, 0);
    idleColumn->setSpacing(idleSpacing);
    idleColumn->addStretch(1);
    idleColumn->addWidget(m_captureLine);
    idleColumn->addWidget(m_idleStart, 0, Qt::AlignHCenter);
    idleColumn->addStretch(1);
    m_idleStart->setSymbol(WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording).face(false).symbol);
    connect(m_idleStart, &QAbstractButton::clicked, this, &CaptionsPanelContent::startClicked);

    auto *captionsLayout = new QVBoxLayout(m_captions);
    captionsLayout->setContentsMargins(0, 0, 0, 0);
    // Only the stage is in this layout. The indicator is a sibling that lies over it, which is why
    // placeIndicator sets its geometry by hand.
    captionsLayout->addWidget(m_stage);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1); // inside the border
    column->setSpacing(0);
    column->addWidget(m_idle, 1);
    column->addWidget(m_captions, 1);
    column->addWidget(m_bar);
    // Matches the initial idle m_phase, until the first setState.
    m_captions->hide();
}

CaptionsPanelContent::~CaptionsPanelContent() = default;

void CaptionsPanelContent::setState(const CaptionsPanelState &state, const CaptionsPanelControls &controls,
                                    CaptionRowModel *rows)
{
    const bool idle = state.phase == LiveSessionPhase::idle;
    // Must be worked out before m_phase is overwritten. Leaving idle gives true; going from paused
    // to another running phase gives false, so resuming does not force the stage back to the
    // newest caption.
    const bool sessionStarted = m_phase == LiveSessionPhase::idle && !idle;
    m_phase = state.phase;

    m_captureLine->setText(LivePage::sourceLine(state.audioSourceName, state.sourceLanguage, state.targetLanguage));
    QPalette palette = m_captureLine->palette();
    palette.setColor(QPalette::WindowText, ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    m_captureLine->setPalette(palette);
    applyButton(*m_idleStart, controls.idleStart);

    m_stage->setRowModel(rows);
    m_stage->setMode(CaptionStageView::Mode::live(state.phase == LiveSessionPhase::paused));
    m_stage->setLanguages(state.sourceLanguage, state.targetLanguage);
    m_stage->setCaptionStyle(state.style);
    if (sessionStarted)
        m_stage->setFollowingLatest(true);
    setAccessibleNameIfChanged(*m_captions, controls.captionsAccessibleName);

    m_indicator->setPhase(state.phase);
    // Hidden when idle as well, where there are no pairs either but nothing is being captured.
    m_indicator->setVisible(!idle && state.pairs.empty());
    m_indicator->raise();
    const bool increasedContrast = ViewEnvironment::of(this).increasedContrast();
    // Paused gives 0.6, or 1.0 when contrast is increased; the other phases give 1.0.
    refreshDimming(state.phase == LiveSessionPhase::paused && !increasedContrast ? pausedOpacity : 1.0);

    if (idle)
        swapShownPart(*m_idle, *m_captions);
    else
        swapShownPart(*m_captions, *m_idle);
    m_bar->setControls(controls);
    // The captions take part in the column only while shown, so their rectangle can change with
    // the swap above and not just with a resize.
    placeIndicator();
}

void CaptionsPanelContent::setRoundedCorners(bool rounded)
{
    if (m_roundedCorners == rounded)
        return;
    m_roundedCorners = rounded;
    setAttribute(Qt::WA_TranslucentBackground, rounded);
    // Passes the stage its own opacity back, so a paused card stays at 0.6 and only the choice of
    // fill changes.
    refreshDimming(captionsOpacity());
    update();
}

void CaptionsPanelContent::refreshDimming(double opacity)
{
    // The stage paints the card's fill itself, and its frames repaint nothing behind it,
    // while the card is square: rounded corners leave the desktop showing at the stage's top
    // corners.
    m_stage->setDimming(opacity, m_roundedCorners ? std::nullopt : std::optional(cardFill()));
}

double CaptionsPanelContent::captionsOpacity() const
{
    return m_stage->dimmedOpacity();
}

void CaptionsPanelContent::placeIndicator()
{
    // The indicator centres its line in the area it is given.
    m_indicator->setGeometry(m_captions->rect());
}

void CaptionsPanelContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeIndicator();
}

void CaptionsPanelContent::paintEvent(QPaintEvent *)
{
    // Black with a faint white border in every appearance: the card prefers the dark look.
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    const qreal radius = m_roundedCorners ? cornerRadius : 0;
    // A 1-wide pen is centred on its path, so the path is moved in by half a pixel. On a card 360
    // wide it runs from 0.5 to 359.5 and the border covers exactly the outermost pixels.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(card, environment.color(cardFill()));
    painter.setPen(QPen(environment.color(WorkbenchStyle::AdaptiveColor::shades(WorkbenchStyle::Shade{1.0, 0.24},
                                                                                WorkbenchStyle::Shade{0.0, 0.22})),
                        1));
    // Stroked after the fill, which would otherwise cover the inner half of the border.
    painter.drawPath(card);
}

void CaptionsPanelContent::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        // Cleared first, so that when the window system takes the drag no old offset is left for
        // mouseMoveEvent to act on.
        m_dragOffset.reset();
        QWindow *handle = window()->windowHandle();
        if (handle && m_systemMove && m_systemMove(*handle))
            return;
        // With the window at (100, 200) and the pointer at (150, 210) the offset is (-50, -10);
        // moving the pointer to (180, 230) then puts the window at (130, 220). The frame's corner
        // is used because QWidget::move() places the frame.
        m_dragOffset = window()->frameGeometry().topLeft() - event->globalPosition().toPoint();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CaptionsPanelContent::mouseMoveEvent(QMouseEvent *event)
{
    // The button is checked as well as the offset, so a move without the left button held does not
    // drag the window, even if the release never arrived here.
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPosition().toPoint() + *m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CaptionsPanelContent::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}
