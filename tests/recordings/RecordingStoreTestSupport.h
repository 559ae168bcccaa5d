/*
 * Supplies the recording store tests with fixed recordings, raw file access and a home folder per
 * test. The fixture points HOME at a temporary folder before it first asks the store for a path,
 * and its path helpers ask the store on each call, so a test and the store agree on where files
 * lie. The builders use fixed values, so a loaded recording can be compared whole with the one
 * that was saved.
 */
#pragma once

#include "model/Recording.h"
#include "recordings/LocalRecordingStore.h"
#include "support/FileModes.h"
#include "support/TestStrings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

namespace RecordingStoreTest {

inline QDateTime at(int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 3, 1), QTime(hour, minute), Qt::UTC);
}

// Segment i runs from i * 1000 to i * 1000 + 900 ms, so segment 1 covers 1000 to 1900. The
// duration stays at 60'000 ms whatever the count: with 2000 segments the last one ends at
// 1'999'900.
inline Recording recording(const QString &id, const QDateTime &createdAt = at(9), int segments = 2)
{
    Recording r;
    r.id = id;
    r.ownerId = QStringLiteral("local-user");
    r.createdAt = createdAt;
    r.durationMs = 60'000;
    r.localFileName = id + QStringLiteral(".m4a");
    r.targetLanguages = {LanguageCode::mandarin};
    for (int i = 0; i < segments; ++i) {
        const QString segment = QStringLiteral("s%1").arg(i);
        r.transcriptSegments.push_back(
            {segment, LanguageCode::english, QStringLiteral("Line %1 of %2").arg(i).arg(id), i * 1000, i * 1000 + 900, true, {}});
    }
    r.title = QStringLiteral("Title of ") + id;
    return r;
}

// The recording as a listing hands it out: everything but the transcript, which is
// read when the recording is opened.
inline Recording listed(Recording recording)
{
    recording.transcriptSegments = {};
    return recording;
}

// A failed assertion returns from this helper only; the calling test runs on, marked as failed.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, just like one that holds no bytes.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every test gets a home of its own, so the application data folder (and with it the
// recordings folder) starts out missing.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        // Ends the test before it saves anything if the store resolves its folder outside the
        // temporary home.
        ASSERT_TRUE(LocalRecordingStore::recordingsDirectory().startsWith(m_home.path()));
    }
    void TearDown() override { qputenv("HOME", m_oldHome); }

    [[nodiscard]] QString home() const { return m_home.path(); }
    [[nodiscard]] static QString recordingsPath() { return LocalRecordingStore::recordingsDirectory(); }
    [[nodiscard]] static QString metadataPath() { return LocalRecordingStore::metadataDirectory(); }
    [[nodiscard]] static QString metadataFile(const QString &id)
    {
        return LocalRecordingStore::metadataURL(id).toLocalFile();
    }
    [[nodiscard]] static QString audioFile(const QString &name) { return QDir(recordingsPath()).filePath(name); }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};

} // namespace RecordingStoreTest
