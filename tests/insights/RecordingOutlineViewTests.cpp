// The saved outline of a recording: the point playback of that recording is in
// is marked, playback of another recording marks nothing, and ticks within one
// point leave the rows alone.

#include "insights/LiveOutlineRowModel.h"
#include "insights/RecordingOutlineView.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackController.h"
#include "support/TestStrings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

LiveOutlinePoint savedPoint(const char *id, qint64 startMs)
{
    LiveOutlinePoint point;
    point.id = s(id);
    point.text = s("Point ") + s(id);
    point.startMs = startMs;
    return point;
}

TEST(RecordingOutlineView, MarksThePointPlaybackOfItsRecordingIsIn)
{
    std::shared_ptr<FakeAudioPlayer> player;
    PlaybackController playback([&](const QUrl &) {
        player = std::make_shared<FakeAudioPlayer>(600);
        return player;
    });
    RecordingOutlineView view(playback);
    const LiveOutline outline(s("r1"), LanguageCode::english, std::nullopt, LiveOutlineSessionKind::lecture,
        LiveOutlineTagMeaning::importance,
        {savedPoint("p1", 10'000), savedPoint("p2", 40'000), savedPoint("p3", 90'000)}, {},
        QDateTime::currentDateTimeUtc());
    view.setOutline(outline, s("r1"));
    EXPECT_EQ(view.currentPointID(), std::nullopt) << "nothing plays";
    // A saved outline offers its Markdown; the live one does not.
    const auto *copy = view.findChild<QWidget *>(s("liveOutlineCopy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isHidden());

    const auto playAt = [&](const char *recordingID, qint64 ms) {
        if (playback.recordingID() != s(recordingID))
            playback.load(s(recordingID), QUrl::fromLocalFile(s("/recordings/%1.m4a").arg(s(recordingID))));
        playback.seek(ms);
    };
    const struct
    {
        const char *recording;
        qint64 ms;
        std::optional<QString> marked;
    } steps[] = {
        {"r1", 5'000, std::nullopt},
        {"r1", 10'000, s("p1")},
        {"r1", 41'000, s("p2")},
        {"r2", 41'000, std::nullopt},
        {"r1", 95'000, s("p3")},
    };
    for (const auto &step : steps) {
        playAt(step.recording, step.ms);
        EXPECT_EQ(view.currentPointID(), step.marked) << step.recording << " at " << step.ms;
        EXPECT_EQ(view.outlineView().model().currentPointID(), step.marked);
    }

    // Ticks within the point: the rows hear nothing.
    QSignalSpy rowChanges(&view.outlineView().model(), &QAbstractItemModel::dataChanged);
    for (qint64 ms = 95'100; ms < 96'000; ms += 100)
        playback.seek(ms);
    EXPECT_EQ(rowChanges.count(), 0);
}

} // namespace
