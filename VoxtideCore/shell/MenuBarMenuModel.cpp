#include "shell/MenuBarMenuModel.h"

#include "captions/CaptionStyle.h"

#include <algorithm>

MenuBarMenuModel::MenuBarMenuModel()
    : MenuBarMenuModel(false, false, false, std::nullopt, false, false)
{
}

MenuBarMenuModel::MenuBarMenuModel(bool isRecording, bool isPaused, bool isFinishing, std::optional<QString> statusText,
                                   bool isPanelOpen, bool isRestricted)
{
    using Kind = Item::Kind;
    // A session being stopped can no longer be stopped; a restricted account may stop what
    // runs but not start anything new.
    QString recordingTitle = QStringLiteral("Start Recording");
    if (isRecording && !isFinishing) {
        recordingTitle = QStringLiteral("Stop Recording");
        if (statusText)
            recordingTitle += QStringLiteral(" · ") + *statusText;
    }
    m_items = {
        {Kind::recording, recordingTitle, !isFinishing && (isRecording || !isRestricted)},
        {Kind::pause, isPaused && !isFinishing ? QStringLiteral("Resume") : QStringLiteral("Pause"),
         isRecording && !isFinishing},
        {Kind::panel, isPanelOpen ? QStringLiteral("Hide Floating Captions") : QStringLiteral("Show Floating Captions"),
         true},
        {Kind::open, QStringLiteral("Open Voxtide"), true},
        {Kind::settings, QStringLiteral("Settings…"), true},
        {Kind::quit, QStringLiteral("Quit Voxtide"), true},
    };
}

const MenuBarMenuModel::Item &MenuBarMenuModel::item(Item::Kind kind) const
{
    return *std::find_if(m_items.begin(), m_items.end(), [kind](const Item &item) { return item.kind == kind; });
}

QKeySequence MenuBarMenuModel::shortcut(Item::Kind kind)
{
    switch (kind) {
    case Item::Kind::recording:
        return QKeySequence(Qt::CTRL | Qt::Key_R);
    case Item::Kind::pause:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    case Item::Kind::panel:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F);
    case Item::Kind::open:
        return {};
    case Item::Kind::settings:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case Item::Kind::quit:
        return QKeySequence(Qt::CTRL | Qt::Key_Q);
    }
    return {};
}

bool MenuBarMenuModel::isFollowedBySeparator(Item::Kind kind)
{
    return kind == Item::Kind::panel || kind == Item::Kind::settings;
}

QString MenuBarMenuModel::statusText(qint64 elapsedMs, bool isReconnecting)
{
    if (isReconnecting)
        return QStringLiteral("Reconnecting…");
    return captionTimestampText(elapsedMs);
}
