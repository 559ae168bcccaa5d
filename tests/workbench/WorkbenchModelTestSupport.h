#pragma once

#include "audio/AudioSnapshotBuilder.h"
#include "audio/CaptureTestSupport.h"
#include "recordings/RecordingStoreTestSupport.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackController.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "workspace/FakeWorkbenchPlatform.h"
#include "workbench/WorkbenchModel.h"
#include "support/EventLoopWaits.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

#include <memory>

namespace WorkbenchTest {

using ::s;

// Two microphones: "desk" ("Desk", the default) and "lapel" ("Lapel").
inline AudioDeviceSnapshot deskAndLapel()
{
    return AudioSnapshotBuilder()
        .microphone(1, s("desk"), s("Desk"))
        .microphone(2, s("lapel"), s("Lapel"))
        .defaults(s("desk"));
}

// The model on fakes, in a home of its own: the user defaults, the note database and the
// recordings folder all live in a temporary folder.
class ModelTest : public RecordingStoreTest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (HasFatalFailure())
            return;
        defaults = std::make_unique<UserDefaults>(home() + QStringLiteral("/Voxtide/Voxtide.json"));
        noteStore = std::make_unique<LocalNoteStore>(home() + QStringLiteral("/notes"));
        playback = std::make_unique<PlaybackController>([this](const QUrl &) {
            player = std::make_shared<FakeAudioPlayer>(60);
            return player;
        });
    }

    void TearDown() override
    {
        model.reset();
        // Lets work the model queued run out before the stores go.
        processPendingEvents();
        playback.reset();
        noteStore.reset();
        defaults.reset();
        StoreTest::TearDown();
    }

    WorkbenchModel &makeModel(std::optional<QString> userID = std::nullopt,
                              std::optional<QString> accessToken = std::nullopt)
    {
        model = std::make_unique<WorkbenchModel>(QUrl(QStringLiteral("http://127.0.0.1:9/api")), std::move(userID),
                                                 std::move(accessToken), HTTPSession(), *noteStore, anonymousOwnerID,
                                                 playback.get(), *defaults, platform);
        return *model;
    }

    // Lets the queued reactions of the model run.
    static void settle() { processPendingEvents(); }

    // A new model asks for the glossary catalogue once, on a later turn of the event loop.
    // This lets that request go and be answered, so a test that watches the requests sent
    // sees only the ones it caused.
    static void awaitStartUp(const WorkbenchModel &m)
    {
        processPendingEvents();
        EXPECT_TRUE(waitUntil([&] { return !m.insights().isLoadingGlossaryMetadata(); }));
    }

    const QString anonymousOwnerID = QStringLiteral("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001");
    FakeWorkbenchPlatform platform;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalNoteStore> noteStore;
    std::unique_ptr<PlaybackController> playback;
    std::shared_ptr<FakeAudioPlayer> player;
    std::unique_ptr<WorkbenchModel> model;
};

} // namespace WorkbenchTest
