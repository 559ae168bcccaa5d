/*
 * Checks an update feed for a version newer than the running one and reports the outcome as a
 * signal. checkForUpdates() closes the gate, runCheck() awaits check() and reopens it, so one
 * updater has at most one such check running. Feed, transport and other standard exceptions are
 * turned into a failed result with a text for the user.
 */
#include "app/AppUpdater.h"

#include <QLoggingCategory>
#include <QNetworkRequest>

namespace {

Q_LOGGING_CATEGORY(updaterLog, "com.voxtide.updates")

QPointer<AppUpdater> &sharedUpdater()
{
    // A QPointer clears itself when its object is destroyed, so shared() then gives null rather
    // than a dangling pointer.
    static QPointer<AppUpdater> updater;
    return updater;
}

// The feed says what to offer and where to get it, so it is read only over a secure
// connection, or from this computer (the stand-in, a local mirror).
bool isTrustedFeedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    return url.scheme() == u"http" && (url.host() == u"127.0.0.1" || url.host() == u"localhost" || url.host() == u"::1");
}

} // namespace

AppUpdater::AppUpdater(Configuration configuration, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
{
    // For another channel the updater neither registers itself as the shared one nor enables
    // checking.
    if (m_configuration.distribution != AppDistribution::direct)
        return;
    sharedUpdater() = this;
    m_canCheck = true;
}

AppUpdater::~AppUpdater() = default;

AppUpdater *AppUpdater::shared()
{
    return sharedUpdater().data();
}

QUrl AppUpdater::feedAddress(const QString &buildSetting, const QUrl &apiBaseUrl)
{
    // A build setting wins over the API address. Text that strict parsing rejects gives an invalid
    // URL, which check() refuses before any request.
    if (!buildSetting.isEmpty())
        return QUrl(buildSetting, QUrl::StrictMode);
    QUrl base = apiBaseUrl;
    QString path = base.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    base.setPath(path + QStringLiteral("updates/appcast.xml"));
    return base;
}

void AppUpdater::checkForUpdates()
{
    if (!m_canCheck)
        return;
    setCanCheck(false);
    (void)runCheck();
}

QCoro::Task<void> AppUpdater::runCheck()
{
    const QPointer<AppUpdater> self(this);
    const UpdateCheckResult result = co_await check();
    if (!self)
        co_return;
    // Reopened before the result is announced, so a listener of checkFinished may start the next
    // check directly.
    setCanCheck(true);
    Q_EMIT checkFinished(result);
}

QCoro::Task<UpdateCheckResult> AppUpdater::check() const
{
    // Copied into the coroutine, which can then finish without reading the updater again if that
    // is destroyed during the download.
    const Configuration configuration = m_configuration;
    const QString current = configuration.currentVersion;
    if (!isTrustedFeedAddress(configuration.feedUrl))
        co_return UpdateCheckResult::failed(current, QStringLiteral("The update feed’s address is not a secure one."));
    HTTPRequest request;
    request.request = QNetworkRequest(configuration.feedUrl);
    request.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.method = QByteArrayLiteral("GET");
    QByteArray body;
    HTTPSession::BodySink sink{
        [](const HTTPResponse &) {},
        [&body](QByteArrayView bytes) {
            // Tested before appending, so the body never grows past the limit; a feed of exactly
            // maxBytes is still accepted.
            if (body.size() + bytes.size() > UpdateFeed::maxBytes)
                throw UpdateFeedError(
                    QStringLiteral("The update feed is larger than %1 KB.").arg(UpdateFeed::maxBytes / 1024));
            body.append(bytes);
        }};
    try {
        const HTTPResponse response = co_await configuration.http.download(request, sink);
        // A response without a status fails too, as does a 304, which lies outside 200 to 299.
        if (!response.statusCode || *response.statusCode < 200 || *response.statusCode > 299)
            co_return UpdateCheckResult::failed(
                current, QStringLiteral("The update feed could not be fetched (HTTP status %1).")
                             .arg(response.statusCode ? QString::number(*response.statusCode) : QStringLiteral("none")));
        const UpdateFeed feed = UpdateFeed::parse(body);
        if (std::optional<UpdateFeedItem> offer = feed.newestAfter(current))
            co_return UpdateCheckResult::available(current, std::move(*offer));
        co_return UpdateCheckResult::upToDate(current);
    } catch (const UpdateFeedError &error) {
        qCWarning(updaterLog, "update feed unreadable: %s", error.what());
        co_return UpdateCheckResult::failed(current, error.message());
    } catch (const TransportError &error) {
        qCWarning(updaterLog, "update feed not reached: %s", error.what());
        co_return UpdateCheckResult::failed(current,
                                            QStringLiteral("The update feed could not be reached: %1").arg(error.message()));
    } catch (const std::exception &error) {
        // The detail goes to the log only; the user gets a general text.
        qCWarning(updaterLog, "update check failed: %s", error.what());
        co_return UpdateCheckResult::failed(current, QStringLiteral("The update check failed."));
    }
}

void AppUpdater::setCanCheck(bool canCheck)
{
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}
