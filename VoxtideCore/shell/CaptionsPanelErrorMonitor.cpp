/*
 * Reduces two inputs, the banner's text and whether a main window is on screen, to one optional
 * alert. Banner changes are handled at once and window changes through a scheduler; both end in
 * refresh(), which passes its result to setPresentation(), where it is compared, stored and
 * announced.
 */
#include "shell/CaptionsPanelErrorMonitor.h"

#include "workspace/WorkbenchBannerState.h"

CaptionsPanelErrorMonitor::CaptionsPanelErrorMonitor(const WorkbenchBannerState &errors,
                                                     std::function<bool()> isMainWindowOnScreen, QObject *parent)
    : QObject(parent)
    , m_errors(errors)
    , m_isMainWindowOnScreen(std::move(isMainWindowOnScreen))
{
}

CaptionsPanelErrorMonitor::~CaptionsPanelErrorMonitor() = default;

void CaptionsPanelErrorMonitor::start()
{
    stop();
    // The banner area announces every change of its value; the current text is taken now,
    // as a subscription that delivers its present value would.
    m_subscription = connect(&m_errors, &WorkbenchBannerState::changed, this, &CaptionsPanelErrorMonitor::errorPublished);
    m_error = m_errors.bannerError.get();
    refresh();
}

void CaptionsPanelErrorMonitor::stop()
{
    if (m_subscription)
        disconnect(m_subscription);
    // A window refresh still scheduled finds isStarted() false after this and does nothing.
    m_subscription = {};
}

void CaptionsPanelErrorMonitor::errorPublished()
{
    m_error = m_errors.bannerError.get();
    refresh();
}

void CaptionsPanelErrorMonitor::windowsChanged()
{
    if (isStarted())
        m_windowsSettled->schedule();
}

void CaptionsPanelErrorMonitor::refresh()
{
    // Works on a copy: m_error keeps its text while a main window hides the alert, so minimising
    // that window can bring the alert up without a new banner change.
    std::optional<QString> candidate = m_error;
    // The main window shows the banner itself.
    if (candidate && m_isMainWindowOnScreen())
        candidate.reset();
    std::optional<RecordingErrorPresentation> next;
    if (candidate)
        next = RecordingErrorPresentation{*candidate};
    setPresentation(std::move(next));
}

void CaptionsPanelErrorMonitor::setPresentation(std::optional<RecordingErrorPresentation> presentation)
{
    if (m_presentation == presentation)
        return;
    m_presentation = std::move(presentation);
    Q_EMIT presentationChanged();
}
