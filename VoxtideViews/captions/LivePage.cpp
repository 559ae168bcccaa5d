#include "captions/LivePage.h"

#include "app/AppSession.h"
#include "auth/HostedAuthManager.h"
#include "captions/CaptionFindBar.h"
#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageView.h"
#include "captions/CaptionStyle.h"
#include "captions/IdleStage.h"
#include "captions/ListeningIndicator.h"
#include "kit/ShellAnimation.h"
#include "kit/SignatureRecordButton.h"
#include "kit/WorkbenchButton.h"
#include "kit/ViewEnvironment.h"
#include "notes/QuickNoteDock.h"
#include "settings/AppPreferences.h"
#include "shell/WorkbenchBannerColumn.h"
#include "shell/WorkbenchWindow.h"
#include "style/WorkbenchStyle.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVariantAnimation>

#include <memory>

namespace {

// Whether the page the window shows has captions to search: the live page, or a
// recording's page on top of the path.
bool showsCaptionPage(const WorkbenchNavigation &navigation)
{
    if (!navigation.path.isEmpty())
        return navigation.path.last().kind == WorkbenchDetail::Kind::recording;
    return navigation.isShowingLivePage();
}

} // namespace

LivePage::LivePage(WorkbenchWindow &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_indicator(new ListeningIndicator(this))
    , m_idle(new IdleStage(this))
{
    setWindowTitle(QStringLiteral("Live translation"));
    setAccessibleName(windowTitle());
    m_indicator->hide();
    // The page gives the idle stage its whole rectangle once it is laid out. A child of a
    // widget without a layout that was never given a size sizes itself to its hint as it
    // is shown, which would measure every text of the stage while the window is built, at
    // a width the stage is never shown at; marked as placed, it waits for the page.
    m_idle->setAttribute(Qt::WA_Resized);

    connect(m_idle, &IdleStage::recordRequested, this, [this] { m_window.toggleRecording(); });
    connect(m_idle, &IdleStage::signInRequested, this,
            [this] { m_window.presentSignIn(SignInReason::startTranslation); });
    connect(&window, &WorkbenchWindow::captionFindQueryEdited, this, &LivePage::findQueryEdited);
    connectSources();
    refresh();
}

LivePage::~LivePage() = default;

CaptionStageView *LivePage::stage() const
{
    // Made on a const path as the window's pages are: what is made is the page's own.
    const_cast<LivePage *>(this)->makeStage();
    return m_stage;
}

QuickNoteDock *LivePage::quickNoteDock() const
{
    const_cast<LivePage *>(this)->makeStage();
    return m_dock;
}

void LivePage::makeStage()
{
    if (m_stage)
        return;
    m_stage = new CaptionStageView;
    m_stage->hide();
    // Timestamps of live captions are not links.
    m_stage->setTimestampTapHandler(nullptr);
    // The main window's stage is the one that speaks new captions; the floating window
    // shows the same ones silently.
    m_stage->setAnnouncesCaptions(true);
    m_dock = new QuickNoteDock(m_window, m_stage, this);
    m_dock->hide();
    m_dock->addStageOverlay(m_indicator);
    m_dock->setGeometry(rect());
    placeTabOrderInParent(*this, *m_dock);
    connect(m_stage, &CaptionStageView::followingLatestChanged, this,
            [this](bool following) { m_window.setSourceCaptionFollowing(following); });
    // What the page has shown so far reaches the new stage on its next update.
    m_stage->setRowModel(m_rows);
    m_stage->setHighlights(m_highlights.highlights(), m_highlights.meaning());
    m_shownFind.reset();
    applyStageOpacity();
    refreshStage(m_window.liveSessionPhase());
}

QString LivePage::sourceLine(const QString &audioSourceName, LanguageCode source, LanguageCode target)
{
    return audioSourceName + QStringLiteral(" · ") + nativeName(source) + QStringLiteral(" → ") + nativeName(target);
}

std::span<const CaptionTimelinePair> LivePage::pairs() const
{
    if (!m_rows)
        return {};
    return m_rows->rows();
}

double LivePage::stageOpacity() const
{
    return m_opacity;
}

QVariantAnimation *LivePage::stageOpacityAnimation() const
{
    return m_opacityAnimation;
}

void LivePage::connectSources()
{
    WorkbenchModel &m = m_window.model();
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &m.live().session(), &m.live().captions(), &m.live().capture(), &m.account().state(), &m.insights().state()})
        connect(area, &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&m_window.session().preferences(), &AppPreferences::changed, this, [this](const QString &key) {
        if (CaptionStyle::dependsOn(key))
            m_refresh->schedule();
    });
    // Whichever view brings the shared rows up to date first, the page's find hears of it.
    connect(&m.live().captions().liveCaptionRows, &CaptionRowModel::rowsUpdated, this, [this] {
        if (m_rows)
            m_rowsChanged = true;
    });
    HostedAuthManager &auth = m_window.session().auth();
    connect(&auth, &HostedAuthManager::accessTokenChanged, m_refresh, &RefreshScheduler::schedule);
    connect(&auth, &HostedAuthManager::stateChanged, m_refresh, &RefreshScheduler::schedule);
    connect(&m_window, &WorkbenchWindow::captionViewStateChanged, m_refresh, &RefreshScheduler::schedule);
}

