/*
 * Shows the support chat page in a web view and swaps in a failure view when the page cannot be
 * had. The flow holds the state: its changed signal runs refresh, which either drops the browser
 * and shows the failure view, or makes a browser for a new attempt once the window is visible.
 * Load failures and the time-out are reported back to the flow, and Retry goes there too. The
 * loaded page and the user's identity may arrive in either order; handOverIdentity runs its script
 * once both are there.
 */
#include "supportchat/SupportChatWindow.h"

#include "app/AppSession.h"
#include "app/SupportChatFlow.h"
#include "app/SupportChatHandOver.h"
#include "kit/AccessibleWindow.h"
#include "kit/ViewEnvironment.h"
#include "supportchat/SupportChatFailureView.h"
#include "supportchat/SupportChatLog.h"
#include "workbench/WorkbenchModel.h"

#include <QDesktopServices>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

SupportChatWindow::Services SupportChatWindow::systemServices()
{
    return Services{
        [](const QUrl &url) {
            // The warning names the scheme alone, which keeps the address itself out of the log.
            if (!QDesktopServices::openUrl(url))
                qCWarning(supportChatLog, "the desktop has no handler for a %s link", qUtf8Printable(url.scheme()));
        },
        [] { return SupportChatWebEngine::load(); },
    };
}

SupportChatWindow::SupportChatWindow(AppSession &session, DesktopAppearance &desktop, Services services,
                                     QWidget *parent)
    : SupportChatWindow(std::make_unique<SupportChatFlow>(session.model().account().apiClient().baseURL,
                                                          SupportChatFlow::identityLoaderFor(session)),
                        desktop, std::move(services), parent)
{
}

SupportChatWindow::SupportChatWindow(std::unique_ptr<SupportChatFlow> flow, DesktopAppearance &desktop,
                                     Services services, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_flow(std::move(flow))
    , m_services(std::move(services))
    , m_environment(new ViewEnvironment(desktop, this))
    , m_stack(new QStackedWidget)
    , m_chatPage(new QWidget)
    , m_failure(new SupportChatFailureView)
{
    readAsAccessibleWindow(staticMetaObject);
    setObjectName(QStringLiteral("support"));
    setWindowTitle(QStringLiteral("Contact Support"));
    setMinimumSize(minimumContentSize);
    resize(defaultSize);
    // Qt then skips clearing the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_environment->install(this);

    auto *chatLayout = new QVBoxLayout(m_chatPage);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_chatPage);
    m_stack->addWidget(m_failure);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_pageTimeout.setSingleShot(true);
    m_pageTimeout.setInterval(pageTimeoutMilliseconds);
    connect(&m_pageTimeout, &QTimer::timeout, m_flow.get(), &SupportChatFlow::reportFailure);
    connect(m_failure, &SupportChatFailureView::retryRequested, m_flow.get(), &SupportChatFlow::retry);
    connect(m_failure, &SupportChatFailureView::mailLinkActivated, this, &SupportChatWindow::openExternally);
    connect(m_flow.get(), &SupportChatFlow::changed, this, &SupportChatWindow::refresh);
    // The exchange clears the flag before handing over, so one waiting page gets one hand-over.
    // Without a waiting page nothing happens here: the next page to load finds the identity
    // already present.
    connect(m_flow.get(), &SupportChatFlow::identityArrived, this, [this] {
        if (std::exchange(m_handOverWaiting, false))
            handOverIdentity();
    });
}

SupportChatWindow::~SupportChatWindow()
{
    // The web view calls back into the window while it goes.
    m_browser.reset();
}

void SupportChatWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void SupportChatWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_environment->color(WorkbenchStyle::paperShade()));
}

