// The errors of the media modules reach their callers' catch blocks as the types the callers
// know, with their kinds and texts, although each module carries its own copy of the code
// that throws them.
#include "audio/AudioError.h"
#include "audio/CaptureCodecs.h"
#include "audio/RecordingWriter.h"
#include "recordings/AudioPlayerError.h"
#include "recordings/PlaybackMedia.h"
#include "support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each try block has to be left by an exception. The typed handler proves that the type was
// recognised across the module boundary, and the catch-all turns an unrecognised one into a
// readable failure instead of an escaped exception.
TEST(MediaModuleErrors, CaptureErrorsArriveWithTheirKindsAndTexts)
{
    CaptureCodecs *codecs = CaptureCodecs::load();
    // Stops the test here, since the pointer is dereferenced below.
    ASSERT_NE(codecs, nullptr);

    // A format the normaliser lets through to the resampler, which refuses it.
    try {
        (void)codecs->makeResampler(PCMBufferFormat{PCMSampleFormat::float32, 48000, 0});
        ADD_FAILURE() << "made a resampler for no channels";
    } catch (const AudioError &error) {
        EXPECT_EQ(error.kind(), AudioError::Kind::converterUnavailable);
        EXPECT_EQ(error.errorDescription(), s("Audio converter unavailable"));
        // The plain C string has to carry the same text as the QString description, for callers
        // that know just std::exception.
        EXPECT_STREQ(error.what(), "Audio converter unavailable");
    } catch (...) {
        ADD_FAILURE() << "arrived as another type";
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString taken = QDir(folder.path()).filePath(s("taken.m4a"));
    // Opening for writing creates an empty file, so the path is occupied before the encoder asks
    // for it.
    QFile existing(taken);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    try {
        (void)codecs->makeRecordingEncoder(taken, {RecordingWriter::sampleRate, RecordingWriter::bitRate,
                                                   RecordingWriter::fragmentIntervalSeconds});
        ADD_FAILURE() << "replaced a file already there";
    } catch (const RecordingWriteError &error) {
        // Just the beginning is compared, so the reason may go on after the path. The description
        // is then checked against that whole reason.
        EXPECT_TRUE(error.reason().startsWith(s("Cannot create ") + taken)) << error.what();
        EXPECT_EQ(error.errorDescription(), s("Recording write failed: ") + error.reason());
    } catch (...) {
        ADD_FAILURE() << "arrived as another type";
    }
}

TEST(MediaModuleErrors, PlaybackErrorsArriveWithTheirKindsAndTexts)
{
    PlaybackMedia *media = PlaybackMedia::load();
    ASSERT_NE(media, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder was created a moment ago and is empty, so the file cannot exist. The reason is
    // compared in full here, and the description repeats it in brackets.
    try {
        (void)media->openPlayer(QUrl::fromLocalFile(QDir(folder.path()).filePath(s("missing.m4a"))));
        ADD_FAILURE() << "opened a missing file";
    } catch (const AudioPlayerError &error) {
        EXPECT_EQ(error.kind(), AudioPlayerError::Kind::cannotOpen);
        EXPECT_EQ(error.reason(), s("No such file"));
        EXPECT_EQ(error.errorDescription(), s("The audio file could not be opened (No such file)"));
    } catch (...) {
        ADD_FAILURE() << "arrived as another type";
    }
}

} // namespace