void LivePage::refreshNow()
{
    refresh();
}

QWidget *LivePage::focusHome() const
{
    if (m_stage && !m_stage->isHidden())
        return m_stage;
    if (!m_idle->recordButton()->isHidden())
        return m_idle->recordButton();
    return m_idle->signInButton();
}

void LivePage::refresh()
{
    WorkbenchModel &m = m_window.model();
    const bool isRecording = m.live().session().isRecording.get();
    const LiveSessionPhase phase = m_window.liveSessionPhase();

    if (isRecording)
        makeStage();
    // The rows are read once here; the stage, the find and the highlights share them.
    const bool pairsChanged = refreshPairs(isRecording);
    if (pairsChanged && m_hasDisplayed)
        m_window.refreshCaptionFind(pairs());

    if (m_stage) {
        refreshStage(phase);
        // The quick note of the running recording, once it has an id.
        m_dock->setRecording(isRecording ? m.live().activeRecordingID() : std::nullopt, true);
        m_dock->setVisible(isRecording);
        m_stage->setVisible(isRecording);
    }
    m_indicator->setPhase(phase);
    m_indicator->setVisible(isRecording && pairs().empty());
    m_indicator->raise();
    m_idle->setVisible(!isRecording);
    // Hidden while recording: a caption event has nothing to do there.
    if (!isRecording)
        refreshIdleStage();
    refreshOpacity(phase);
    m_hasDisplayed = true;
}

bool LivePage::refreshPairs(bool isRecording)
{
    WorkbenchModel &m = m_window.model();
    CaptionRowModel *rows = isRecording ? &m.live().liveCaptionRows() : nullptr;
    bool changed = std::exchange(m_rowsChanged, false);
    if (rows != m_rows) {
        changed = !pairs().empty() || (rows && !rows->isEmpty());
        m_rows = rows;
        if (m_stage)
            m_stage->setRowModel(rows);
        m_highlights.setRows(rows);
    }
    if ((m_highlights.update(m.insights().state().liveOutline.get()) || !m_hasDisplayed) && m_stage)
        m_stage->setHighlights(m_highlights.highlights(), m_highlights.meaning());
    return changed;
}

void LivePage::refreshStage(LiveSessionPhase phase)
{
    WorkbenchModel &m = m_window.model();
    m_stage->setMode(CaptionStageView::Mode::live(phase == LiveSessionPhase::paused));
    m_stage->setLanguages(m.live().capture().sourceLanguage.get(), m.live().capture().selectedOutput.get());
    const CaptionFind &find = m_window.captionFind();
    if (m_shownFind != find) {
        QSet<QString> matches;
        matches.reserve(qsizetype(find.matchIDs.size()));
        for (const QString &id : find.matchIDs)
            matches.insert(id);
        m_stage->setFindMatches(std::move(matches), find.currentMatchID());
        m_shownFind = find;
    }
    m_stage->setFollowingLatest(m_window.sourceCaptionFollowing());
    m_stage->setScrollRequest(m_window.macCaptionScrollRequest());
    m_stage->setCaptionStyle(CaptionStyle::fromPreferences(m_window.session().preferences()));
}

void LivePage::refreshIdleStage()
{
    const WorkbenchModel &m = m_window.model();
    const HostedAuthManager &auth = m_window.session().auth();
    IdleStage::State state;
    state.isSignedIn = auth.accessToken().has_value();
    state.isSigningIn = auth.state().is(HostedAuthManager::State::Case::signingIn);
    state.restriction = m_window.restrictionBlockingStart();
    state.sourceLine =
        sourceLine(m.live().audioSourceName(), m.live().capture().sourceLanguage.get(), m.live().capture().selectedOutput.get());
    m_idle->setState(state);
}

