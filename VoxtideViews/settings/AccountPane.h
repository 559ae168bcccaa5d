#pragma once

#include "app/MainWindowRequest.h"
#include "auth/AccountMenuEntries.h"
#include "foundation/RefreshScheduler.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

class AccountCard;
class AppSession;
class SettingsForm;
class WorkbenchButton;

// The settings window's "Account" pane: the account card on top, under it a form with the
// account's actions while signed in and the legal pages otherwise. It shows no sheet of its
// own: for a sign-in (and the account's other tasks once they have sheets) it brings a main
// window forward and asks it to present the task; legal pages open in the browser; "Sign
// out" is the application session's, which saves a running recording and note edits first.
//
// Main thread only; the session outlives the pane.
class AccountPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountPane)

public:
    static constexpr int cardMargin = 24;

    // Raises a main window or opens one, and names the window that is to take a request.
    using ShowMainWindow = std::function<MainWindowRequest::Target()>;
    using URLOpener = std::function<void(const QUrl &address)>;

    AccountPane(AppSession &session, ShowMainWindow showMainWindow, URLOpener openURL, QWidget *parent = nullptr);
    ~AccountPane() override;

    [[nodiscard]] AccountCard &card() const { return *m_card; }
    // The form's buttons, top to bottom.
    [[nodiscard]] const std::vector<WorkbenchButton *> &formButtons() const { return m_buttons; }

    // Runs a pending refresh now.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void carryOut(const AccountMenuEntry &entry);
    void presentInMainWindow(const MainWindowPresentation &presentation);
    void rebuildForm(const std::vector<AccountMenuEntry> &entries);

    AppSession &m_session;
    ShowMainWindow m_showMainWindow;
    URLOpener m_openURL;
    AccountCard *m_card;
    SettingsForm *m_form = nullptr;
    std::vector<AccountMenuEntry> m_formEntries;
    std::vector<WorkbenchButton *> m_buttons;
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
