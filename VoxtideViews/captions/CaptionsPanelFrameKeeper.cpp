/*
 * Restores the captions window's frame when it is attached and records later moves and resizes,
 * with one frame stored per screen layout. Frames and screens are converted by
 * CaptionsPanelPlacement relative to the primary screen before they are compared or stored, and
 * converted back for the window. m_settledKey names the layout that counts as stable: restoreFrame
 * sets it, a screen change clears it, and a timer sets it again after the settle delay. While it
 * is clear, only moves made with the left button down are saved.
 */
#include "captions/CaptionsPanelFrameKeeper.h"

#include "captions/CaptionsPanelPlacement.h"
#include "settings/AppPreferences.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

using Screen = CaptionsPanelFrameKeeper::Screen;

// Relies on the primary screen being first in the list, as applicationScreens arranges; an empty
// list gives a null rectangle.
QRectF primaryOf(const QList<Screen> &screens)
{
    return screens.isEmpty() ? QRectF() : screens.first().geometry;
}

// Keeps the window's top edge within the usable part of the screen it overlaps first, below
// the desktop's top panel, so that it can be seen and dragged.
QRect constrained(const QRect &frame, const QList<Screen> &screens)
{
    // Only the first screen the frame touches counts, and only the top edge is corrected: with a
    // usable top of 32, a frame at 0 moves to 32 and keeps its size and x. A frame that touches no
    // screen is returned unchanged.
    for (const Screen &screen : screens) {
        if (!screen.geometry.toAlignedRect().intersects(frame))
            continue;
        const QRect usable = screen.available.toAlignedRect();
        QRect placed = frame;
        if (placed.top() < usable.top())
            placed.moveTop(usable.top());
        if (placed.top() > usable.bottom())
            placed.moveTop(usable.bottom());
        return placed;
    }
    return frame;
}

} // namespace

CaptionsPanelFrameKeeper::CaptionsPanelFrameKeeper(AppPreferences &preferences, Screens screens,
                                                   ButtonDown isLeftButtonDown, KeepClear keepClear,
                                                   std::chrono::milliseconds settleDelay, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_screens(std::move(screens))
    , m_isLeftButtonDown(std::move(isLeftButtonDown))
    , m_keepClear(std::move(keepClear))
    , m_settleDelay(settleDelay)
{
}

CaptionsPanelFrameKeeper::~CaptionsPanelFrameKeeper()
{
    detach();
}

QList<CaptionsPanelFrameKeeper::Screen> CaptionsPanelFrameKeeper::applicationScreens()
{
    QList<Screen> screens;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.append({primary->geometry(), primary->availableGeometry()});
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append({screen->geometry(), screen->availableGeometry()});
    }
    return screens;
}

QList<QRectF> CaptionsPanelFrameKeeper::storedScreens(const QList<Screen> &screens)
{
    const QRectF primary = primaryOf(screens);
    QList<QRectF> stored;
    stored.reserve(screens.size());
    // Uses the full geometry, not the available area, so a desktop panel that appears or changes
    // size does not produce a different layout key.
    for (const Screen &screen : screens)
        stored.append(CaptionsPanelPlacement::toStored(screen.geometry, primary));
    return stored;
}

void CaptionsPanelFrameKeeper::attach(QWidget &window)
{
    // Drops earlier connections first, so attaching twice does not handle each screen change
    // twice.
    detach();
    m_window = &window;
    // Runs before the event filter is installed, and gives m_settledKey its first value.
    restoreFrame();
    window.installEventFilter(this);
    auto *app = qGuiApp;
    if (!app)
        return;
    const auto watchScreen = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, &CaptionsPanelFrameKeeper::screensChanged);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen *screen) {
        // A new screen needs its own watch, or later changes to its geometry would go unnoticed.
        watchScreen(screen);
        screensChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &CaptionsPanelFrameKeeper::screensChanged);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &CaptionsPanelFrameKeeper::screensChanged);
}

