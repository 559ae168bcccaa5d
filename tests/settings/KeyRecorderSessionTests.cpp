// The recorder the shortcut fields share, with a key monitor of the test's own: where
// each outcome goes, the beep of a refused key, moving between fields, and the monitor
// let go of outside the press it handles.

#include "settings/KeyRecorderSession.h"
#include "ShortcutTestKeys.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using namespace ShortcutTestKeys;

// The hooks capture this object's address, so it has to outlive the recorder; each test declares
// it first, which makes it the last to be destroyed.
struct Monitors
{
    // This copy outlives the recording it was handed over for, so a test can still call it after
    // that recording has ended.
    KeyRecorderSession::KeyHandler handler;
    // Ownership leaves with the returned unique_ptr; this pointer only watches, and turns null
    // once the object is destroyed.
    QPointer<QObject> installed;
    int beeps = 0;

    KeyRecorderSession::Hooks hooks()
    {
        return {[this](KeyRecorderSession::KeyHandler h) {
                    handler = std::move(h);
                    auto monitor = std::make_unique<QObject>();
                    installed = monitor.get();
                    return monitor;
                },
                [this] { ++beeps; }};
    }
};

void settle()
{
    // No event loop runs in these tests, so an object passed to deleteLater() stays alive until
    // its event is sent by hand; the null receiver covers every object with such an event waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(KeyRecorderSessionTest, OutcomesGoToTheRecordingFieldAndARefusedKeyKeepsItWaiting)
{
    Monitors monitors;
    KeyRecorderSession recorder(monitors.hooks());
    QList<KeyRecorderInput> delivered;
    const auto deliverTo = [&delivered](const KeyRecorderInput &input) { delivered.append(input); };

    recorder.startRecording("Pause or resume", deliverTo);
    EXPECT_EQ(recorder.activeField(), "Pause or resume");
    EXPECT_TRUE(KeyRecorderSession::isAnyFieldRecording());
    monitors.handler(0, {}); // a bare letter
    EXPECT_EQ(monitors.beeps, 1);
    EXPECT_EQ(recorder.activeField(), "Pause or resume");
    EXPECT_TRUE(delivered.isEmpty());

    monitors.handler(f5, ctrl);
    EXPECT_EQ(delivered, (QList{KeyRecorderInput{KeyRecorderInput::Kind::record, KeyCombination{f5, ctrl}}}));
    EXPECT_EQ(recorder.activeField(), std::nullopt);
    EXPECT_FALSE(KeyRecorderSession::isAnyFieldRecording());
    EXPECT_TRUE(monitors.installed) << "the monitor handling the press is not deleted under it";
    settle();
    EXPECT_FALSE(monitors.installed);

    recorder.startRecording("Pause or resume", deliverTo);
    monitors.handler(53, {});
    EXPECT_EQ(delivered.last().kind, KeyRecorderInput::Kind::cancel);
}

TEST(KeyRecorderSessionTest, AnotherFieldTakesTheRecordingAndTheFirstGetsNothing)
{
    Monitors monitors;
    KeyRecorderSession recorder(monitors.hooks());
    int first = 0, second = 0;
    recorder.startRecording("Start or stop recording", [&first](const KeyRecorderInput &) { ++first; });
    recorder.startRecording("Pause or resume", [&second](const KeyRecorderInput &) { ++second; });
    EXPECT_EQ(recorder.activeField(), "Pause or resume");
    // Code 51 without modifiers is delivered, unlike the bare code 0 in the test above, so one
    // press must raise the second count alone.
    monitors.handler(51, {});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    recorder.startRecording("Pause or resume", [&second](const KeyRecorderInput &) { ++second; });
    recorder.stopRecording();
    // The kept handler stands for a press that arrives after the stop; the count stays at the 1
    // left by the earlier press.
    monitors.handler(51, {});
    EXPECT_EQ(second, 1) << "a stopped recording delivers nothing";
}

} // namespace
