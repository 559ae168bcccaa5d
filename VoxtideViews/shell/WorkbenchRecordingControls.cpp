#include "shell/WorkbenchRecordingControls.h"

#include "kit/AccessibilityAnnouncement.h"
#include "kit/AccessibleText.h"
#include "kit/FinishingIndicator.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "shell/PauseRecordingRoute.h"
#include "shell/RecordingClock.h"
#include "shell/ShortcutText.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/WorkbenchCommandTable.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchStatusTexts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVariantAnimation>

namespace {

// The text of a small control, as the finishing indicator is drawn.
constexpr int smallControlTextSize = 11;
constexpr int symbolReplaceMs = 200;
constexpr int fadeMs = 250;
// How far the old label shrinks while it is replaced.
constexpr double replacedScale = 0.7;

QString finishingText()
{
    return QStringLiteral("Finishing…");
}

bool isLive(LiveSessionPhase phase)
{
    return phase == LiveSessionPhase::capturing || phase == LiveSessionPhase::paused
        || phase == LiveSessionPhase::reconnecting;
}

// A widget drawn as a button's label in place of its text: it takes no clicks, and the
// button grows around it by its padding.
void hostInButton(WorkbenchButton &button, QWidget &content)
{
    content.setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(&button);
    const ButtonPadding padding = WorkbenchButtonMetrics::padding(button.controlSize());
    row->setContentsMargins(static_cast<int>(padding.horizontal), static_cast<int>(padding.vertical),
                            static_cast<int>(padding.horizontal), static_cast<int>(padding.vertical));
    row->addWidget(&content, 0, Qt::AlignCenter);
}

// Sizes the button for its hosted label while that shows, else for its own.
void fitButton(WorkbenchButton &button, QWidget &content, bool showsContent)
{
    content.setVisible(showsContent);
    if (!showsContent) {
        button.setMinimumSize(0, 0);
        return;
    }
    const ButtonPadding padding = WorkbenchButtonMetrics::padding(button.controlSize());
    button.setMinimumSize(content.sizeHint()
                          + QSize(static_cast<int>(2 * padding.horizontal), static_cast<int>(2 * padding.vertical)));
}

StyleColor styleColor(const QColor &color)
{
    return StyleColor{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

} // namespace

StartStopButtonLook StartStopButtonLook::of(LiveSessionPhase phase, bool isRecording,
                                            const std::optional<AccountRestriction> &restriction)
{
    const WorkbenchCommandEntry &command = WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording);
    StartStopButtonLook look;
    if (phase == LiveSessionPhase::finishing) {
        look.showsFinishing = true;
        look.tint = Tint::secondary;
        look.help = QStringLiteral("Waiting for the last captions and the AI outline");
        look.accessibleName = QStringLiteral("Finishing the recording");
    } else {
        const WorkbenchCommandFace &face = command.face(isLive(phase));
        if (isLive(phase))
            look.tint = Tint::recordingRed;
        look.help = helpWithShortcut(face.help, command.command);
        look.accessibleName = face.accessibleName;
    }
    if (!look.showsFinishing) {
        const WorkbenchCommandFace &face = command.face(isRecording);
        look.text = face.buttonTitle;
        look.symbol = face.symbol;
    }
    // The button sits under the window's sheets, which block it themselves: the command's
    // rule without them.
    WorkbenchCommandState state;
    state.isRecording = isRecording;
    state.isFinishing = phase == LiveSessionPhase::finishing;
    if (restriction)
        state.restrictionHelp = restriction->titleAndReason();
    look.isEnabled = command.isEnabledIn(state);
    if (restriction)
        look.help = restriction->titleAndReason();
    return look;
}

PauseButtonLook PauseButtonLook::of(bool isTranslationPaused)
{
    const WorkbenchCommandEntry &command = WorkbenchCommandTable::of(WorkbenchCommand::pauseResume);
    const WorkbenchCommandFace &face = command.face(isTranslationPaused);
    return {face.buttonTitle, face.symbol, helpWithShortcut(face.help, command.command), face.accessibleName};
}

ReturnButtonLook ReturnButtonLook::of(LiveSessionPhase phase, qint64 elapsedMs)
{
    switch (phase) {
    case LiveSessionPhase::paused:
        return {false, QStringLiteral("Return to the paused recording"), returnToRecordingLabel(true, elapsedMs)};
    case LiveSessionPhase::finishing:
        return {true, QStringLiteral("Return to the recording while it finishes"),
                QStringLiteral("Return to the recording, finishing")};
    case LiveSessionPhase::reconnecting:
        return {false, QStringLiteral("Return to the recording while it reconnects"),
                QStringLiteral("Return to the recording, reconnecting")};
    case LiveSessionPhase::idle:
    case LiveSessionPhase::capturing:
        break;
    }
    return {false, QStringLiteral("Return to the live recording"), returnToRecordingLabel(false, elapsedMs)};
}

QString recordingClockHelp(LiveSessionPhase phase)
{
    switch (phase) {
    case LiveSessionPhase::paused:
        return QStringLiteral("Translation is paused");
    case LiveSessionPhase::reconnecting:
        return QStringLiteral("Reconnecting to the translation service");
    case LiveSessionPhase::idle:
    case LiveSessionPhase::capturing:
    case LiveSessionPhase::finishing:
        break;
    }
    return QStringLiteral("Elapsed recording time");
}

WorkbenchRecordingControls::WorkbenchRecordingControls(WorkbenchWindow &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_startStop(new WorkbenchButton(WorkbenchButton::Style::primary))
    , m_startStopFinishing(new FinishingIndicator(finishingText()))
    , m_pause(new WorkbenchButton(WorkbenchButton::Style::secondary))
    , m_clock(new RecordingClock)
    , m_return(new WorkbenchButton(WorkbenchButton::Style::secondary))
    , m_returnClock(new RecordingClock)
    , m_returnFinishing(new FinishingIndicator(finishingText()))
{
    setObjectName(QStringLiteral("recordingControls"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(groupSpacing);

    const QFont controlFont = textStyleFont(TextStyle::body);
    for (WorkbenchButton *button : {m_startStop, m_pause, m_return}) {
        button->setFont(controlFont);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    row->insertWidget(2, m_clock, 0, Qt::AlignVCenter);

    m_startStop->setObjectName(QStringLiteral("start-stop-recording"));
    m_startStopFinishing->setFont(systemFont(smallControlTextSize));
    hostInButton(*m_startStop, *m_startStopFinishing);
    connect(m_startStop, &WorkbenchButton::clicked, this, &WorkbenchRecordingControls::startStopClicked);

    m_pause->setObjectName(QStringLiteral("pause-resume-translation"));
    connect(m_pause, &WorkbenchButton::clicked, this, [this] { PauseRecordingRoute(m_window.model()).toggle(); });

    m_return->setObjectName(QStringLiteral("return-to-recording"));
    m_clock->setObjectName(QStringLiteral("recording-clock"));
    // The toolbar's clock sits on the bar's plain fill; the one on the return button sits
    // on the button and stays transparent.
    m_clock->setBackdrop(WorkbenchStyle::paperShade());
    m_returnFinishing->setFont(systemFont(smallControlTextSize));
    auto *returnLabel = new QWidget;
    auto *returnRow = new QHBoxLayout(returnLabel);
    returnRow->setContentsMargins(0, 0, 0, 0);
    returnRow->addWidget(m_returnClock);
    returnRow->addWidget(m_returnFinishing);
    hostInButton(*m_return, *returnLabel);
    connect(m_return, &WorkbenchButton::clicked, this, [this] { m_window.showLive(); });
    // The finishing marks show only while a stop finishes: hidden from the start, so that
    // showing their buttons as the window is built lays out the labels the toolbar shows.
    m_startStopFinishing->hide();
    m_returnFinishing->hide();

    WorkbenchModel &model = window.model();
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &model.live().session(), &model.live().capture(), &model.account().state()})
        connect(area, &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    // A second of the recording moves the clocks on, on the live page and on the return
    // button, and nothing else.
    connect(&model.live().clock(), &WorkbenchStateArea::changed, this, &WorkbenchRecordingControls::showElapsed);
    connect(&window.navigation(), &WorkbenchNavigator::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&window, &WorkbenchWindow::toolbarStateChanged, m_refresh, &RefreshScheduler::schedule);
    connect(&window, &WorkbenchWindow::commandActionsChanged, m_refresh, &RefreshScheduler::schedule);
    refresh();
}

WorkbenchRecordingControls::~WorkbenchRecordingControls() = default;

void WorkbenchRecordingControls::refresh()
{
    const WorkbenchSessionState &live = m_window.model().live().session();
    const LiveSessionPhase phase = m_window.liveSessionPhase();
    const bool isRecording = live.isRecording.get();
    const qint64 elapsedMs = m_window.model().live().clock().elapsedMs.get();
    const bool onLivePage = m_window.navigation().navigation().isShowingLivePage();

    m_startStop->setVisible(onLivePage);
    m_clock->setVisible(onLivePage);
    m_pause->setVisible(onLivePage && isLive(phase));
    m_return->setVisible(!onLivePage && isRecording);

    applyStartStop(StartStopButtonLook::of(phase, isRecording, m_window.restrictionBlockingStart()));

    const PauseButtonLook pause = PauseButtonLook::of(live.isTranslationPaused.get());
    m_pause->setText(pause.text);
    m_pause->setSymbol(pause.symbol);
    m_pause->setToolTip(pause.help);
    setAccessibleNameIfChanged(*m_pause, pause.accessibleName);

    m_clock->setToolTip(recordingClockHelp(phase));
    // The start of a reconnection is said once, wherever the focus is; the clock's name
    // carries it while it lasts.
    if (phase == LiveSessionPhase::reconnecting && m_shownPhase && *m_shownPhase != phase)
        announceForAccessibility(this, recordingClockHelp(phase));
    m_shownPhase = phase;

    const ReturnButtonLook back = ReturnButtonLook::of(phase, elapsedMs);
    m_returnClock->setVisible(!back.showsFinishing);
    m_returnFinishing->setVisible(back.showsFinishing);
    m_return->setToolTip(back.help);
    applyElapsed(phase, elapsedMs);
}

void WorkbenchRecordingControls::showElapsed()
{
    // For the phase the group shows: a change of phase refreshes the whole group anyway.
    applyElapsed(m_clock->phase(), m_window.model().live().clock().elapsedMs.get());
}

void WorkbenchRecordingControls::applyElapsed(LiveSessionPhase phase, qint64 elapsedMs)
{
    m_clock->setState(phase, elapsedMs);
    m_returnClock->setState(phase, elapsedMs);
    // The return button reads the time, and its clock label may grow with it; a hidden one
    // is fitted when it shows, since the refresh that shows it ends here.
    if (!m_return->isHidden())
        fitButton(*m_return, *m_return->layout()->itemAt(0)->widget(), true);
    setAccessibleNameIfChanged(*m_return, ReturnButtonLook::of(phase, elapsedMs).accessibleName);
}

void WorkbenchRecordingControls::applyStartStop(const StartStopButtonLook &look)
{
    const bool labelChanged = m_hasLook
        && (look.showsFinishing != m_startStopLook.showsFinishing || look.text != m_startStopLook.text
            || look.symbol != m_startStopLook.symbol);
    if (labelChanged && m_startStop->isVisible())
        transitionLabel();
    m_hasLook = true;
    m_startStopLook = look;

    m_startStop->setText(look.text);
    m_startStop->setSymbol(look.symbol);
    fitButton(*m_startStop, *m_startStopFinishing, look.showsFinishing);
    keepFocusAcross(look.isEnabled);
    // While the focus waits on the group, a screen reader reads the group: it says what the
    // button it stands in for would.
    setAccessibleNameIfChanged(*this, look.isEnabled ? QString() : look.accessibleName);
    m_startStop->setToolTip(look.help);
    setAccessibleNameIfChanged(*m_startStop, look.accessibleName);
    applyColors();
}

void WorkbenchRecordingControls::keepFocusAcross(bool enabled)
{
    // Qt sends the focus of a widget that is disabled on to the next one in the chain (the
    // floating captions toggle), where the next Space would act on it. While a stopped
    // recording finishes, the focus waits on the group instead, which takes no keys, and
    // goes back to the button once it can be pressed again: unless the focus has been moved
    // on by then.
    QWidget *window = this->window();
    if (!enabled && window->focusWidget() == m_startStop)
        setFocus(Qt::OtherFocusReason);
    m_startStop->setEnabled(enabled);
    if (enabled && window->focusWidget() == this && m_startStop->isVisible())
        m_startStop->setFocus(Qt::OtherFocusReason);
}

void WorkbenchRecordingControls::applyColors()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    switch (m_startStopLook.tint) {
    case StartStopButtonLook::Tint::ink:
        // The primary style's own fill.
        m_startStop->setTint(std::nullopt);
        break;
    case StartStopButtonLook::Tint::recordingRed:
        m_startStop->setTint(WorkbenchStyle::recordingRed());
        break;
    case StartStopButtonLook::Tint::secondary:
        m_startStop->setTint(styleColor(environment.labelColor(ViewEnvironment::LabelLevel::secondary)));
        break;
    }
    // The finishing label sits on the faint grey of a disabled button: it takes the
    // primary label colour, which reads on it in either appearance.
    QPalette palette = m_startStopFinishing->palette();
    palette.setColor(QPalette::WindowText, environment.labelColor(ViewEnvironment::LabelLevel::primary));
    m_startStopFinishing->setPalette(palette);
}

void WorkbenchRecordingControls::transitionLabel()
{
    // The old look, frozen in a picture over the button, leaves while the new one is
    // already in place underneath.
    const bool reduceMotion = ViewEnvironment::of(this).reduceMotion();
    m_lastTransition = reduceMotion ? LabelTransition::opacity : LabelTransition::symbolReplace;
    delete m_labelAnimation;
    delete m_fadingLabel;

    auto *picture = new QLabel(this);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(m_startStop->grab());
    picture->setScaledContents(true);
    const QRect from = m_startStop->geometry();
    picture->setGeometry(from);
    auto *effect = new QGraphicsOpacityEffect(picture);
    picture->setGraphicsEffect(effect);
    picture->show();
    picture->raise();
    m_fadingLabel = picture;

    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(reduceMotion ? fadeMs : symbolReplaceMs);
    connect(animation, &QVariantAnimation::valueChanged, picture, [picture, effect, from, reduceMotion](const QVariant &value) {
        const double t = value.toDouble();
        effect->setOpacity(1 - t);
        if (reduceMotion)
            return;
        const double scale = 1 - (1 - replacedScale) * t;
        QRectF shrunk(QPointF(0, 0), QSizeF(from.size()) * scale);
        shrunk.moveCenter(QRectF(from).center());
        picture->setGeometry(shrunk.toRect());
    });
    connect(animation, &QVariantAnimation::finished, picture, &QObject::deleteLater);
    m_labelAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void WorkbenchRecordingControls::startStopClicked()
{
    if (m_window.model().live().session().isRecording.get())
        m_window.requestStop();
    else
        m_window.startRecording();
}

bool WorkbenchRecordingControls::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        applyColors();
    return QWidget::event(event);
}
