/*
 * Drives the launch-at-login switch from what the service reports: after a request or a refresh,
 * isOn holds the answer of isEnabled(), never the wish itself.
 */
#include "app/LoginItemToggleModel.h"

#include "app/LoginItemService.h"

bool LoginItemToggleModel::apply(bool requested, LoginItemService &service)
{
    try {
        if (requested)
            service.registerItem();
        else
            service.unregisterItem();
    } catch (const LoginItemError &error) {
        // The state is read again after a failure too, so the switch falls back to what is really
        // in force.
        isOn = service.isEnabled();
        message = error.message();
        return isOn;
    }
    isOn = service.isEnabled();
    if (isOn == requested)
        message.reset();
    else if (requested)
        message = QStringLiteral("Your desktop has not allowed Voxtide to open at login yet. Allow it in Login Items.");
    else
        message = QStringLiteral("Your desktop still opens Voxtide at login. Turn it off in Login Items.");
    return isOn;
}

void LoginItemToggleModel::refresh(const LoginItemService &service)
{
    const bool enabled = service.isEnabled();
    // With an unchanged state the message stays, so a refresh after a failed request keeps its
    // explanation.
    if (enabled != isOn)
        message.reset();
    isOn = enabled;
}
