#include "audio/PulseDeviceDirectory.h"

#include "audio/PulseContext.h"
#include "audio/PulseProperties.h"
#include "foundation/PollUntil.h"

#include <QPointer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <vector>

using namespace std::chrono_literals;

// One round of introspection. Its callbacks run on the PulseAudio thread, with the
// main loop's lock held.
struct PulseDeviceDirectory::Query
{
    PulseDeviceDirectory *owner = nullptr;
    pa_context *context = nullptr;
    quint64 serial = 0;
    int pending = 0;
    AudioDeviceSnapshot snapshot;
    std::vector<pa_operation *> operations;
    bool complete = false;

    void track(pa_operation *operation)
    {
        if (operation) {
            operations.push_back(operation);
            ++pending;
        }
    }

    void finishOne()
    {
        if (--pending == 0)
            owner->finishQuery(this);
    }

    ~Query()
    {
        // A round cut short must not call back into a directory that may be gone; a
        // complete one has nothing left to call.
        for (pa_operation *operation : operations) {
            if (!complete)
                pa_operation_cancel(operation);
            pa_operation_unref(operation);
        }
    }
};

namespace {

template <typename QueryType>
QueryType *asQuery(void *userdata)
{
    return static_cast<QueryType *>(userdata);
}

} // namespace

PulseDeviceDirectory::PulseDeviceDirectory(PulseContext &context, QObject *parent)
    : AudioDeviceDirectory(parent)
    , m_context(context)
{
    connect(&m_context, &PulseContext::ready, this, &PulseDeviceDirectory::subscribe);
    connect(&m_context, &PulseContext::disconnected, this, [this] {
        {
            PulseContext::Lock lock(m_context);
            cancelQuery();
        }
        // Without a server there are no devices; capture learns of it from its streams.
        publish(AudioDeviceSnapshot{});
    });
    if (m_context.isReady())
        subscribe();
}

PulseDeviceDirectory::~PulseDeviceDirectory()
{
    PulseContext::Lock lock(m_context);
    if (pa_context *context = m_context.context())
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
    cancelQuery();
}

QCoro::Task<void> PulseDeviceDirectory::refresh()
{
    if (!m_context.isReady())
        co_return;
    quint64 wanted = 0;
    {
        PulseContext::Lock lock(m_context);
        wanted = ++m_requestedSerial;
        requestQuery();
    }
    QPointer self(this);
    std::function<bool()> condition
        = [self, wanted] { return !self || self->m_deliveredSerial >= wanted || !self->m_context.isReady(); };
    co_await pollUntil(std::move(condition), 2s);
}

void PulseDeviceDirectory::subscribe()
{
    PulseContext::Lock lock(m_context);
    pa_context *context = m_context.context();
    if (!context)
        return;
    cancelQuery();
    pa_context_set_subscribe_callback(
        context,
        // Runs on the PulseAudio thread; must not block.
        [](pa_context *, pa_subscription_event_type_t, uint32_t, void *userdata) {
            auto *self = static_cast<PulseDeviceDirectory *>(userdata);
            ++self->m_requestedSerial;
            self->requestQuery();
        },
        this);
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                                             | PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT
                                             | PA_SUBSCRIPTION_MASK_SERVER);
    if (pa_operation *operation = pa_context_subscribe(context, mask, nullptr, nullptr))
        pa_operation_unref(operation);
    ++m_requestedSerial;
    requestQuery();
}

void PulseDeviceDirectory::requestQuery()
{
    if (m_query) {
        m_queryAgain = true; // one more round once this one is done covers every event meanwhile
        return;
    }
    startQuery();
}

