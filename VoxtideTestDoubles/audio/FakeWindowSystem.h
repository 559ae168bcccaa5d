#pragma once

#include "audio/WindowSystem.h"

// Displays and windows that the test sets.
class FakeWindowSystem final : public WindowSystem
{
public:
    QList<quint32> displayIDs{1};
    QList<WindowInfo> windowList;

    [[nodiscard]] QList<quint32> displays() override { return displayIDs; }
    [[nodiscard]] QList<WindowInfo> windows() override { return windowList; }
};