void SupportChatWindow::refresh()
{
    if (m_flow->failed()) {
        // Read before the reset below, which deletes the view and its focus with it.
        const bool hadFocus = m_browser && m_browser->widget().hasFocus();
        m_pageTimeout.stop();
        m_handOverWaiting = false;
        m_browser.reset();
        // Forgets the attempt along with its browser, so that refresh can make a new one when the
        // flow leaves the failed state.
        m_browserAttempt = -1;
        m_stack->setCurrentWidget(m_failure);
        if (hadFocus || isActiveWindow())
            m_failure->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_stack->setCurrentWidget(m_chatPage);
    // The flow's changed signal can come many times within one attempt; comparing numbers keeps
    // the running view. A hidden window makes none and catches up when showEvent calls refresh.
    if (m_browserAttempt != m_flow->attempt() && isVisible())
        makeBrowser();
}

void SupportChatWindow::makeBrowser()
{
    m_browser.reset();
    m_handOverWaiting = false;
    // Recorded before the calls into the flow and the engine: should one of them lead back to
    // refresh, the attempt already counts as served and no second browser is made.
    m_browserAttempt = m_flow->attempt();
    SupportChatWebEngine *engine = m_services.engine ? m_services.engine() : nullptr;
    if (!engine) {
        // Reported directly, unlike a load failure, because no web view is on the call stack here.
        m_flow->reportFailure();
        return;
    }
    // The identity is asked for while the page loads.
    m_flow->beginAttempt();
    m_browser = engine->makeBrowser(SupportChatBrowserEvents{
        [this](const SupportChatNavigationRequest &request) { return mayNavigate(request); },
        [this](const QUrl &url) {
            // A new-window address whose scheme does not pass this check is dropped without a
            // message.
            if (isSupportChatExternalScheme(url))
                openExternally(url);
        },
        [this] {
            m_pageTimeout.stop();
            handOverIdentity();
        },
        [this] {
            m_pageTimeout.stop();
            // Later, on its own turn: the web view is still inside its own callback.
            QMetaObject::invokeMethod(m_flow.get(), &SupportChatFlow::reportFailure, Qt::QueuedConnection);
        },
    });
    QWidget &view = m_browser->widget();
    view.setAccessibleName(QStringLiteral("Support chat"));
    // The layout makes the chat page the view's parent, but deleting the view stays with the
    // browser.
    m_chatPage->layout()->addWidget(&view);
    m_browser->load(m_flow->pageURL());
    // Started once per browser, so it limits the attempt's first load to 60 seconds. Pages the
    // user moves to later do not start it again.
    m_pageTimeout.start();
    if (isActiveWindow())
        view.setFocus(Qt::OtherFocusReason);
}

bool SupportChatWindow::mayNavigate(const SupportChatNavigationRequest &request)
{
    // True lets the view load the address. Handing it to the desktop also returns false, so the
    // chat page stays in place while the other program opens the link.
    switch (decideSupportChatNavigation(request, m_flow->webOrigin(), supportChatAllowedHosts())) {
    case SupportChatNavigationDecision::allow:
        return true;
    case SupportChatNavigationDecision::cancel:
        return false;
    case SupportChatNavigationDecision::openExternally:
        if (isSupportChatExternalScheme(request.url))
            openExternally(request.url);
        return false;
    }
    // Refuses a value that matches none of the cases above.
    return false;
}

void SupportChatWindow::openExternally(const QUrl &url)
{
    if (m_services.openURL)
        m_services.openURL(url);
}

void SupportChatWindow::handOverIdentity()
{
    if (!m_browser)
        return;
    // The page came first: leave a mark for identityArrived, which calls this method again. The
    // origin is checked on that later call, against the address the view has by then.
    if (!m_flow->identity()) {
        m_handOverWaiting = true;
        return;
    }
    // Only the chat's own pages learn who is writing; an allowed page elsewhere gets nothing.
    if (!hasSupportChatOrigin(m_browser->url(), m_flow->webOrigin()))
        return;
    // Runs after each reported page load, since a new page keeps nothing of the script run in the
    // one before.
    m_browser->runScript(supportChatHandOverScript(supportChatIdentityPageForm(*m_flow->identity()),
                                                   m_flow->webOrigin()));
}
