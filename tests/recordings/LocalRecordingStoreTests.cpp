#include "RecordingStoreTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace RecordingStoreTest;

namespace {

QString hexOf(const QString &id)
{
    return QString::fromLatin1(id.toUtf8().toHex());
}

TEST(LocalRecordingStore, FileStemKeepsPlainIdsAndMarksReplacedOnes)
{
    const std::pair<QString, QString> cases[] = {
        // Plain ids are their own stem: files written under that name keep loading.
        {QStringLiteral("6F1C2A9E-0B4D-4E55-9C3A-1D2E3F4A5B6C"), QStringLiteral("6F1C2A9E-0B4D-4E55-9C3A-1D2E3F4A5B6C")},
        {QStringLiteral("rec_1"), QStringLiteral("rec_1")},
        {QString(), QStringLiteral("recording")},
        // One "_" per user-perceived character, then the id itself in hex.
        {QStringLiteral("../../etc/passwd"), QStringLiteral("______etc_passwd.") + hexOf(QStringLiteral("../../etc/passwd"))},
        {QStringLiteral("a b.c"), QStringLiteral("a_b_c.") + hexOf(QStringLiteral("a b.c"))},
        {QStringLiteral("café"), QStringLiteral("caf_.") + hexOf(QStringLiteral("café"))},
        {QStringLiteral("cafe\u0301"), QStringLiteral("caf_.") + hexOf(QStringLiteral("cafe\u0301"))},
        {QStringLiteral("x\U0001F600y"), QStringLiteral("x_y.") + hexOf(QStringLiteral("x\U0001F600y"))},
    };
    for (const auto &[id, stem] : cases)
        EXPECT_EQ(LocalRecordingStore::fileStem(id), stem) << id.toStdString();
}

// Ids that differ only in replaced characters once shared one stem, so saving or
// deleting one recording overwrote or deleted the other's files.
TEST(LocalRecordingStore, IdsThatDifferOnlyInReplacedCharactersGetTheirOwnStems)
{
    const QStringList ids{QStringLiteral("a_b"),  QStringLiteral("a/b"), QStringLiteral("a.b"),
                          QStringLiteral("a b"),  QStringLiteral("a\\b"), QStringLiteral("a\u00e9b"),
                          QStringLiteral("ae\u0301b"), QStringLiteral("recording"), QStringLiteral("_"),
                          QStringLiteral("/"), QStringLiteral("."), QStringLiteral("metadata")};
    QSet<QString> stems;
    for (const QString &id : ids) {
        const QString stem = LocalRecordingStore::fileStem(id);
        EXPECT_FALSE(stems.contains(stem)) << id.toStdString() << " shares " << stem.toStdString();
        stems.insert(stem);
        // Every stem stays a safe single file name.
        EXPECT_FALSE(stem.contains(u'/'));
        EXPECT_NE(stem, u".");
        EXPECT_NE(stem, u"..");
    }
}

TEST(LocalRecordingStore, ExtensionFollowsTheContentType)
{
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {QStringLiteral("audio/mp4"), "m4a"},
        {QStringLiteral("audio/M4A"), "m4a"},
        {QStringLiteral("audio/aac"), "m4a"},
        {QStringLiteral("Audio/MP4; codecs=mp4a.40.2"), "m4a"},
        {QStringLiteral(";;audio/webm"), "webm"},
        {QStringLiteral("audio/x-caf"), "caf"},
        {QStringLiteral("audio/caf;"), "caf"},
        {QStringLiteral(" audio/mp4"), "audio"}, // the type before ";" is not trimmed
        {QStringLiteral("audio/mpeg"), "audio"},
        {QStringLiteral("video/mp4"), "audio"},
        {QStringLiteral(""), "audio"},
        {QStringLiteral(";"), "audio"},
        {std::nullopt, "audio"},
    };
    for (const auto &[type, extension] : cases)
        EXPECT_EQ(LocalRecordingStore::audioFileExtension(type), QString::fromUtf8(extension))
            << type.value_or("<none>").toStdString();
}

TEST(LocalRecordingStore, ContentTypeOfAnAudioFile)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/r/a.caf", "audio/x-caf"}, {"/r/a.CaF", "audio/x-caf"}, {"/r/a.m4a", "audio/mp4"},
        {"/r/a.webm", "audio/mp4"},  {"/r/caf", "audio/mp4"},     {"/r/a.caf.part", "audio/mp4"},
    };
    for (const auto &[path, type] : cases)
        EXPECT_EQ(LocalRecordingStore::contentType(QUrl::fromLocalFile(QString::fromUtf8(path))),
                  QString::fromUtf8(type))
            << path;
}

