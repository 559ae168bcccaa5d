#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// What ffprobe and ffmpeg say about a recording file, for the writer tests.
struct RecordingFileProbe
{
    QString codecName;
    int sampleRate = 0;
    int channels = 0;
    qint64 bitRate = 0; // the track's declared bit rate, 0 when none
    double startTimeSeconds = 0; // where the track's first sample is presented
    double durationSeconds = 0;

    // nullopt when ffprobe cannot read the file; `diagnostics` then says why.
    [[nodiscard]] static std::optional<RecordingFileProbe> probe(const QString &path, QString *diagnostics = nullptr);
};

// The file's audio decoded by ffmpeg to 24 kHz mono 16-bit samples.
[[nodiscard]] std::vector<int16_t> decodeRecording(const QString &path);

// Top-level boxes of an MP4 file, in order ("ftyp", "moov", "moof", "mdat", ...).
[[nodiscard]] std::vector<QByteArray> topLevelBoxes(const QString &path);