void PulseDeviceDirectory::startQuery()
{
    pa_context *context = m_context.context();
    if (!context)
        return;
    m_queryAgain = false;
    m_query = std::make_unique<Query>();
    Query *query = m_query.get();
    query->owner = this;
    query->context = context;
    query->serial = m_requestedSerial;
    // Count this function itself as pending so that a list answered at once cannot
    // finish the round before the other requests are out.
    query->pending = 1;

    query->track(pa_context_get_server_info(
        context,
        [](pa_context *, const pa_server_info *info, void *userdata) {
            auto *q = asQuery<Query>(userdata);
            if (info) {
                q->snapshot.defaultSourceName = QString::fromUtf8(info->default_source_name);
                q->snapshot.defaultSinkName = QString::fromUtf8(info->default_sink_name);
            }
            q->finishOne();
        },
        query));
    query->track(pa_context_get_source_info_list(
        context,
        [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
            auto *q = asQuery<Query>(userdata);
            if (eol != 0) {
                q->finishOne();
                return;
            }
            AudioSourceInfo source;
            source.index = info->index;
            source.name = QString::fromUtf8(info->name);
            source.description = QString::fromUtf8(info->description);
            source.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
            source.sampleRate = int(info->sample_spec.rate);
            source.channels = int(info->sample_spec.channels);
            source.properties = pulseProperties(info->proplist);
            q->snapshot.sources.append(std::move(source));
        },
        query));
    query->track(pa_context_get_sink_info_list(
        context,
        [](pa_context *, const pa_sink_info *info, int eol, void *userdata) {
            auto *q = asQuery<Query>(userdata);
            if (eol != 0) {
                q->finishOne();
                return;
            }
            q->snapshot.sinks.append(AudioSinkInfo{info->index, QString::fromUtf8(info->name),
                                                   QString::fromUtf8(info->monitor_source_name)});
        },
        query));
    query->track(pa_context_get_sink_input_info_list(
        context,
        [](pa_context *, const pa_sink_input_info *info, int eol, void *userdata) {
            auto *q = asQuery<Query>(userdata);
            if (eol != 0) {
                q->finishOne();
                return;
            }
            SinkInputInfo input;
            input.index = info->index;
            input.sinkIndex = info->sink;
            if (info->client != PA_INVALID_INDEX)
                input.clientIndex = info->client;
            input.properties = pulseProperties(info->proplist);
            q->snapshot.sinkInputs.append(std::move(input));
        },
        query));
    query->track(pa_context_get_source_output_info_list(
        context,
        [](pa_context *, const pa_source_output_info *info, int eol, void *userdata) {
            auto *q = asQuery<Query>(userdata);
            if (eol != 0) {
                q->finishOne();
                return;
            }
            SourceOutputInfo output;
            output.index = info->index;
            output.sourceIndex = info->source;
            if (info->client != PA_INVALID_INDEX)
                output.clientIndex = info->client;
            q->snapshot.sourceOutputs.append(output);
        },
        query));
    query->finishOne();
}

// Runs on the PulseAudio thread (or under the lock on the main thread); must not block.
void PulseDeviceDirectory::finishQuery(Query *query)
{
    const uint32_t clientIndex = pa_context_get_index(query->context);
    if (clientIndex != PA_INVALID_INDEX)
        query->snapshot.ownClientIndex = clientIndex;
    const quint64 serial = query->serial;
    // The directory can only be destroyed after taking the lock this callback holds, and
    // its destruction drops the call; a QPointer must not be made on this thread.
    QMetaObject::invokeMethod(
        this,
        [this, serial, snapshot = std::move(query->snapshot)]() mutable {
            m_deliveredSerial = std::max(m_deliveredSerial, serial);
            publish(std::move(snapshot));
            Q_EMIT snapshotDelivered();
        },
        Qt::QueuedConnection);
    // The round is over and every operation has made its last call, so it can go even
    // from inside that call: libpulse holds its own reference while calling back.
    query->complete = true;
    std::unique_ptr<Query> finished = std::move(m_query);
    if (m_queryAgain)
        startQuery();
}

void PulseDeviceDirectory::cancelQuery()
{
    m_query.reset();
    m_queryAgain = false;
}