void CaptionsPanelFrameKeeper::detach()
{
    if (m_window)
        m_window->removeEventFilter(this);
    if (qGuiApp) {
        // The null arguments match every signal and slot between the two objects. A settle timer
        // already running is not stopped; it checks m_window when it fires.
        disconnect(qGuiApp, nullptr, this, nullptr);
        for (QScreen *screen : QGuiApplication::screens())
            disconnect(screen, nullptr, this, nullptr);
    }
    m_window.clear();
    m_settledKey.reset();
}

void CaptionsPanelFrameKeeper::restoreFrame()
{
    if (!m_window)
        return;
    const QList<Screen> screens = m_screens();
    const QList<QRectF> stored = storedScreens(screens);
    const QRectF primary = primaryOf(screens);
    CaptionsPanelPlacement::Surroundings surroundings;
    if (!screens.isEmpty())
        surroundings.usableArea = CaptionsPanelPlacement::toStored(screens.first().available, primary);
    if (m_keepClear) {
        for (const QRectF &area : m_keepClear())
            surroundings.keepClear.append(CaptionsPanelPlacement::toStored(area, primary));
    }
    const QRectF initial = CaptionsPanelPlacement::initialFrame(stored, m_preferences, surroundings);
    // Converted back to desktop coordinates and rounded to whole pixels before the top edge is
    // checked.
    const QRect frame = constrained(CaptionsPanelPlacement::fromStored(initial, primary).toRect(), screens);
    // Makes eventFilter skip the events that arrive during setGeometry, so a restore is not saved
    // as a move.
    m_isRestoring = true;
    m_window->setGeometry(frame);
    m_isRestoring = false;
    m_settledKey = CaptionsPanelPlacement::layoutKey(stored);
}

void CaptionsPanelFrameKeeper::saveFrame(bool userInitiated)
{
    if (!m_window)
        return;
    const QList<Screen> screens = m_screens();
    const QList<QRectF> stored = storedScreens(screens);
    // While m_settledKey is reset it equals no key, so the check below turns away everything but
    // the user's own moves.
    const QString key = CaptionsPanelPlacement::layoutKey(stored);
    // A move the window system made while screens change, or right after, is not the user's.
    if (!userInitiated && m_settledKey != key)
        return;
    if (!m_preferences.captionsPanelRemembersPosition())
        return;
    CaptionPanelFrames frames = m_preferences.captionsPanelFrames();
    const QRectF frame = CaptionsPanelPlacement::toStored(QRectF(m_window->geometry()), primaryOf(screens));
    // value() also returns a null rectangle for a missing key, so contains() is needed to tell
    // "not stored" from "stored and equal".
    if (frames.value(key) == frame && frames.contains(key))
        return;
    frames.insert(key, frame);
    // The whole map is written back, so the frames of other layouts are kept.
    m_preferences.setCaptionsPanelFrames(frames);
}

void CaptionsPanelFrameKeeper::screensChanged()
{
    m_settledKey.reset();
    // Each change makes the earlier timers stale. If the counter goes to 5 and then 6 within the
    // delay, the timer holding 5 does nothing and the one holding 6 settles the layout.
    const int generation = ++m_screenChanges;
    QTimer::singleShot(m_settleDelay, this, [this, generation] {
        if (!m_window || generation != m_screenChanges)
            return;
        // Read when the timer fires, so it describes the screens as they ended up. The window
        // itself is not moved here.
        m_settledKey = CaptionsPanelPlacement::layoutKey(storedScreens(m_screens()));
    });
}

bool CaptionsPanelFrameKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && !m_isRestoring) {
        switch (event->type()) {
        case QEvent::Move:
            saveFrame(m_isLeftButtonDown());
            break;
        case QEvent::Resize:
            // A resize comes from the user's hand (or from a restore, which is skipped).
            if (m_window->isVisible())
                saveFrame(m_isLeftButtonDown());
            break;
        default:
            break;
        }
    }
    // The filter only observes: the base returns false, so the window still gets the event.
    return QObject::eventFilter(watched, event);
}
