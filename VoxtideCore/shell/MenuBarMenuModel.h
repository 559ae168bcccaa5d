#pragma once

#include "workbench/WorkbenchCommandTable.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

// What the tray icon's menu shows: always six entries, in this order: the recording
// command (start, or stop with the elapsed time), pause or resume, the floating captions
// window, "Open Voxtide", "Settings…" and "Quit Voxtide". Plain value; two models are equal
// when their entries are.
class MenuBarMenuModel final
{
public:
    struct Item
    {
        enum class Kind { recording, pause, panel, open, settings, quit };

        Kind kind;
        QString title;
        bool isEnabled = true;

        friend bool operator==(const Item &, const Item &) = default;
    };

    // The menu of a stopped, unrestricted session with the captions window closed.
    MenuBarMenuModel();
    // `statusText` follows the stop title ("Stop Recording · 12:07") when present.
    MenuBarMenuModel(bool isRecording, bool isPaused, bool isFinishing, std::optional<QString> statusText,
                     bool isPanelOpen, bool isRestricted);

    [[nodiscard]] const QList<Item> &items() const { return m_items; }
    [[nodiscard]] const Item &item(Item::Kind kind) const;

    // The command of the table an entry shows; its words, key and enabled rule are the table's.
    [[nodiscard]] static WorkbenchCommand command(Item::Kind kind);
    // The key shown beside an entry (the same keys as the menu bar's commands).
    [[nodiscard]] static QKeySequence shortcut(Item::Kind kind);
    // Whether a separator line follows the entry.
    [[nodiscard]] static bool isFollowedBySeparator(Item::Kind kind);

    // "Reconnecting…" while the session reconnects, else the elapsed time as minutes and
    // seconds ("62:05": minutes do not wrap at the hour); a negative time reads 00:00.
    [[nodiscard]] static QString statusText(qint64 elapsedMs, bool isReconnecting);

    friend bool operator==(const MenuBarMenuModel &, const MenuBarMenuModel &) = default;

private:
    QList<Item> m_items;
};
