/*
 * Captures system audio by recording monitor sources: the default sink's for a display, or a
 * single playback stream's for an application or a window's process. start() refreshes the device
 * directory, resolves the target against the new snapshot and connects a stream. When an
 * application's stream ends, the source looks for another one of the same application until a
 * grace period runs out, and only then reports the stop; a display capture reports it at once.
 * Directory snapshots drive this search. Every coroutine that resumes checks that the object still
 * exists, and start() and attach() also compare m_generation, which forgetCapture() advances, to
 * notice that their capture was replaced.
 */
#include "audio/ScreenCaptureSystemAudioSource.h"

#include "audio/AudioCaptureBackend.h"
#include "audio/AudioDeviceDirectory.h"
#include "audio/AudioError.h"
#include "audio/AudioLog.h"
#include "audio/CaptureCancelled.h"
#include "audio/CaptureErrorText.h"
#include "audio/WindowSystem.h"

#include <QCollator>
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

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

// Same properties as identity(), but the readable name comes first and the id is the last resort.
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
    // A missing property reads as an empty string, which fails to parse and so ends as nullopt,
    // like zero or a negative number.
    const qint64 pid = input.properties.value(QStringLiteral("application.process.id")).toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid;
}

} // namespace SoundApplications

namespace {

bool isOwnProcess(const SinkInputInfo &input)
{
    // An empty optional never equals a number, so a stream that states no process id counts as
    // another program's.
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
    // Stable, so entries whose names compare equal, such as "player" and "Player", keep the order
    // they came in.
    std::stable_sort(list.begin(), list.end(),
                     [&](const T &a, const T &b) { return collator.compare(key(a), key(b)) < 0; });
}

} // namespace

ScreenCaptureSystemAudioSource::ScreenCaptureSystemAudioSource(AudioDeviceDirectory &directory,
                                                               AudioCaptureBackend &backend,
                                                               WindowSystem &windowSystem,
                                                               DelayedCalls &delayedCalls, QObject *parent)
    : QObject(parent)
    , m_directory(directory)
    , m_backend(backend)
    , m_windowSystem(windowSystem)
    , m_delayedCalls(delayedCalls)
{
    connect(&m_directory, &AudioDeviceDirectory::snapshotChanged, this,
            &ScreenCaptureSystemAudioSource::handleSnapshot);
}

ScreenCaptureSystemAudioSource::~ScreenCaptureSystemAudioSource()
{
    m_stream.reset();
}

