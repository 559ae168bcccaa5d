/*
 * Checks how a caught exception becomes the failure shown to the user. An error goes in as an
 * exception pointer together with the input's name; out comes either nothing, for errors of other
 * types, or a value with a code and a trimmed name. The title, reason, explanation and identity
 * are all read from that value. Equality and hashing are checked too, since the same failure
 * reported twice must count as one.
 */
#include "audio/AudioError.h"
#include "audio/MicrophoneEngineError.h"
#include "audio/MicrophoneStartFailure.h"
#include "audio/SystemAudioStreamError.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// fromError() takes an exception pointer, so the error is wrapped without being thrown. The text
// "refused" appears in none of the expected sentences: the engine's own wording must not reach the
// user.
std::exception_ptr engineError(int code)
{
    return std::make_exception_ptr(MicrophoneEngineError(code, QStringLiteral("refused")));
}

TEST(MicrophoneStartFailure, FormatChangeCarriesTheTrimmedNameAndItsOwnExplanation)
{
    const auto failure = MicrophoneStartFailure::fromError(
        engineError(MicrophoneEngineError::formatChangedWhileOpening), QStringLiteral("  AirPods Pro \n"));
    ASSERT_TRUE(failure);
    // The literal number pins the value behind the named constant, which also becomes part of the
    // id.
    EXPECT_EQ(failure->code, -10868);
    EXPECT_EQ(failure->inputName, QStringLiteral("AirPods Pro"));
    EXPECT_EQ(failure->id(), QStringLiteral("-10868|AirPods Pro"));
    EXPECT_EQ(failure->title(), QStringLiteral("The microphone could not start"));
    EXPECT_EQ(failure->errorDescription(),
              QStringLiteral("AirPods Pro did not start recording. Its audio format changed while it was opening, as "
                             "Bluetooth headphones such as AirPods do when their microphone turns on. Try again, or "
                             "choose another microphone, such as the built-in one."));
}

TEST(MicrophoneStartFailure, OtherCodesAndMissingNames)
{
    // No name and a name made of blanks must end the same way, as no name at all; otherwise the
    // sentence would start with an empty subject.
    for (const auto &name : {std::optional<QString>(), std::optional<QString>(QStringLiteral(" \t\n"))}) {
        const auto failure = MicrophoneStartFailure::fromError(engineError(5), name);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->inputName, std::nullopt);
        // The separator stays when the name is missing, so the id is "5|" and not "5".
        EXPECT_EQ(failure->id(), QStringLiteral("5|"));
        EXPECT_EQ(failure->reason(), QStringLiteral("The microphone did not start recording."));
        EXPECT_EQ(failure->explanation(), QStringLiteral("The audio system could not open it. Try again, or choose "
                                                         "another microphone, such as the built-in one."));
    }
}

TEST(MicrophoneStartFailure, OnlyMicrophoneEngineErrorsAreRecognised)
{
    // The second error carries the same number as the format change but another type, so the type
    // decides and not the code. The last entry is a null pointer, which has to be caught before
    // any rethrow, because rethrowing null is undefined.
    for (const std::exception_ptr &other :
         {std::make_exception_ptr(AudioError::noInput()),
          std::make_exception_ptr(SystemAudioStreamError(-10868, QStringLiteral("x"))),
          std::make_exception_ptr(std::runtime_error("x")), std::exception_ptr()}) {
        EXPECT_EQ(MicrophoneStartFailure::fromError(other, QStringLiteral("Mic")), std::nullopt);
    }
}

TEST(MicrophoneStartFailure, SameCodeAndNameAreOneItem)
{
    const auto a = MicrophoneStartFailure::make(-10868, QStringLiteral("Mic "));
    const auto b = MicrophoneStartFailure::make(-10868, QStringLiteral("Mic"));
    const auto c = MicrophoneStartFailure::make(-10868, std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The blank after "Mic " is trimmed, so a and b are equal and must hash alike. Three values go
    // in and two remain.
    EXPECT_EQ(QSet<MicrophoneStartFailure>({a, b, c}).size(), 2);
}

} // namespace
