#pragma once

#include <QList>
#include <QString>

// One release the stand-in's update feed lists.
struct StandInRelease
{
    QString version;
    QString displayVersion;
    QString notesHtml;
    QString pageUrl;
};

// The update feed's releases. Until a test says otherwise it lists the version the app is
// built as, so that a demo run finds itself up to date.
struct UpdateFeedState
{
    QList<StandInRelease> releases = builtRelease();

    // The one release of the version the stand-in was built with.
    [[nodiscard]] static QList<StandInRelease> builtRelease();
};

