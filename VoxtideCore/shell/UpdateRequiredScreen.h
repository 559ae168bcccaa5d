#pragma once

#include "model/ClientUpdateRequired.h"

#include <QList>
#include <QString>
#include <QUrl>

// What the update-required screen shows for the service's demand: its bilingual title, the
// service's message and the ways to update, the update link first. Plain value.
struct UpdateRequiredScreen
{
    struct Action
    {
        enum class Kind {
            open,            // opens `url` in the browser
            checkForUpdates, // the updater's check
        };
        Kind kind = Kind::open;
        QUrl url; // open only

        // The button's title, which is also its identity among the buttons.
        [[nodiscard]] QString title() const;

        friend bool operator==(const Action &, const Action &) = default;
    };

    QString title;
    QString message;
    QList<Action> actions;

    // `offersUpdaterCheck` is true in the directly distributed edition, which updates itself.
    [[nodiscard]] static UpdateRequiredScreen make(const ClientUpdateRequired &required, bool offersUpdaterCheck);

    friend bool operator==(const UpdateRequiredScreen &, const UpdateRequiredScreen &) = default;
};
