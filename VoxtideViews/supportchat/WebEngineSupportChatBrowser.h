#pragma once

#include "supportchat/SupportChatBrowser.h"

#include <QPointer>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// The support chat's web view on Qt WebEngine: an off-the-record profile of its own, so
// that nothing of the chat outlives the view, and a page that asks the window about every
// navigation and opens no window. Lives in the web view's module. Main thread only.
class WebEngineSupportChatBrowser final : public SupportChatBrowser
{
public:
    explicit WebEngineSupportChatBrowser(SupportChatBrowserEvents events);
    ~WebEngineSupportChatBrowser() override;
    Q_DISABLE_COPY_MOVE(WebEngineSupportChatBrowser)

    QWidget &widget() override;
    QUrl url() const override;
    void load(const QUrl &url) override;
    void runScript(const QString &script) override;

private:
    SupportChatBrowserEvents m_events;
    QWebEngineProfile *m_profile;
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEnginePage> m_page;
};

// Before the first web view: the browser engine's sandbox cannot run as root, where it is
// switched off (and says so in the log); for every other user it stays on.
void prepareSupportChatWebEngine();
