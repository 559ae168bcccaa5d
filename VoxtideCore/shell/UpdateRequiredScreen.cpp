/*
 * Turns the service's demand into plain screen content; each button's title follows from its kind
 * alone.
 */
#include "shell/UpdateRequiredScreen.h"

QString UpdateRequiredScreen::Action::title() const
{
    return kind == Kind::open ? QStringLiteral("Update / 更新") : QStringLiteral("Check for Updates");
}

UpdateRequiredScreen UpdateRequiredScreen::make(const ClientUpdateRequired &required, bool offersUpdaterCheck)
{
    UpdateRequiredScreen screen;
    screen.title = QStringLiteral("Update required / 需要更新");
    screen.message = required.message;
    screen.actions.append(Action{Action::Kind::open, required.updateUrl});
    // Appended second, with an empty url: true gives two actions, false just the link.
    if (offersUpdaterCheck)
        screen.actions.append(Action{Action::Kind::checkForUpdates, {}});
    return screen;
}
