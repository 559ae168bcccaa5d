#pragma once

#include <QString>

// Hands a file the user made (an export, a recording's audio) to the desktop to share: the
// desktop's choice of application for it. DesktopFileSharing is the real one,
// FakeFileSharing the tests'.
//
// Main thread only.
class FileSharing
{
public:
    virtual ~FileSharing() = default;

    // Returns at once; the desktop answers in its own time and a failure leaves nothing to do.
    virtual void share(const QString &path) = 0;
};
