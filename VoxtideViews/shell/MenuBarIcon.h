#pragma once

#include <QIcon>
#include <QString>

// The tray icon's two images, 18 × 18 points, each made once per process: the captions
// symbol in the label colour, and while recording the same with a 7-point red dot flush
// with its top-right corner. Main thread only.
class MenuBarIcon final
{
public:
    MenuBarIcon() = delete;

    [[nodiscard]] static QIcon image(bool isRecording);
    // What a screen reader says for the image.
    [[nodiscard]] static QString accessibilityDescription(bool isRecording);

    static constexpr int side = 18;
    static constexpr int dotSide = 7;
};
