/*
 * Checks how the flags of a live session become one phase, and how that phase and the elapsed time
 * become the label read out for them. The rules are tried on plain flag values first and then
 * through the session state, which has to give the same answers.
 */
#include "shell/LiveSessionPhase.h"

#include "live/WorkbenchSessionState.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveSessionPhase, TheFirstRuleThatHoldsWins)
{
    // Flags left out of a row are false. C++20 wants named initialisers in the order of the
    // struct's declaration, so a new row has to list its flags in the same sequence as these.
    const struct
    {
        LiveSessionFlags flags;
        LiveSessionPhase phase;
    } cases[] = {
        {{}, LiveSessionPhase::idle},
        {{.isRecording = true}, LiveSessionPhase::capturing},
        {{.isRecording = true, .isTranslationPaused = true}, LiveSessionPhase::paused},
        {{.isRecording = true, .isReconnecting = true}, LiveSessionPhase::reconnecting},
        // A pause outranks a reconnect.
        {{.isRecording = true, .isTranslationPaused = true, .isReconnecting = true}, LiveSessionPhase::paused},
        // Finishing outranks everything, also once recording has already turned false.
        {{.isFinishingRecording = true}, LiveSessionPhase::finishing},
        {{.isRecording = true, .isTranslationPaused = true, .isFinishingRecording = true, .isReconnecting = true},
         LiveSessionPhase::finishing},
        // Stale flags without a recording are no session.
        {{.isTranslationPaused = true, .isReconnecting = true}, LiveSessionPhase::idle},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(liveSessionPhase(c.flags), c.phase)
            << c.flags.isRecording << c.flags.isTranslationPaused << c.flags.isFinishingRecording
            << c.flags.isReconnecting;
    }
}

TEST(LiveSessionPhase, ReadsTheSessionAreasFlags)
{
    WorkbenchSessionState session;
    EXPECT_EQ(liveSessionPhase(session), LiveSessionPhase::idle);
    // The flags pile up and none is cleared, so each step shows the newly set flag outranking
    // those already there: reconnecting, then paused, then finishing.
    session.isRecording.set(true);
    session.isReconnecting.set(true);
    EXPECT_EQ(liveSessionPhase(session), LiveSessionPhase::reconnecting);
    session.isTranslationPaused.set(true);
    EXPECT_EQ(liveSessionPhase(session), LiveSessionPhase::paused);
    session.isFinishingRecording.set(true);
    EXPECT_EQ(liveSessionPhase(session), LiveSessionPhase::finishing);
}

TEST(LiveSessionPhase, ElapsedTimeAccessibilityLabel)
{
    // A negative time counts as zero and parts of a second are dropped: 61999 ms is 61 whole
    // seconds, so 01:01. Of the phases listed, paused replaces the opening words and reconnecting
    // adds to the end; the others read as plain elapsed time.
    const struct
    {
        qint64 elapsedMs;
        LiveSessionPhase phase;
        const char *label;
    } cases[] = {
        {-5000, LiveSessionPhase::capturing, "Elapsed time 00:00"},
        {61000, LiveSessionPhase::paused, "Paused at 01:01"},
        {61999, LiveSessionPhase::capturing, "Elapsed time 01:01"},
        {3600000, LiveSessionPhase::capturing, "Elapsed time 60:00"}, // minutes are not wrapped
        {65000, LiveSessionPhase::reconnecting, "Elapsed time 01:05, Reconnecting\u2026"},
        {6000000, LiveSessionPhase::finishing, "Elapsed time 100:00"},
        {0, LiveSessionPhase::idle, "Elapsed time 00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(elapsedTimeAccessibilityLabel(c.elapsedMs, c.phase), QString::fromUtf8(c.label)) << c.elapsedMs;
}

} // namespace
