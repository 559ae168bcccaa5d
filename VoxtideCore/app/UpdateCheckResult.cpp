/*
 * Builds the outcomes of an update check and words them for the user. Each factory sets its own
 * kind and fills only the fields that go with it; title() and message() then choose their text
 * from that kind.
 */
#include "app/UpdateCheckResult.h"

UpdateCheckResult UpdateCheckResult::upToDate(QString currentVersion)
{
    return {Kind::upToDate, std::move(currentVersion), std::nullopt, {}};
}

UpdateCheckResult UpdateCheckResult::available(QString currentVersion, UpdateFeedItem offer)
{
    return {Kind::available, std::move(currentVersion), std::move(offer), {}};
}

UpdateCheckResult UpdateCheckResult::failed(QString currentVersion, QString problem)
{
    return {Kind::failed, std::move(currentVersion), std::nullopt, std::move(problem)};
}

QString UpdateCheckResult::title() const
{
    // With no default label, a compiler can warn when a new Kind is not handled here.
    switch (kind) {
    case Kind::upToDate:
        return QStringLiteral("You’re up to date!");
    case Kind::available:
        return QStringLiteral("A new version of Voxtide is available!");
    case Kind::failed:
        break;
    }
    return QStringLiteral("Update Error!");
}

QString UpdateCheckResult::message() const
{
    switch (kind) {
    case Kind::upToDate:
        return QStringLiteral("Voxtide %1 is currently the newest version available.").arg(currentVersion);
    // Both versions go in through one arg() call, so a "%2" inside the feed's display version is
    // not taken for a place marker.
    case Kind::available:
        // Installing is the system's package manager's work on this platform.
        return QStringLiteral("Voxtide %1 is now available—you have %2. Install it with your system’s package "
                              "manager, or get it from its download page.")
            .arg(offer ? offer->displayVersion : QString(), currentVersion);
    case Kind::failed:
        break;
    }
    return QStringLiteral("An error occurred while checking for updates. %1").arg(problem);
}