// "." and ".." once passed the sanitiser and named the recordings folder or its parent.
TEST(LocalRecordingStore, SanitisedFileNameNeverNamesAFolder)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"rec-1.m4a", QStringLiteral("rec-1.m4a")},
        {"lectures/Week 3/My talk.m4a", QStringLiteral("My_talk.m4a")},
        {"/tmp/x/", QStringLiteral("x")},
        {"caf\u00e9.m4a", QStringLiteral("caf_.m4a")},
        {"...", QStringLiteral("...")},
        {".hidden.m4a", QStringLiteral(".hidden.m4a")},
        {"", std::nullopt},
        {"/", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"a/..", std::nullopt},
        {"../", std::nullopt},
        {"metadata", std::nullopt},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(LocalRecordingStore::sanitisedFileName(QString::fromUtf8(name)), expected) << name;
}

TEST(LocalRecordingStore, LocationsAreInTheApplicationDataFolderAndCreateNothing)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString folder = LocalRecordingStore::recordingsDirectory();
    EXPECT_EQ(folder, appData + QStringLiteral("/Voxtide/recordings"));
    EXPECT_EQ(LocalRecordingStore::metadataDirectory(), folder + QStringLiteral("/metadata"));

    EXPECT_EQ(LocalRecordingStore::audioFileURL(QStringLiteral("probe"), QStringLiteral("audio/webm")).toLocalFile(),
              folder + QStringLiteral("/probe.webm"));
    EXPECT_EQ(LocalRecordingStore::audioFileURL(QStringLiteral("probe"), std::nullopt).fileName(),
              QStringLiteral("probe.audio"));
    EXPECT_EQ(LocalRecordingStore::audioFileURL(QStringLiteral("probe")).toLocalFile(),
              folder + QStringLiteral("/probe.m4a"));
    EXPECT_EQ(LocalRecordingStore::audioFileURLWithExtension(QStringLiteral("probe"), QStringLiteral("CAF")).fileName(),
              QStringLiteral("probe.CAF"));
    EXPECT_EQ(LocalRecordingStore::metadataURL(QStringLiteral("probe")).toLocalFile(),
              folder + QStringLiteral("/metadata/probe.json"));
    // The empty id: "recording" for both files.
    EXPECT_EQ(LocalRecordingStore::metadataURL(QString()).fileName(), QStringLiteral("recording.json"));
    EXPECT_EQ(LocalRecordingStore::audioFileURL(QString()).fileName(), QStringLiteral("recording.m4a"));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

class AudioFileOfRecording : public StoreTest
{
};

TEST_F(AudioFileOfRecording, FollowsTheLocalFileNameOrFallsBackToTheId)
{
    Recording r = recording(QStringLiteral("rec-1"));
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {QStringLiteral("rec-1.webm"), "rec-1.webm"}, // whether or not it exists
        {QStringLiteral("old/dir/My lecture.m4a"), "My_lecture.m4a"},
        {QStringLiteral(".."), "rec-1.m4a"},
        {QStringLiteral("."), "rec-1.m4a"},
        {QStringLiteral("x/.."), "rec-1.m4a"},
        {QStringLiteral(""), "rec-1.m4a"},
        {QStringLiteral("metadata"), "rec-1.m4a"},
    };
    for (const auto &[name, expected] : cases) {
        r.localFileName = name;
        const QUrl url = LocalRecordingStore::audioFileURL(r);
        EXPECT_EQ(url.toLocalFile(), audioFile(QString::fromUtf8(expected))) << name.value_or("-").toStdString();
    }
}

TEST_F(AudioFileOfRecording, WithoutALocalFileNameAnExistingCafWins)
{
    Recording r = recording(QStringLiteral("rec-1"));
    r.localFileName.reset();
    EXPECT_EQ(LocalRecordingStore::audioFileURL(r).toLocalFile(), audioFile(QStringLiteral("rec-1.m4a")));
    writeFile(audioFile(QStringLiteral("rec-1.m4a")), "m4a");
    EXPECT_EQ(LocalRecordingStore::audioFileURL(r).toLocalFile(), audioFile(QStringLiteral("rec-1.m4a")));
    writeFile(audioFile(QStringLiteral("rec-1.caf")), "caf");
    EXPECT_EQ(LocalRecordingStore::audioFileURL(r).toLocalFile(), audioFile(QStringLiteral("rec-1.caf")));
}

} // namespace
