#include "supportchat/WebEngineSupportChatBrowser.h"

#include "supportchat/SupportChatLog.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include <utility>

// Qt's own, exported but not in its public headers: the context every GL context of the process
// shares with. Qt WebEngine makes it itself only when it is linked into the program, before the
// application object exists; opened later, as here, it finds none and fails.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

class SupportChatPage final : public QWebEnginePage
{
public:
    SupportChatPage(QWebEngineProfile *profile, const SupportChatBrowserEvents &events, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_events(events)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return m_events.mayNavigate
            && m_events.mayNavigate({url, isMainFrame, type == QWebEnginePage::NavigationTypeLinkClicked});
    }

    // No second view, ever: newWindowRequested has told the window already.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    const SupportChatBrowserEvents &m_events;
};

} // namespace

void prepareSupportChatWebEngine()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qCWarning(supportChatLog, "running as root: the support chat's web view runs without the browser sandbox");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (!QOpenGLContext::globalShareContext()) {
        // Kept for the life of the process, as the engine's own would be.
        auto *shareContext = new QOpenGLContext(QCoreApplication::instance());
        if (!shareContext->create())
            qCInfo(supportChatLog, "no OpenGL here: the support chat's web view draws in software");
        qt_gl_set_global_share_context(shareContext);
    }
}

WebEngineSupportChatBrowser::WebEngineSupportChatBrowser(SupportChatBrowserEvents events)
    : m_events(std::move(events))
    // Without a storage name the profile is off the record: cookies, storage and cache stay
    // in memory and go with it.
    , m_profile(new QWebEngineProfile)
{
    m_view = new QWebEngineView;
    auto *page = new SupportChatPage(m_profile, m_events, m_view);
    m_page = page;
    m_view->setPage(page);
    // Links of other schemes (mailto, tel) come to the navigation rules like any other,
    // rather than to the engine's own opener; the rules send them to the desktop or drop them.
    page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    QObject::connect(page, &QWebEnginePage::newWindowRequested, page, [this](QWebEngineNewWindowRequest &request) {
        if (m_events.newWindowRequested)
            m_events.newWindowRequested(request.requestedUrl());
    });
    QObject::connect(page, &QWebEnginePage::loadingChanged, page, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            if (m_events.pageLoaded)
                m_events.pageLoaded();
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // An HTTP status of 400 or more arrives here too, with the status as its code.
            qCInfo(supportChatLog, "the support chat page did not load: %s %d",
                   qUtf8Printable(info.errorString()), info.errorCode());
            if (m_events.loadFailed)
                m_events.loadFailed();
            return;
        case QWebEngineLoadingInfo::LoadStartedStatus:
        case QWebEngineLoadingInfo::LoadStoppedStatus: // refused or stopped: not a failure
            return;
        }
    });
}

WebEngineSupportChatBrowser::~WebEngineSupportChatBrowser()
{
    // The page before its profile, which must not go while a page uses it.
    delete m_page.data();
    delete m_view.data();
    delete m_profile;
}

QWidget &WebEngineSupportChatBrowser::widget()
{
    return *m_view;
}

QUrl WebEngineSupportChatBrowser::url() const
{
    return m_page ? m_page->url() : QUrl();
}

void WebEngineSupportChatBrowser::load(const QUrl &url)
{
    if (m_page)
        m_page->load(url);
}

void WebEngineSupportChatBrowser::runScript(const QString &script)
{
    if (m_page)
        m_page->runJavaScript(script);
}
