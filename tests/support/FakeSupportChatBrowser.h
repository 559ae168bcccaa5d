#pragma once

// The support chat's web view without a browser engine: it records what the window loads and
// runs, and a test plays the page's side (navigations, loads, failures) through the events
// the window gave it.

#include "supportchat/SupportChatBrowser.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class FakeSupportChatBrowser final : public SupportChatBrowser
{
public:
    explicit FakeSupportChatBrowser(SupportChatBrowserEvents events)
        : events(std::move(events))
        , m_widget(new QWidget)
    {
    }
    ~FakeSupportChatBrowser() override { delete m_widget.data(); }
    FakeSupportChatBrowser(const FakeSupportChatBrowser &) = delete;
    FakeSupportChatBrowser &operator=(const FakeSupportChatBrowser &) = delete;

    QWidget &widget() override { return *m_widget; }
    QUrl url() const override { return currentURL; }
    void load(const QUrl &url) override
    {
        loads.append(url);
        currentURL = url;
    }
    void runScript(const QString &script) override { scripts.append(script); }

    // The page finished loading at `url`, as the engine reports it.
    void finishLoading(const QUrl &url)
    {
        currentURL = url;
        events.pageLoaded();
    }

    SupportChatBrowserEvents events;
    QList<QUrl> loads;
    QStringList scripts;
    QUrl currentURL;

private:
    QPointer<QWidget> m_widget;
};

// Makes fake web views and keeps a pointer to the newest while it lives.
class FakeSupportChatWebEngine final : public SupportChatWebEngine
{
public:
    std::unique_ptr<SupportChatBrowser> makeBrowser(SupportChatBrowserEvents events) override
    {
        auto browser = std::make_unique<FakeSupportChatBrowser>(std::move(events));
        made.push_back(browser.get());
        return browser;
    }

    // The browsers made, in order; only the newest may still be alive.
    std::vector<FakeSupportChatBrowser *> made;
};
