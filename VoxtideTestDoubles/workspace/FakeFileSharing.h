#pragma once

#include "workspace/FileSharing.h"

#include <QStringList>

// Records what was shared instead of handing it to the desktop.
class FakeFileSharing final : public FileSharing
{
public:
    void share(const QString &path) override { shared.append(path); }

    QStringList shared;
};
