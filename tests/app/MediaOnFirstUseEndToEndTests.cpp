// The app maps FFmpeg and Qt Multimedia only when a feature needs them: the real `voxtide`
// binary's memory map after its main window's first paint holds neither, and once a live
// session starts it holds the capture module with FFmpeg's encoder and resampler and the
// sound-server module with libpulse (which the app opens after its first paint, to name the
// microphone), but still nothing of playback.
//
// Run through run-with-secret-service.sh (ctest does); run directly, it skips rather than
// touch the user's own keyring.

#include "app/AppEndToEndTest.h"
#include "support/ProcessMaps.h"

#include <gtest/gtest.h>

using namespace AppEndToEnd;

namespace {

class MediaOnFirstUseEndToEnd : public AppEndToEnd::Test
{
protected:
    // The file names of the shared objects mapped into the app; none when its maps cannot
    // be read.
    [[nodiscard]] QStringList mappedLibraries() const
    {
        QStringList names;
        for (const QString &path : mappedFiles(app.processId()).value_or(QStringList())) {
            const QString name = path.section(u'/', -1);
            if (isSharedObject(path) && !names.contains(name))
                names.append(name);
        }
        return names;
    }

    // The mapped libraries whose names start with one of `prefixes`.
    [[nodiscard]] QStringList mappedOf(const QStringList &prefixes) const
    {
        QStringList found;
        for (const QString &name : mappedLibraries()) {
            for (const QString &prefix : prefixes) {
                if (name.startsWith(prefix))
                    found.append(name);
            }
        }
        return found;
    }
};

const QStringList mediaOnFirstUseFFmpeg{s("libavcodec"), s("libavformat"), s("libavutil"), s("libavfilter"),
                                        s("libswresample"), s("libswscale")};
const QStringList mediaOnFirstUsePlayback{s("libQt6Multimedia"), s("libavfilter"), s("libvoxtide_playback_media")};

TEST_F(MediaOnFirstUseEndToEnd, TheFirstWindowMapsNoMediaLibrariesAndALiveSessionOnlyTheCaptureOnes)
{
    if (!canPlayLectures())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    ASSERT_TRUE(storeSignedInSession());
    listenToTheComputer();

    launch();
    ASSERT_TRUE(spinUntil([&] { return printed("first-paint "); })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return printed("bootstrapped"); })) << diagnostics();
    ASSERT_FALSE(mappedOf({s("libQt6Widgets.so")}).isEmpty()) << "the map was read";
    EXPECT_EQ(mappedOf(mediaOnFirstUseFFmpeg + mediaOnFirstUsePlayback + QStringList{s("libvoxtide_capture_codecs")}),
              QStringList())
        << "mapped before anything records or plays";

    const std::vector<std::pair<QString, Geometry>> windows = waitForWindows(1);
    ASSERT_EQ(windows.size(), 1u) << diagnostics();
    (void)xdotool({s("windowfocus"), s("--sync"), windows.front().first});
    ASSERT_TRUE(spinUntil([&] { return printed("menu: start-stop-recording enabled Start Recording"); }))
        << diagnostics();

    // Recording ▸ Start Recording (Ctrl+R) starts a live session.
    const qsizetype mark = now();
    press("ctrl+r");
    ASSERT_TRUE(stopButtonShows(mark)) << diagnostics();
    const QStringList capturing = mappedOf(QStringList{s("libvoxtide_capture_codecs"), s("libavcodec"),
                                                       s("libavformat"), s("libswresample")});
    EXPECT_EQ(capturing.size(), 4) << capturing.join(u' ').toStdString();
    const QStringList soundServer = mappedOf({s("libvoxtide_pulse_audio"), s("libpulse.so")});
    EXPECT_EQ(soundServer.size(), 2) << soundServer.join(u' ').toStdString();
    EXPECT_EQ(mappedOf(mediaOnFirstUsePlayback), QStringList()) << "a live session plays nothing";

    EXPECT_TRUE(terminate()) << diagnostics();
}

// The sound server is opened on first use, but the app uses it itself once its first frame
// is on screen: the toolbar names the student's microphone without anyone pointing at it.
TEST_F(MediaOnFirstUseEndToEnd, TheToolbarNamesTheMicrophoneOnceTheWindowIsUp)
{
    if (!canPlayLectures())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    ASSERT_GE(pulse.loadModule(s("module-null-source"),
                               {s("source_name=lectern"), s("description=Lectern")}),
              0);
    (void)pulse.pactl({s("set-default-source"), s("lectern")});
    ASSERT_TRUE(storeSignedInSession());

    launch();
    ASSERT_TRUE(spinUntil([&] { return printed("first-paint "); })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Control> picker = control(s("audio-source-picker"), 0);
        return picker && picker->name.contains(s("Lectern"));
    })) << diagnostics();
    EXPECT_EQ(mappedOf({s("libvoxtide_pulse_audio")}).size(), 1);

    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