// Lists displays first, then applications, then windows; the last two groups are sorted by name.
// Only applications that have a playback stream right now appear.
QCoro::Task<QList<ScreenAudioTargetInfo>> ScreenCaptureSystemAudioSource::availableTargets()
{
    // The object may be destroyed while the refresh is awaited, so no member may be touched before
    // this pointer is checked.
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
        // One entry per identity: a program with three playback streams is listed once,
        // represented by the first of them.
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
        // The title is prefixed with the name of the program when one of its streams has the
        // window's process id, otherwise with "Window". A window whose process plays nothing is
        // still listed, but starting a capture of it throws noInput until it plays.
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

bool ScreenCaptureSystemAudioSource::Application::owns(const SinkInputInfo &input) const
{
    // An identity, set for application targets, decides alone; the process id is used only for
    // window targets.
    if (identity)
        return SoundApplications::identity(input) == *identity;
    // Without the first test two empty optionals would compare equal, and each stream lacking a
    // process id would match.
    return processID && SoundApplications::processID(input) == processID;
}

namespace {

// The part common to all captures; callers add the source name and the stream token.
CaptureStreamSpec monitorSpec()
{
    CaptureStreamSpec spec;
    spec.kind = CaptureStreamSpec::Kind::monitor;
    spec.format = ScreenCaptureSystemAudioSource::captureFormat;
    spec.framesPerBuffer = ScreenCaptureSystemAudioSource::framesPerBuffer;
    return spec;
}

QString monitorOfSink(const AudioDeviceSnapshot &snapshot, const AudioSinkInfo *sink)
{
    // The monitor must also be among the listed sources; a name alone is not enough to record
    // from.
    if (!sink || sink->monitorSourceName.isEmpty() || !snapshot.sourceNamed(sink->monitorSourceName))
        throw AudioError::noInput();
    return sink->monitorSourceName;
}

} // namespace

CaptureStreamSpec ScreenCaptureSystemAudioSource::applicationSpec(const SinkInputInfo &input)
{
    const AudioDeviceSnapshot &snapshot = m_directory.snapshot();
    CaptureStreamSpec spec = monitorSpec();
    // Uses the sink this stream plays to, which need not be the default one.
    spec.sourceName = monitorOfSink(snapshot, snapshot.sink(input.sinkIndex));
    // Narrows the capture to this one playback stream instead of everything the sink plays.
    spec.monitorSinkInput = input.index;
    spec.streamToken = m_nextToken++;
    return spec;
}

// Works on the current snapshot, so start() refreshes the directory first. The application in the
// result is empty for a display, and that later decides whether an ended stream is followed or
// reported.
ScreenCaptureSystemAudioSource::Resolved
ScreenCaptureSystemAudioSource::resolve(const std::optional<ScreenAudioCaptureTarget> &target)
{
    const AudioDeviceSnapshot &snapshot = m_directory.snapshot();
    const QList<SinkInputInfo> inputs = otherApplications(snapshot);
    const auto captureFirstOf = [&](Application application) {
        // Takes the first match in the server's order: if the application plays streams 12 and 15,
        // only 12 is captured.
        const auto it = std::find_if(inputs.cbegin(), inputs.cend(),
                                     [&](const SinkInputInfo &input) { return application.owns(input); });
        if (it == inputs.cend())
            throw AudioError::noInput();
        return Resolved{applicationSpec(*it), std::move(application)};
    };

    // No target means the sound of the whole system, as for a display.
    const auto kind = target ? target->kind() : ScreenAudioCaptureTarget::Kind::display;
    switch (kind) {
    case ScreenAudioCaptureTarget::Kind::display: {
        // Every display plays through the same outputs: all of the system's sound is
        // what the default output plays.
        const QList<quint32> displays = m_windowSystem.displays();
        // Without a target one display of any number is enough; a target must name one that is
        // present.
        if (displays.isEmpty() || (target && !displays.contains(target->displayID())))
            throw AudioError::noInput();
        CaptureStreamSpec spec = monitorSpec();
        spec.sourceName = monitorOfSink(snapshot, snapshot.sinkNamed(snapshot.defaultSinkName));
        spec.streamToken = m_nextToken++;
        return {std::move(spec), std::nullopt};
    }
    case ScreenAudioCaptureTarget::Kind::application:
        return captureFirstOf(Application{target->bundleIdentifier(), std::nullopt});
    case ScreenAudioCaptureTarget::Kind::window: {
        const QList<WindowInfo> windows = m_windowSystem.windows();
        const auto window = std::find_if(windows.cbegin(), windows.cend(),
                                         [&](const WindowInfo &w) { return w.id == target->windowID(); });
        // The process id is the only link from a window to its playback streams.
        if (window == windows.cend() || !window->processID)
            throw AudioError::noInput();
        return captureFirstOf(Application{std::nullopt, window->processID});
    }
    }
    throw AudioError::noInput();
}

CaptureStreamPtr ScreenCaptureSystemAudioSource::makeStream(CaptureStreamSpec spec)
{
    // The stream's callback keeps its own reference to the shared state, so it stays valid on the
    // other thread even if this object goes first.
    std::shared_ptr<Shared> shared = m_shared;
    // Runs on the PulseAudio thread; must not block. Reads only the shared flag and
    // callback, never this QObject.
    CaptureStreamPtr stream = m_backend.createStream(std::move(spec), [shared](CapturedBuffer buffer) {
        // Buffers that arrive during a pause are dropped, not kept for later.
        if (shared->paused.load())
            return;
        if (shared->onBuffer)
            shared->onBuffer(std::move(buffer));
    });
    connect(stream.get(), &CaptureStream::interrupted, this, &ScreenCaptureSystemAudioSource::handleInterrupted);
    return stream;
}

QCoro::Task<void> ScreenCaptureSystemAudioSource::start(std::optional<ScreenAudioCaptureTarget> target)
{
    QPointer self(this);
    // Ends any earlier capture and advances the generation before it is copied. If the copy is 5
    // and stop() makes the member 6 during a wait, the check below throws and the local stream is
    // dropped.
    forgetCapture();
    const quint64 generation = m_generation;
    co_await m_directory.refresh();
    if (!self)
        throw CaptureCancelled();

    Resolved resolved = resolve(target);
    // Copied now because the spec is moved away on the next line.
    const std::optional<AudioObjectID> sinkInput = resolved.spec.monitorSinkInput;
    CaptureStreamPtr stream = makeStream(std::move(resolved.spec));
    CaptureStream *started = stream.get();
    co_await started->start(); // on failure the stream is stopped and dropped on the way out
    if (!self || generation != m_generation)
        throw CaptureCancelled();
    // Stored only once connected, so until then handleInterrupted() ignores this stream's signals
    // and a failure reaches the caller as an exception.
    m_stream = std::move(stream);
    m_application = std::move(resolved.application);
    m_monitoredSinkInput = sinkInput;
    m_shared->paused.store(false);
}

void ScreenCaptureSystemAudioSource::stop()
{
    // The shared state outlives a single capture; a pause left set would silence the next one.
    m_shared->paused.store(false);
    forgetCapture();
}

void ScreenCaptureSystemAudioSource::forgetCapture()
{
    // Makes any start() or attach() still waiting see, when it resumes, that it is out of date.
    ++m_generation;
    // giveUpFollowing() does not check m_following itself, so the deadline has to be dropped
    // wherever following ends.
    m_followDeadline.reset();
    m_following = false;
    // Cleared here because an outdated attach() returns without touching it; left set, it would
    // block the next search.
    m_attaching = false;
    // No buffer of a stream still connecting may reach the next capture's callback.
    if (CaptureStream *connecting = std::exchange(m_attachingStream, nullptr))
        connecting->stop();
    m_triedSinkInputs.clear();
    m_application.reset();
    m_monitoredSinkInput.reset();
    m_stream.reset();
}

void ScreenCaptureSystemAudioSource::checkStillPlaying()
{
    // Display captures watch no single playback stream and need no check. A QCoro task starts at
    // once and runs on when its handle is discarded.
    if (m_stream && m_monitoredSinkInput)
        (void)m_directory.refresh(); // the snapshot that comes back says whether it went
}

void ScreenCaptureSystemAudioSource::handleInterrupted()
{
    auto *stream = qobject_cast<CaptureStream *>(sender());
    // Ignores signals from a stream already replaced or still being attached, and interruptions
    // that did not end the stream.
    if (!stream || stream != m_stream.get() || !stream->hasEnded())
        return;
    // Fetched first, because both paths below drop the stream that holds it.
    const std::exception_ptr error = stream->endError();
    if (m_application) {
        beginFollowing(error);
        return;
    }
    // Dropped before the callback, so that a capture started from within it is not undone here.
    m_stream.reset();
    if (m_onStop)
        m_onStop(error);
}

void ScreenCaptureSystemAudioSource::handleSnapshot()
{
    // While following, a new snapshot is a chance to find the next stream; otherwise it shows
    // whether the current one is still there.
    if (m_following) {
        followIfPlaying();
        return;
    }
    if (!m_stream || !m_monitoredSinkInput || !m_directory.hasListed())
        return;
    const QList<SinkInputInfo> &inputs = m_directory.snapshot().sinkInputs;
    const bool playing = std::any_of(inputs.cbegin(), inputs.cend(),
                                     [&](const SinkInputInfo &input) { return input.index == *m_monitoredSinkInput; });
    // Some servers keep the monitor stream of a playback stream that went, hearing nothing.
    if (!playing)
        beginFollowing(std::make_exception_ptr(AudioError::noInput()));
}

void ScreenCaptureSystemAudioSource::beginFollowing(std::exception_ptr reason)
{
    qCInfo(audioLog, "The captured application's playback stream ended (%s); waiting for its next one",
           qUtf8Printable(captureErrorDescription(reason)));
    // The snapshot may still list the stream that just ended; marking it as tried keeps the search
    // from attaching to it again.
    if (m_monitoredSinkInput)
        m_triedSinkInputs.append(*m_monitoredSinkInput);
    m_monitoredSinkInput.reset();
    m_stream.reset();
    // Must be set before the search below, which returns at once when it is false.
    m_following = true;
    m_followDeadline = m_delayedCalls.schedule(followGrace, [this] { giveUpFollowing(); });
    followIfPlaying();
    // The search is over already if attach() completed without suspending. Otherwise the known
    // snapshot may be old, so a new one is requested.
    if (m_following)
        (void)m_directory.refresh();
}

void ScreenCaptureSystemAudioSource::followIfPlaying()
{
    // One attempt at a time: snapshots that arrive while a stream connects must not start a second
    // one.
    if (!m_following || m_attaching || !m_application)
        return;
    const QList<SinkInputInfo> inputs = otherApplications(m_directory.snapshot());
    const auto it = std::find_if(inputs.cbegin(), inputs.cend(), [&](const SinkInputInfo &input) {
        return m_application->owns(input) && !m_triedSinkInputs.contains(input.index);
    });
    if (it != inputs.cend())
        (void)attach(*it);
}

// Takes the stream's description by value because the caller's list is gone once this coroutine
// suspends. Failures are caught inside, as the caller discards the task.
QCoro::Task<void> ScreenCaptureSystemAudioSource::attach(SinkInputInfo input)
{
    m_attaching = true;
    // Marked before the attempt, so a failure moves on to another stream and the retries end when
    // none is left.
    m_triedSinkInputs.append(input.index);
    const quint64 generation = m_generation;
    QPointer self(this);
    std::exception_ptr failure;
    CaptureStreamPtr stream;
    try {
        stream = makeStream(applicationSpec(input));
        // Not owning: it lets forgetCapture() stop a stream that lives in this coroutine's frame.
        m_attachingStream = stream.get();
        co_await stream->start();
    } catch (...) {
        failure = std::current_exception();
    }
    // Leaves m_attaching and m_attachingStream alone: forgetCapture() has reset them, and they may
    // belong to a newer attempt by now.
    if (!self || generation != m_generation)
        co_return; // stopped or given up meanwhile: the stream goes with this frame
    m_attaching = false;
    m_attachingStream = nullptr;
    if (failure) {
        qCWarning(audioLog, "The application's next playback stream could not be captured: %s",
                  qUtf8Printable(captureErrorDescription(failure)));
        // Tries the next untried stream at once. The deadline set by beginFollowing() keeps
        // running and is not extended.
        followIfPlaying();
        co_return;
    }
    qCInfo(audioLog, "Capture follows the application to its playback stream %u", unsigned(input.index));
    m_stream = std::move(stream);
    m_monitoredSinkInput = input.index;
    // Cleared before handleSnapshot(), which then checks that the new stream is still listed. If
    // it vanished while connecting, following begins again with a new deadline.
    m_following = false;
    m_followDeadline.reset();
    // Whatever came in while the stream connected is looked at now.
    handleSnapshot();
}

void ScreenCaptureSystemAudioSource::giveUpFollowing()
{
    qCWarning(audioLog, "The captured application started no other playback stream within %lld ms",
              static_cast<long long>(followGrace.count()));
    // Done before the callback, so that a connecting stream is stopped first and a capture started
    // by the callback is left intact.
    forgetCapture();
    if (m_onStop)
        m_onStop(std::make_exception_ptr(AudioError::noInput()));
}
