#pragma once

#include "workspace/FileSharing.h"

// Shares through the desktop portal's OpenURI.OpenFile, which asks the user which
// application takes the file and works from a sandbox as from a plain session; without a
// portal, or when it refuses, the desktop's default application for the file opens it.
class DesktopFileSharing final : public FileSharing
{
public:
    void share(const QString &path) override;
};
