#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

// One entry of a menu as plain data: a command with its title, key, enabled state and what
// choosing it does, or a separator line. The menu bar of the main window and the tray's
// menu are drawn from lists of these, so the rules live here and the views only draw.
struct MenuCommand
{
    using Action = std::function<void()>;

    QString title; // empty for a separator
    QKeySequence shortcut;
    bool isEnabled = false;
    // Runs when the entry is chosen while enabled; it reads the state it acts on afresh.
    Action perform;
    // Runs instead of `perform` when the entry's key was pressed, if set.
    Action performByKey;
    // A stable name for tests and the accessibility tree ("start-stop-recording").
    QString id;

    [[nodiscard]] bool isSeparator() const { return title.isEmpty(); }
    [[nodiscard]] static MenuCommand separator() { return {}; }
};

// A menu of the menu bar: its title and entries in order, and the letter of the title that
// opens it with Alt (one per menu bar, so that each Alt+letter has one menu).
struct MenuCommandMenu
{
    QString title;
    QList<MenuCommand> items;
    QChar mnemonic;

    // The title as the menu bar shows it: the first occurrence of the mnemonic, in either
    // case, marked with "&"; any "&" of the title itself shows as it is.
    [[nodiscard]] QString barTitle() const
    {
        QString marked = title;
        marked.replace(u'&', QStringLiteral("&&"));
        if (mnemonic.isNull())
            return marked;
        for (qsizetype i = 0; i < marked.size(); ++i) {
            if (marked.at(i) == u'&') {
                ++i; // an escaped "&" is no letter of the title
                continue;
            }
            if (marked.at(i).toCaseFolded() == mnemonic.toCaseFolded()) {
                marked.insert(i, u'&');
                break;
            }
        }
        return marked;
    }
};
