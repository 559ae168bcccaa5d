#include "audio/ScreenCaptureSystemAudioSource.h"

#include "audio/AudioCaptureBackend.h"
#include "audio/AudioDeviceDirectory.h"
#include "audio/AudioError.h"
#include "audio/CaptureCancelled.h"
#include "audio/WindowSystem.h"

#include <QCollator>
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace SoundApplications {

QString identity(const SinkInputInfo &input)
{
    for (const char *key : {"application.id", "application.name", "application.process.binary"}) {
        const QString value = input.properties.value(QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString name(const SinkInputInfo &input)
{
    for (const char *key : {"application.name", "application.process.binary", "application.id"}) {
        const QString value = input.properties.value(QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

std::optional<qint64> processID(const SinkInputInfo &input)
{
    bool ok = false;
    const qint64 pid = input.properties.value(QStringLiteral("application.process.id")).toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid;
}

} // namespace SoundApplications

namespace {

bool isOwnProcess(const SinkInputInfo &input)
{
    return SoundApplications::processID(input) == QCoreApplication::applicationPid();
}

// Playback streams of other programs, in the server's order.
QList<SinkInputInfo> otherApplications(const AudioDeviceSnapshot &snapshot)
{
    QList<SinkInputInfo> inputs;
    for (const SinkInputInfo &input : snapshot.sinkInputs) {
        // This program never records its own sound.
        if (!isOwnProcess(input))
            inputs.append(input);
    }
    return inputs;
}

template <typename T, typename Key>
void sortByName(QList<T> &list, Key key)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(),
                     [&](const T &a, const T &b) { return collator.compare(key(a), key(b)) < 0; });
}

} // namespace

ScreenCaptureSystemAudioSource::ScreenCaptureSystemAudioSource(AudioDeviceDirectory &directory,
                                                               AudioCaptureBackend &backend,
                                                               WindowSystem &windowSystem, QObject *parent)
    : QObject(parent)
    , m_directory(directory)
    , m_backend(backend)
    , m_windowSystem(windowSystem)
{
}

ScreenCaptureSystemAudioSource::~ScreenCaptureSystemAudioSource()
{
    m_stream.reset();
}

QCoro::Task<QList<ScreenAudioTargetInfo>> ScreenCaptureSystemAudioSource::availableTargets()
{
    QPointer self(this);
    co_await m_directory.refresh();
    if (!self)
        co_return {};

    QList<ScreenAudioTargetInfo> targets;
    for (quint32 display : m_windowSystem.displays()) {
        targets.append({QStringLiteral("display:") + QString::number(display),
                        QStringLiteral("Display ") + QString::number(display), ScreenAudioTargetInfo::Kind::display,
                        ScreenAudioCaptureTarget::display(display)});
    }

    const QList<SinkInputInfo> inputs = otherApplications(m_directory.snapshot());
    QList<SinkInputInfo> applications;
    for (const SinkInputInfo &input : inputs) {
        const QString identity = SoundApplications::identity(input);
        if (identity.isEmpty())
            continue;
        const bool listed = std::any_of(applications.cbegin(), applications.cend(), [&](const SinkInputInfo &a) {
            return SoundApplications::identity(a) == identity;
        });
        if (!listed)
            applications.append(input);
    }
    sortByName(applications, [](const SinkInputInfo &input) { return SoundApplications::name(input); });
    for (const SinkInputInfo &input : applications) {
        const QString identity = SoundApplications::identity(input);
        targets.append({QStringLiteral("application:") + identity, SoundApplications::name(input),
                        ScreenAudioTargetInfo::Kind::application, ScreenAudioCaptureTarget::application(identity)});
    }

    QList<WindowInfo> windows = m_windowSystem.windows();
    windows.removeIf([](const WindowInfo &w) { return w.title.isEmpty() || w.id == 0; });
    sortByName(windows, [](const WindowInfo &w) { return w.title; });
    for (const WindowInfo &window : windows) {
        QString owner = QStringLiteral("Window");
        if (window.processID) {
            const auto it = std::find_if(inputs.cbegin(), inputs.cend(), [&](const SinkInputInfo &input) {
                return SoundApplications::processID(input) == window.processID;
            });
            if (it != inputs.cend() && !SoundApplications::name(*it).isEmpty())
                owner = SoundApplications::name(*it);
        }
        targets.append({QStringLiteral("window:") + QString::number(window.id),
                        owner + QStringLiteral(": ") + window.title, ScreenAudioTargetInfo::Kind::window,
                        ScreenAudioCaptureTarget::window(window.id)});
    }
    co_return targets;
}

CaptureStreamSpec ScreenCaptureSystemAudioSource::resolve(const std::optional<ScreenAudioCaptureTarget> &target)
{
    const AudioDeviceSnapshot &snapshot = m_directory.snapshot();
    CaptureStreamSpec spec;
    spec.kind = CaptureStreamSpec::Kind::monitor;
    spec.format = captureFormat;
    spec.framesPerBuffer = framesPerBuffer;
    spec.streamToken = m_nextToken++;

    const auto monitorOfSink = [&](const AudioSinkInfo *sink) {
        if (!sink || sink->monitorSourceName.isEmpty() || !snapshot.sourceNamed(sink->monitorSourceName))
            throw AudioError::noInput();
        return sink->monitorSourceName;
    };
    const auto captureApplication = [&](const SinkInputInfo &input) {
        spec.sourceName = monitorOfSink(snapshot.sink(input.sinkIndex));
        spec.monitorSinkInput = input.index;
    };
    const QList<SinkInputInfo> inputs = otherApplications(snapshot);

    const auto kind = target ? target->kind() : ScreenAudioCaptureTarget::Kind::display;
    switch (kind) {
    case ScreenAudioCaptureTarget::Kind::display: {
        // Every display plays through the same outputs: all of the system's sound is
        // what the default output plays.
        const QList<quint32> displays = m_windowSystem.displays();
        if (displays.isEmpty() || (target && !displays.contains(target->displayID())))
            throw AudioError::noInput();
        spec.sourceName = monitorOfSink(snapshot.sinkNamed(snapshot.defaultSinkName));
        break;
    }
    case ScreenAudioCaptureTarget::Kind::application: {
        const auto it = std::find_if(inputs.cbegin(), inputs.cend(), [&](const SinkInputInfo &input) {
            return SoundApplications::identity(input) == target->bundleIdentifier();
        });
        if (it == inputs.cend())
            throw AudioError::noInput();
        captureApplication(*it);
        break;
    }
    case ScreenAudioCaptureTarget::Kind::window: {
        const QList<WindowInfo> windows = m_windowSystem.windows();
        const auto window = std::find_if(windows.cbegin(), windows.cend(),
                                         [&](const WindowInfo &w) { return w.id == target->windowID(); });
        if (window == windows.cend() || !window->processID)
            throw AudioError::noInput();
        const auto it = std::find_if(inputs.cbegin(), inputs.cend(), [&](const SinkInputInfo &input) {
            return SoundApplications::processID(input) == window->processID;
        });
        if (it == inputs.cend())
            throw AudioError::noInput();
        captureApplication(*it);
        break;
    }
    }
    return spec;
}

QCoro::Task<void> ScreenCaptureSystemAudioSource::start(std::optional<ScreenAudioCaptureTarget> target)
{
    QPointer self(this);
    co_await m_directory.refresh();
    if (!self)
        throw CaptureCancelled();

    CaptureStreamSpec spec = resolve(target);
    std::shared_ptr<Shared> shared = m_shared;
    // Runs on the PulseAudio thread; must not block. Reads only the shared flag and
    // callback, never this QObject.
    CaptureStreamPtr stream = m_backend.createStream(std::move(spec), [shared](CapturedBuffer buffer) {
        if (shared->paused.load())
            return;
        if (shared->onBuffer)
            shared->onBuffer(std::move(buffer));
    });
    CaptureStream *started = stream.get();
    connect(started, &CaptureStream::interrupted, this, &ScreenCaptureSystemAudioSource::handleInterrupted);
    co_await started->start(); // on failure the stream is stopped and dropped on the way out
    if (!self)
        throw CaptureCancelled();
    m_stream = std::move(stream);
    m_shared->paused.store(false);
}

void ScreenCaptureSystemAudioSource::stop()
{
    m_shared->paused.store(false);
    m_stream.reset();
}

void ScreenCaptureSystemAudioSource::handleInterrupted()
{
    auto *stream = qobject_cast<CaptureStream *>(sender());
    if (!stream || stream != m_stream.get() || !stream->hasEnded())
        return;
    const std::exception_ptr error = stream->endError();
    m_stream.reset();
    if (m_onStop)
        m_onStop(error);
}
