#pragma once

#include "settings/SettingsPanes.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class DesktopAppearance;
class QTabWidget;
class ViewEnvironment;

// The settings window: one tab per pane, in the panes' order (General, Translation, Audio,
// Captions, Shortcuts, Account), each labelled with its title and symbol. It is 560 wide;
// its height follows the chosen pane. Nothing records which tab was chosen last. Every
// control writes at once; there is no Apply or Cancel.
//
// Main thread only; the context's session and services and the desktop appearance outlive
// the window.
class SettingsWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindow)

public:
    static constexpr int windowWidth = 560;

    SettingsWindow(SettingsPaneContext context, std::vector<SettingsPaneFactory> panes, DesktopAppearance &desktop,
                   QWidget *parent = nullptr);
    ~SettingsWindow() override;

    [[nodiscard]] ViewEnvironment &environment() { return *m_environment; }
    [[nodiscard]] QTabWidget &tabs() const { return *m_tabs; }
    // The panes shown, in tab order.
    [[nodiscard]] const std::vector<SettingsPane> &panes() const { return m_panes; }
    // The pane's view; null when the window has no such pane.
    [[nodiscard]] QWidget *paneView(SettingsPane pane) const;
    void showPane(SettingsPane pane);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void fitSelectedPane();
    void fitHeight();
    void paintTabSymbols();

    SettingsPaneContext m_context;
    ViewEnvironment *m_environment;
    QTabWidget *m_tabs;
    std::vector<SettingsPane> m_panes;
};
