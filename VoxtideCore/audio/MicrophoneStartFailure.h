#pragma once

#include <QHashFunctions>
#include <QString>

#include <exception>
#include <optional>

// A microphone whose record stream would not start, as the failure card explains it.
// The same failure of the same device is one item.
struct MicrophoneStartFailure
{
    int code = 0;
    std::optional<QString> inputName; // trimmed; absent when unknown or empty

    // Recognises a microphone engine error; any other error gives no failure.
    [[nodiscard]] static std::optional<MicrophoneStartFailure> fromError(std::exception_ptr error,
                                                                         const std::optional<QString> &inputName);
    [[nodiscard]] static MicrophoneStartFailure make(int code, const std::optional<QString> &inputName);

    [[nodiscard]] QString id() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString reason() const;
    [[nodiscard]] QString explanation() const;
    [[nodiscard]] QString errorDescription() const;

    friend bool operator==(const MicrophoneStartFailure &, const MicrophoneStartFailure &) = default;
};

[[nodiscard]] inline size_t qHash(const MicrophoneStartFailure &failure, size_t seed = 0) noexcept
{
    return qHashMulti(seed, failure.code, failure.inputName.value_or(QString()), failure.inputName.has_value());
}
