/*
 * Builds the tray menu's entries from the shared command table. The constructor packs its flags
 * into one WorkbenchCommandState, and for each kind command() names the table entry that supplies
 * the title and the enabled rule. shortcut() goes through the same mapping, so an entry and its
 * key cannot come from different commands. Nothing is updated in place: a new state means a new
 * model, which can be compared with the old one.
 */
#include "shell/MenuBarMenuModel.h"

#include "captions/CaptionStyle.h"
#include "shell/ShortcutText.h"

#include <algorithm>

MenuBarMenuModel::MenuBarMenuModel()
    : MenuBarMenuModel(false, false, false, std::nullopt, false, false)
{
}

MenuBarMenuModel::MenuBarMenuModel(bool isRecording, bool isPaused, bool isFinishing, std::optional<QString> statusText,
                                   bool isPanelOpen, bool isRestricted)
{
    // The tray sits under no window's sheet: a command whose window shows one comes forward
    // through its route instead. A restricted account needs no text here.
    WorkbenchCommandState state;
    state.isRecording = isRecording;
    state.isPaused = isPaused;
    state.isFinishing = isFinishing;
    state.isCaptionsPanelOpen = isPanelOpen;
    if (isRestricted)
        state.restrictionHelp = QString();

    using Kind = Item::Kind;
    // This order is the order shown, and item() relies on all six kinds being in the list.
    for (const Kind kind : {Kind::recording, Kind::pause, Kind::panel, Kind::open, Kind::settings, Kind::quit}) {
        const WorkbenchCommandEntry &entry = WorkbenchCommandTable::of(command(kind));
        // Taken as a copy because the time may be added to it. MenuBarStatus passes a status text
        // even while idle, so the text is added only when the recording entry is on.
        QString title = entry.face(state).trayTitle;
        // The stop command carries the recording's elapsed time.
        if (kind == Kind::recording && entry.isOnIn(state) && statusText)
            title += QStringLiteral(" · ") + *statusText;
        m_items.append(Item{kind, title, entry.isEnabledIn(state)});
    }
}

const MenuBarMenuModel::Item &MenuBarMenuModel::item(Item::Kind kind) const
{
    // Dereferenced without an end check, which holds because the constructors add every kind. The
    // reference is valid only as long as the model.
    return *std::find_if(m_items.begin(), m_items.end(), [kind](const Item &item) { return item.kind == kind; });
}

WorkbenchCommand MenuBarMenuModel::command(Item::Kind kind)
{
    switch (kind) {
    case Item::Kind::recording:
        return WorkbenchCommand::startStopRecording;
    case Item::Kind::pause:
        return WorkbenchCommand::pauseResume;
    case Item::Kind::panel:
        return WorkbenchCommand::toggleFloatingCaptions;
    case Item::Kind::open:
        return WorkbenchCommand::showMainWindow;
    case Item::Kind::settings:
        return WorkbenchCommand::openSettings;
    case Item::Kind::quit:
        return WorkbenchCommand::quit;
    }
    // Reached only by a value outside the enum; it gives every path a return value.
    return WorkbenchCommand::quit;
}

QKeySequence MenuBarMenuModel::shortcut(Item::Kind kind)
{
    return commandShortcut(command(kind));
}

bool MenuBarMenuModel::isFollowedBySeparator(Item::Kind kind)
{
    // Splits the six entries into groups of three, two and one: the recording controls, then open
    // and settings, then quit.
    return kind == Item::Kind::panel || kind == Item::Kind::settings;
}

QString MenuBarMenuModel::statusText(qint64 elapsedMs, bool isReconnecting)
{
    // Reconnecting replaces the time altogether, so elapsedMs is ignored and the text stays the
    // same while the clock ticks.
    if (isReconnecting)
        return QStringLiteral("Reconnecting…");
    return captionTimestampText(elapsedMs);
}
