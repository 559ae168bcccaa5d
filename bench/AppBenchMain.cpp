/*
 * Starts a keyring for the whole benchmark program, runs the registered benchmarks and offers them
 * helpers for waiting, temporary folders and medians. Main owns the keyring and publishes a plain
 * pointer to it, or the reason there is none, before the first benchmark runs.
 */
#include "AppBenchMain.h"

#include "PrivateKeyring.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Not an owner: null before setup, after a failed start and once the run is over.
PrivateKeyring *programKeyring = nullptr;
QString programKeyringProblem;

} // namespace

PrivateKeyring *AppBench::keyring()
{
    return programKeyring;
}

QString AppBench::keyringProblem()
{
    return programKeyringProblem;
}

bool AppBench::spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

PrivateKeyring *AppBench::keyringOrSkip(benchmark::State &state)
{
    PrivateKeyring *found = keyring();
    if (!found) {
        const std::string why = "no Secret Service of our own: " + keyringProblem().toStdString();
        // SkipWithError does not leave the benchmark function, so the caller must return when it
        // gets null.
        state.SkipWithError(why.c_str());
    }
    return found;
}

void AppBench::spin(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

QString runtimeTemplate()
{
    // Prefers the memory-backed folder and falls back to the temporary directory when it is
    // missing or not writable.
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString parent = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    return parent + QStringLiteral("/voxtide-bench-runtime-XXXXXX");
}

} // namespace

AppBench::RuntimeFolder::RuntimeFolder()
    : m_folder(runtimeTemplate())
{
    // Access is narrowed to the owner only if the folder was created; either failure leaves
    // m_valid false.
    m_valid = m_folder.isValid()
              && QFile::setPermissions(m_folder.path(),
                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

double AppBench::median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorts its own copy. For 4, 1, 3, 2 the middle index is 2, giving (2 + 3) / 2 = 2.5.
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The names the app runs under, so that what the benchmark writes for it lands in its
    // folders.
    QCoreApplication::setOrganizationName(QStringLiteral("Voxtide"));
    QCoreApplication::setApplicationName(QStringLiteral("Voxtide"));
    // Initialize removes the flags it knows from argv, so whatever remains is reported and ends
    // the program before a keyring starts.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::unique_ptr<PrivateKeyring> keyring;
    if (PrivateKeyring::isAvailable()) {
        keyring = std::make_unique<PrivateKeyring>();
        if (const std::optional<QString> problem = keyring->start()) {
            programKeyringProblem = *problem;
            keyring.reset();
        }
    } else {
        programKeyringProblem = QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed");
    }
    programKeyring = keyring.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared while the keyring still exists, since its owner destroys it when main returns.
    programKeyring = nullptr;
    return 0;
}
