#include "recordings/LocalRecordingStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

TEST(LocalRecordingStore, FileStemKeepsOnlySafeCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("6F1C2A9E-0B4D-4E55-9C3A-1D2E3F4A5B6C"), QStringLiteral("6F1C2A9E-0B4D-4E55-9C3A-1D2E3F4A5B6C")},
        {QStringLiteral("rec_1"), QStringLiteral("rec_1")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("______etc_passwd")},
        {QStringLiteral("a b.c"), QStringLiteral("a_b_c")},
        {QStringLiteral("café"), QStringLiteral("caf_")},
        {QStringLiteral("cafe\u0301"), QStringLiteral("caf_")}, // e and a combining accent: one character
        {QStringLiteral("x\U0001F600y"), QStringLiteral("x_y")},
        {QString(), QStringLiteral("recording")},
    };
    for (const auto &[id, stem] : cases)
        EXPECT_EQ(LocalRecordingStore::fileStem(id), stem) << id.toStdString();
}

TEST(LocalRecordingStore, ExtensionFollowsTheContentType)
{
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {QStringLiteral("audio/mp4"), "m4a"},
        {QStringLiteral("audio/M4A"), "m4a"},
        {QStringLiteral("Audio/MP4; codecs=mp4a.40.2"), "m4a"},
        {QStringLiteral(";;audio/webm"), "webm"},
        {QStringLiteral("audio/x-caf"), "caf"},
        {QStringLiteral("audio/caf;"), "caf"},
        {QStringLiteral(" audio/mp4"), "audio"}, // the type before ";" is not trimmed
        {QStringLiteral("audio/mpeg"), "audio"},
        {QStringLiteral(""), "audio"},
        {QStringLiteral(";"), "audio"},
        {std::nullopt, "audio"},
    };
    for (const auto &[type, extension] : cases)
        EXPECT_EQ(LocalRecordingStore::audioFileExtension(type), QString::fromUtf8(extension))
            << type.value_or("<none>").toStdString();
}

TEST(LocalRecordingStore, AudioFileURLIsInTheRecordingsFolderAndCreatesNothing)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString folder = LocalRecordingStore::recordingsFolder();
    EXPECT_EQ(folder, appData + QStringLiteral("/Voxtide/recordings"));

    const QUrl url = LocalRecordingStore::audioFileURL(QStringLiteral("probe"), QStringLiteral("audio/webm"));
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), folder + QStringLiteral("/probe.webm"));
    EXPECT_EQ(QFileInfo(url.toLocalFile()).suffix(), QStringLiteral("webm"));
    EXPECT_EQ(LocalRecordingStore::audioFileURL(QStringLiteral("a/b"), std::nullopt).fileName(),
              QStringLiteral("a_b.audio"));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
