/*
 * Turns a failed microphone start into the texts a user reads. An exception enters through
 * fromError(), make() tidies the device name, and the text methods build their wording from the
 * code and name alone, so equal failures read the same.
 */
#include "audio/MicrophoneStartFailure.h"

#include "audio/MicrophoneEngineError.h"

std::optional<MicrophoneStartFailure> MicrophoneStartFailure::fromError(std::exception_ptr error,
                                                                        const std::optional<QString> &inputName)
{
    // A null pointer is turned away first, since rethrowing it is undefined; rethrowing is how the
    // type of the held exception is found.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const MicrophoneEngineError &engineError) {
        return make(engineError.code(), inputName);
    } catch (...) {
        return std::nullopt;
    }
}

MicrophoneStartFailure MicrophoneStartFailure::make(int code, const std::optional<QString> &inputName)
{
    MicrophoneStartFailure failure;
    failure.code = code;
    if (inputName) {
        const QString trimmed = inputName->trimmed();
        // A name of only spaces counts as unknown, so reason() falls back to its general wording.
        if (!trimmed.isEmpty())
            failure.inputName = trimmed;
    }
    return failure;
}

QString MicrophoneStartFailure::id() const
{
    // Code -10868 with the name "USB Mic" gives "-10868|USB Mic"; without a name, nothing follows
    // the bar.
    return QString::number(code) + QLatin1Char('|') + inputName.value_or(QString());
}

QString MicrophoneStartFailure::title() const
{
    return QStringLiteral("The microphone could not start");
}

QString MicrophoneStartFailure::reason() const
{
    return inputName.value_or(QStringLiteral("The microphone")) + QStringLiteral(" did not start recording.");
}

QString MicrophoneStartFailure::explanation() const
{
    if (code == MicrophoneEngineError::formatChangedWhileOpening) {
        return QStringLiteral("Its audio format changed while it was opening, as Bluetooth headphones such as "
                              "AirPods do when their microphone turns on. Try again, or choose another microphone, "
                              "such as the built-in one.");
    }
    return QStringLiteral(
        "The audio system could not open it. Try again, or choose another microphone, such as the built-in one.");
}

QString MicrophoneStartFailure::errorDescription() const
{
    return reason() + QLatin1Char(' ') + explanation();
}
