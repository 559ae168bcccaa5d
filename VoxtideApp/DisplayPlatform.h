#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Which of Qt's platforms the app draws its windows with, decided once at the entry.
//
// Under Wayland the app runs through XWayland (Qt's xcb platform) unless the user chose a
// platform: a native Wayland client cannot keep a window above other applications, and
// keeping the floating captions above the slides is what they are for. The user's own
// QT_QPA_PLATFORM always wins.
namespace DisplayPlatform {

// What the entry reads of its environment, once.
struct Environment
{
    QByteArray chosenPlatform; // QT_QPA_PLATFORM
    bool hasX11Display = false;     // DISPLAY is set, XWayland's included
    bool hasWaylandDisplay = false; // WAYLAND_DISPLAY is set

    // The process's own environment.
    [[nodiscard]] static Environment ofProcess();
};

struct Choice
{
    // The platform to run with; none keeps the user's choice.
    std::optional<QByteArray> platform;
    // Why no window can open; empty when one can.
    QString problem;
};

[[nodiscard]] Choice choose(const Environment &environment);

} // namespace DisplayPlatform
