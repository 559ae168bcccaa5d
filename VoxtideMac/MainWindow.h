#pragma once

#include <QMainWindow>
#include <QSize>

#include <memory>

class AccountRestrictionSheet;
class AppSession;
class DesktopAppearance;
class PlainTextLabel;
class ViewEnvironment;

// Stand-in for the main window's root until the workbench's own arrives: the window at
// its default and minimum sizes, the view environment, the model's error text and the
// account restriction card.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    static constexpr QSize defaultSize{1180, 760};
    static constexpr QSize minimumContentSize{980, 680};

    MainWindow(AppSession &session, DesktopAppearance &desktop, QWidget *parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] ViewEnvironment &environment() { return *m_environment; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    AppSession &m_session;
    std::unique_ptr<ViewEnvironment> m_environment;
    PlainTextLabel *m_banner = nullptr;
    AccountRestrictionSheet *m_restrictionSheet = nullptr;
};
