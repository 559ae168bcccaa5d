#pragma once

#include "audio/MicrophoneDevice.h"
#include "foundation/RefreshScheduler.h"
#include "model/AudioInputKind.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <chrono>

class QAction;
class QMenu;
class WorkbenchButton;
class WorkbenchModel;

// One row of a microphone picker: the device's name, with its connection in parentheses
// when known ("Desk (USB)"), standing for the device's id. The settings window's audio
// pane lists microphones the same way.
struct MicrophoneOptionRow
{
    QString text;
    QString tag;

    friend bool operator==(const MicrophoneOptionRow &, const MicrophoneOptionRow &) = default;
};
[[nodiscard]] MicrophoneOptionRow microphoneOptionRow(const MicrophoneDevice &device);

// What the next or running session captures, as a compact menu button: the input kind's
// symbol and the source's label, truncated in the middle to at most 260 wide. Its menu
// picks the input kind, then either the microphone or the screen, application or window
// whose sound is shared, and can list those again. While a session records only the
// microphone may change; everything else waits for the stop.
//
// Choices go straight to the model. The button and the menu follow the model's capture
// and live-session areas, refreshed once per turn of the event loop; the menu's rows are
// rebuilt each time it opens. Main thread only; the model outlives the menu.
//
// The sound server is connected on first use: the pointer coming over the button, the
// user tabbing onto it or a press starts listing the devices, and a menu asked for before
// the list is in opens as soon as it is (waiting at most devicesWaitLimit), so that it
// never shows a microphone section without the server's microphones.
class AudioSourceMenu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioSourceMenu)

public:
    static constexpr int maximumButtonWidth = 260;
    // The longest a first menu waits for the device list; a server this slow gets a menu
    // without its microphones, which fills in once they arrive.
    static constexpr std::chrono::milliseconds devicesWaitLimit{500};

    explicit AudioSourceMenu(WorkbenchModel &model, QWidget *parent = nullptr);
    ~AudioSourceMenu() override;

    // A microphone session may change microphones until its stop begins; a session of
    // system or tab audio can change nothing.
    [[nodiscard]] static bool isSourceLocked(bool isRecording, AudioInputKind kind, bool isFinishingRecording);
    [[nodiscard]] bool isSourceLocked() const;

    [[nodiscard]] WorkbenchButton *button() const { return m_button; }
    // The menu as it is now; refresh() rebuilds its rows.
    [[nodiscard]] QMenu *menu() const { return m_menu; }
    // Opens the menu under the button: at once when the devices are listed, else once they
    // are.
    void popup();

    // Runs a pending refresh now.
    void refresh();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildMenu();
    // Makes the current choice the open menu's active row, where the keyboard starts.
    void selectCurrentChoice();
    void applyColors();
    void showMenu();
    // Starts listing the devices unless they are listed or being listed.
    void prepareDevices();
    [[nodiscard]] QCoro::Task<void> popupOnceListed();

    WorkbenchModel &m_model;
    WorkbenchButton *m_button;
    QMenu *m_menu;
    // The row of what is captured now: the microphone or shared source when one is ticked
    // and may change, else the input kind.
    QPointer<QAction> m_currentChoice;
    bool m_listingRequested = false;
    bool m_waitingToOpen = false;
    // The open menu's rows were made before the devices were listed: the list, once in,
    // rebuilds it.
    bool m_builtBeforeListing = false;
    // Coalesces the changes the view follows into one refresh per turn of the event loop.
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
