/*
 * An exception that is a plain value: a kind and the text derived from it.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The failure type of audio capture: which of the known cases went wrong, with the
// text the user sees.
class AudioError final : public std::exception
{
public:
    enum class Kind {
        converterUnavailable,
        bufferUnavailable,
        permissionDenied,
        noInput,
    };

    explicit AudioError(Kind kind);

    [[nodiscard]] static AudioError converterUnavailable() { return AudioError(Kind::converterUnavailable); }
    [[nodiscard]] static AudioError bufferUnavailable() { return AudioError(Kind::bufferUnavailable); }
    [[nodiscard]] static AudioError permissionDenied() { return AudioError(Kind::permissionDenied); }
    [[nodiscard]] static AudioError noInput() { return AudioError(Kind::noInput); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString errorDescription() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    // The kind alone decides, since the text is derived from it.
    friend bool operator==(const AudioError &a, const AudioError &b) { return a.m_kind == b.m_kind; }

private:
    // Must stay declared before m_what, whose initialiser reads it through errorDescription().
    Kind m_kind;
    // Kept as a member because what() returns a pointer into it, which has to outlive the call.
    QByteArray m_what;
};