void LivePage::refreshOpacity(LiveSessionPhase phase)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const bool paused = phase == LiveSessionPhase::paused;
    // Increased contrast keeps the paused captions fully legible.
    const double target = paused && !environment.increasedContrast() ? pausedOpacity : 1.0;
    const bool pauseChanged = m_lastPaused.has_value() && *m_lastPaused != paused;
    m_lastPaused = paused;
    if (target == m_opacityTarget)
        return;
    m_opacityTarget = target;
    if (m_opacityAnimation)
        m_opacityAnimation->stop();
    delete m_opacityAnimation;
    if (!pauseChanged) {
        // A change of the contrast setting, or the first update: no animation.
        setStageOpacity(target);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    ShellAnimation::forReduceMotion(environment.reduceMotion()).applyTo(*animation);
    animation->setStartValue(m_opacity);
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setStageOpacity(value.toDouble()); });
    m_opacityAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LivePage::setStageOpacity(double opacity)
{
    m_opacity = opacity;
    applyStageOpacity();
}

void LivePage::applyStageOpacity()
{
    if (!m_stage)
        return;
    const double opacity = m_opacity;
    // Drawn through an effect only while dimmed: at full opacity the stage paints directly,
    // and then it paints the page's fill itself, so that its frames repaint the stage alone
    // and not the page and the window's page stack behind it. Through the effect it stays
    // transparent, drawn into a picture that is laid over the page.
    if (opacity >= 1.0) {
        if (m_opacityEffect) {
            m_stage->setGraphicsEffect(nullptr); // deletes the effect
            m_opacityEffect = nullptr;
        }
        m_stage->setBackdrop(WorkbenchStyle::paperShade());
        return;
    }
    m_stage->setBackdrop(std::nullopt);
    if (!m_opacityEffect) {
        m_opacityEffect = new QGraphicsOpacityEffect(m_stage);
        m_stage->setGraphicsEffect(m_opacityEffect); // takes ownership
    }
    m_opacityEffect->setOpacity(opacity);
}

void LivePage::findQueryEdited(const QString &query)
{
    // The bar serves whichever caption page is shown; this page searches its own rows.
    if (m_window.currentPage() != this)
        return;
    refreshNow();
    m_window.updateCaptionFind(query, pairs());
}

bool LivePage::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange) {
        m_refresh->schedule();
        update();
    }
    return QWidget::event(event);
}

void LivePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(WorkbenchStyle::paperShade()));
}

void LivePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The dock lays out the stage and the indicator over it.
    if (m_dock)
        m_dock->setGeometry(rect());
    m_idle->setGeometry(rect());
}

void installCaptionFindBar(WorkbenchWindow &window)
{
    // Made the first time the find is presented: until then the window has no find bar to
    // lay out, match fonts for or shape text in.
    const auto bar = std::make_shared<QPointer<CaptionFindBar>>();
    const auto make = [&window, bar]() -> CaptionFindBar * {
        if (*bar)
            return *bar;
        *bar = new CaptionFindBar;
        CaptionFindBar *made = *bar;
        window.bannerColumn().setFindBar(made);
        QObject::connect(made, &CaptionFindBar::queryEdited, &window, &WorkbenchWindow::captionFindQueryEdited);
        QObject::connect(made, &CaptionFindBar::nextMatchRequested, &window, &WorkbenchWindow::findNextCaptionMatch);
        QObject::connect(made, &CaptionFindBar::previousMatchRequested, &window,
                         &WorkbenchWindow::findPreviousCaptionMatch);
        QObject::connect(made, &CaptionFindBar::closeRequested, &window, &WorkbenchWindow::closeCaptionFind);
        return made;
    };
    const auto show = [&window, bar, make] {
        const bool open = window.isCaptionFindPresented() && showsCaptionPage(window.navigation().navigation());
        if (!*bar && !window.isCaptionFindPresented())
            return;
        make()->setFind(window.captionFind());
        window.bannerColumn().setFindBarOpen(open);
    };
    QObject::connect(&window, &WorkbenchWindow::captionFindFocusRequested, &window, [make] { make()->focusField(); });
    QObject::connect(&window, &WorkbenchWindow::captionViewStateChanged, &window, show);
    QObject::connect(&window.navigation(), &WorkbenchNavigator::changed, &window, show);
    show();
}
