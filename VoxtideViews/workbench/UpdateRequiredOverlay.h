#pragma once

#include "shell/UpdateRequiredScreen.h"

#include <QWidget>

#include <functional>
#include <vector>

class PlainTextLabel;
class WorkbenchButton;

// The update-required screen: while the service asks for a newer client it covers the whole
// main window on an opaque background, nothing of the window reachable, with the
// "arrow.down.circle" symbol in the AI gradient, the bilingual title, the service's message
// (as plain text: it comes from the server) and a button per way to update. "Update / 更新"
// opens the service's link only when it is an https address and otherwise says why on the
// screen; "Check for Updates" asks the updater. Main thread only.
class UpdateRequiredOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateRequiredOverlay)

public:
    using URLOpener = std::function<void(const QUrl &url)>;
    using UpdateCheck = std::function<void()>;

    static constexpr int spacing = 16;
    static constexpr int maximumWidth = 420;
    static constexpr int padding = 32;
    static constexpr int symbolSide = 44;

    UpdateRequiredOverlay(URLOpener openURL, UpdateCheck checkForUpdates, QWidget *parent = nullptr);
    ~UpdateRequiredOverlay() override;

    void setScreen(const UpdateRequiredScreen &screen);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString message() const;
    [[nodiscard]] const std::vector<WorkbenchButton *> &buttons() const { return m_buttons; }
    // Why the update link was not opened; empty until it was refused.
    [[nodiscard]] QString refusal() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Symbol;

    void perform(const UpdateRequiredScreen::Action &action);
    void applyEnvironment();

    URLOpener m_openURL;
    UpdateCheck m_checkForUpdates;
    UpdateRequiredScreen m_screen;
    QWidget *m_column;
    PlainTextLabel *m_title;
    PlainTextLabel *m_message;
    PlainTextLabel *m_refusal;
    std::vector<WorkbenchButton *> m_buttons;
};
