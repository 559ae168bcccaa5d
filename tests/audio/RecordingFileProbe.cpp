/*
 * Runs ffprobe and ffmpeg as child processes and turns their output into values a test can
 * compare, and reads MP4 box names straight from a file's bytes. Both tool-based functions go
 * through run(), which returns an empty array on failure, so a failed tool looks like empty output
 * to them.
 */
#include "RecordingFileProbe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <cstring>

namespace {

QByteArray run(const QString &program, const QStringList &arguments, QString *diagnostics)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() is also false when the program could not be started, so a missing tool
    // ends up here with its error string.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (diagnostics)
            *diagnostics = program + QStringLiteral(": ") + process.errorString() + QStringLiteral(" ")
                + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace

std::optional<RecordingFileProbe> RecordingFileProbe::probe(const QString &path, QString *diagnostics)
{
    const QByteArray output = run(QStringLiteral("ffprobe"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                   QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate,start_time:format=duration"),
                                   QStringLiteral("-of"), QStringLiteral("json"), path},
                                  diagnostics);
    const QJsonObject root = QJsonDocument::fromJson(output).object();
    const QJsonArray streams = root.value(u"streams").toArray();
    // Empty output parses to an object without streams, so a failed run lands here too. Its
    // message is kept; otherwise the raw output is the explanation.
    if (streams.size() != 1) {
        if (diagnostics && diagnostics->isEmpty())
            *diagnostics = QString::fromUtf8(output);
        return std::nullopt;
    }
    const QJsonObject stream = streams.first().toObject();
    RecordingFileProbe probe;
    probe.codecName = stream.value(u"codec_name").toString();
    // ffprobe writes the rates and times as JSON strings but channels as a number. A missing value
    // becomes 0.
    probe.sampleRate = stream.value(u"sample_rate").toString().toInt();
    probe.channels = stream.value(u"channels").toInt();
    probe.bitRate = stream.value(u"bit_rate").toString().toLongLong();
    probe.startTimeSeconds = stream.value(u"start_time").toString().toDouble();
    probe.durationSeconds = root.value(u"format").toObject().value(u"duration").toString().toDouble();
    return probe;
}

std::vector<int16_t> decodeRecording(const QString &path)
{
    const QByteArray pcm = run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"), QStringLiteral("1"),
                                QStringLiteral("-ar"), QStringLiteral("24000"), QStringLiteral("-")},
                               nullptr);
    std::vector<int16_t> samples(size_t(pcm.size()) / 2);
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

std::vector<QByteArray> topLevelBoxes(const QString &path)
{
    QFile file(path);
    std::vector<QByteArray> boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    const QByteArray data = file.readAll();
    qsizetype at = 0;
    while (at + 8 <= data.size()) {
        // A box starts with a 4-byte size, which includes the header, and a 4-byte name. A size of
        // 1 means that the real one follows in 8 bytes. A first box of size 32 has its name at
        // byte 4 and the next box at 32.
        quint64 size = qFromBigEndian<quint32>(data.constData() + at);
        if (size == 1 && at + 16 <= data.size())
            size = qFromBigEndian<quint64>(data.constData() + at + 8);
        // A size below 8 could not cover its own header, and 0 would keep the loop in place for
        // good.
        if (size < 8)
            break;
        boxes.push_back(data.mid(at + 4, 4));
        at += qsizetype(size);
    }
    return boxes;
}
