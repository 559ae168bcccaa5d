// A capture process for the recording writer tests, which kill it or starve it of disk.
//
//   record <file>           writes 11 s of tone at once, prints "ready" when the writer has
//                           encoded it, then goes on in real time until killed
//   limited <file> <bytes>  writes 30 s under a file-size limit, prints "failure: <text>"
//                           for each reported failure and "finished" when done
#include "audio/RecordingWriter.h"

#include <QUrl>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <numbers>
#include <sys/resource.h>
#include <thread>

namespace {

QByteArray tenthSecond(qint64 index)
{
    QByteArray bytes(4800, Qt::Uninitialized);
    auto *out = reinterpret_cast<int16_t *>(bytes.data());
    for (int i = 0; i < 2400; ++i)
        out[i] = int16_t(16000 * std::sin(2 * std::numbers::pi * 440 * double(index * 2400 + i) / 24000));
    return bytes;
}

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int record(const char *path)
{
    RecordingWriter writer(QUrl::fromLocalFile(QString::fromLocal8Bit(path)));
    constexpr int readyAfter = 110; // tenths of a second: two complete fragments
    auto encoded = std::make_shared<int>(0);
    // The hook runs before each buffer is encoded, so its 111th call means the first
    // 110 buffers are in the file.
    writer.setWillEncode([encoded] {
        if (++*encoded == readyAfter + 1)
            say("ready");
    });
    qint64 index = 0;
    for (; index <= readyAfter; ++index)
        writer.write(tenthSecond(index));
    // Then paced as a live recording is, until the test kills this process.
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writer.write(tenthSecond(index++));
    }
}

int limited(const char *path, const char *bytes)
{
    std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of killing us
    const rlimit limit{rlim_t(std::atoll(bytes)), rlim_t(std::atoll(bytes))};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    RecordingWriter writer(QUrl::fromLocalFile(QString::fromLocal8Bit(path)));
    writer.setOnFailure([](const RecordingWriteError &error) {
        say(("failure: " + error.errorDescription().toStdString()).c_str());
    });
    for (qint64 index = 0; index < 300; ++index)
        writer.write(tenthSecond(index));
    std::promise<void> done;
    writer.finish([&done] { done.set_value(); });
    done.get_future().wait();
    say("finished");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "record") == 0)
        return record(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "limited") == 0)
        return limited(argv[2], argv[3]);
    std::fputs("usage: record <file> | limited <file> <bytes>\n", stderr);
    return 2;
}
