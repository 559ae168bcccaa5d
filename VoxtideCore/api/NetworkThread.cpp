#include "api/NetworkThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <memory>
#include <mutex>

namespace {

struct Running
{
    QThread thread;
    QObject *context = nullptr; // lives on the thread; deleted there as it finishes
};

std::mutex runningMutex;
std::unique_ptr<Running> running;

void stop()
{
    std::unique_ptr<Running> ending;
    {
        const std::lock_guard lock(runningMutex);
        ending = std::move(running);
    }
    if (!ending)
        return;
    ending->thread.quit();
    ending->thread.wait();
}

} // namespace

QObject *NetworkThread::context()
{
    const std::lock_guard lock(runningMutex);
    if (!running) {
        running = std::make_unique<Running>();
        running->thread.setObjectName(QStringLiteral("Network"));
        running->context = new QObject;
        running->context->moveToThread(&running->thread);
        QObject::connect(&running->thread, &QThread::finished, running->context, &QObject::deleteLater);
        running->thread.start();
        // A later application object in the same process starts a fresh thread.
        qAddPostRoutine(stop);
    }
    return running->context;
}
