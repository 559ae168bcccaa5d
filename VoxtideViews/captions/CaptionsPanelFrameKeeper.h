#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AppPreferences;
class QWidget;

// Remembers where the user put the floating captions window, one frame per arrangement of
// screens, in the preferences' frames table (stored coordinates, y up), and puts the window
// back there when it opens again under the same arrangement.
//
// Moves count only when the user makes them (the left button is down, or a resize) or
// while the arrangement is settled: after a change of screens nothing is saved until the
// arrangement has stayed the same for `settleDelay`, so that the window system's own moves
// while screens come and go are not remembered.
//
// Main thread only. The preferences must outlive the keeper.
class CaptionsPanelFrameKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionsPanelFrameKeeper)

public:
    // A screen in the window system's coordinates (y down): its full geometry, and the part
    // of it that windows may use, without the desktop's panels.
    struct Screen
    {
        QRectF geometry;
        QRectF available;
    };
    // Every screen, the primary one first.
    using Screens = std::function<QList<Screen>()>;
    using ButtonDown = std::function<bool()>;
    // What a first opening keeps clear of, in the window system's coordinates.
    using KeepClear = std::function<QList<QRectF>()>;

    CaptionsPanelFrameKeeper(AppPreferences &preferences, Screens screens, ButtonDown isLeftButtonDown,
                             KeepClear keepClear = {}, std::chrono::milliseconds settleDelay = std::chrono::seconds(1),
                             QObject *parent = nullptr);
    ~CaptionsPanelFrameKeeper() override;

    // The screens of the running application.
    [[nodiscard]] static QList<Screen> applicationScreens();

    // Detaches from any window before, then restores `window`'s frame and watches its moves.
    void attach(QWidget &window);
    void detach();
    // Places the attached window at its initial frame; nothing without a window.
    void restoreFrame();
    // Stores the window's frame under the current arrangement (see the class comment).
    void saveFrame(bool userInitiated);
    // The screens changed: moves are not saved until they have settled.
    void screensChanged();

    // The arrangement under which moves are saved now; none while screens settle.
    [[nodiscard]] const std::optional<QString> &settledKey() const { return m_settledKey; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The screens' full geometry in stored coordinates.
    [[nodiscard]] static QList<QRectF> storedScreens(const QList<Screen> &screens);

    AppPreferences &m_preferences;
    Screens m_screens;
    ButtonDown m_isLeftButtonDown;
    KeepClear m_keepClear;
    std::chrono::milliseconds m_settleDelay;
    QPointer<QWidget> m_window;
    std::optional<QString> m_settledKey;
    int m_screenChanges = 0;
    bool m_isRestoring = false;
};
