#pragma once

#include <QString>

#include <optional>

// An input device the user can record from. `id` is the sound server's persistent
// source name, which is what preferences and pickers store.
struct MicrophoneDevice
{
    QString id;
    QString name;
    std::optional<QString> transport;

    friend bool operator==(const MicrophoneDevice &, const MicrophoneDevice &) = default;
};

// The device's name, followed by its connection kind in parentheses when known.
[[nodiscard]] QString microphoneLabel(const MicrophoneDevice &device);
