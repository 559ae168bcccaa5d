// Saves one recording over and over until it is killed. Writes the path of its
// metadata file on the first line of standard output, then the version number of
// every save that finished, one a line. Arguments: the home folder, the first
// version number and the application name.
#include "recordings/LocalRecordingStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <unistd.h>

namespace {

void report(const QByteArray &text)
{
    // Unbuffered, so a line that was written is a save that finished.
    static QFile out;
    if (!out.isOpen() && !out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        std::_Exit(3);
    const QByteArray line = text + '\n';
    if (out.write(line) != line.size())
        std::_Exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 64;
    // The home and the application name of the test, so that both see one folder.
    qputenv("HOME", argv[1]);
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[3]));
    QStandardPaths::setTestModeEnabled(true);

    Recording r;
    r.id = QStringLiteral("crash");
    r.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    // Long enough that a save takes a while, and every segment carries the version so
    // that a file mixing two versions shows.
    r.transcriptSegments.resize(3000);
    report(LocalRecordingStore::metadataURL(r.id).toLocalFile().toUtf8());
    for (qint64 version = QByteArray(argv[2]).toLongLong();; ++version) {
        r.durationMs = version;
        const QString mark = QStringLiteral("version %1").arg(version);
        for (qsizetype i = 0; i < r.transcriptSegments.size(); ++i) {
            TranscriptSegment &s = r.transcriptSegments[i];
            s.id = QStringLiteral("s%1").arg(i);
            s.startMs = qint64(i) * 1000;
            s.endMs = s.startMs + 900;
            s.isFinal = true;
            s.text = QStringLiteral("A sentence of the lecture, ") + mark;
        }
        try {
            LocalRecordingStore::save(r);
        } catch (const std::exception &error) {
            qCritical("save failed: %s", error.what());
            std::_Exit(2);
        }
        report(QByteArray::number(version));
    }
}
