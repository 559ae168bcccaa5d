#pragma once

#include "supportchat/SupportChatBrowser.h"

#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class AppSession;
class DesktopAppearance;
class QStackedWidget;
class SupportChatFailureView;
class SupportChatFlow;
class ViewEnvironment;

// The "Contact Support" window: the back end's support chat page in an embedded web view,
// handed the signed-in user's identity after each page of the chat's own origin loads. Pages
// outside the chat go to the desktop's handler (browser, mail, telephone), never into the
// window; when the page cannot be loaded a failure view with "Retry" takes its place, and
// each retry starts over in a fresh web view with fresh storage.
//
// The web view's engine is opened the first time a window needs one, so the app maps it
// only once the student asks for support. Main thread only; the desktop appearance must
// outlive the window.
class SupportChatWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportChatWindow)

public:
    static constexpr QSize defaultSize{420, 640};
    static constexpr QSize minimumContentSize{360, 480};
    // How long the chat page may take before the window gives up on it.
    static constexpr int pageTimeoutMilliseconds = 60'000;

    struct Services
    {
        // Hands a URL to the desktop's handler.
        std::function<void(const QUrl &url)> openURL;
        // The web view's engine; null when it cannot be had (the failure view shows).
        std::function<SupportChatWebEngine *()> engine;
    };
    // The desktop's URL handler and the engine's module.
    [[nodiscard]] static Services systemServices();

    SupportChatWindow(std::unique_ptr<SupportChatFlow> flow, DesktopAppearance &desktop, Services services,
                      QWidget *parent = nullptr);
    // For the session's back end and sign-in, read now.
    SupportChatWindow(AppSession &session, DesktopAppearance &desktop, Services services, QWidget *parent = nullptr);
    ~SupportChatWindow() override;

    [[nodiscard]] ViewEnvironment &environment() { return *m_environment; }
    [[nodiscard]] SupportChatFlow &flow() { return *m_flow; }
    // The web view of the current attempt; null while the failure view shows.
    [[nodiscard]] SupportChatBrowser *browser() const { return m_browser.get(); }
    [[nodiscard]] SupportChatFailureView &failureView() { return *m_failure; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void makeBrowser();
    bool mayNavigate(const SupportChatNavigationRequest &request);
    void openExternally(const QUrl &url);
    void handOverIdentity();

    std::unique_ptr<SupportChatFlow> m_flow;
    Services m_services;
    ViewEnvironment *m_environment;
    QStackedWidget *m_stack;
    QWidget *m_chatPage;
    SupportChatFailureView *m_failure;
    std::unique_ptr<SupportChatBrowser> m_browser;
    int m_browserAttempt = -1;
    // A page finished loading before the identity came: it is handed over when it comes.
    bool m_handOverWaiting = false;
    QTimer m_pageTimeout;
};
