#pragma once

#include "api/HTTPSession.h"
#include "app/UpdateCheckResult.h"
#include "model/AppDistribution.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

// The software updater of the directly distributed edition: on the user's request it reads
// the update feed, compares its releases with this build and says what it found
// (checkFinished). Installing is left to the system's package manager, so there is no
// download and no relaunch here. In the store edition it exists but stays inert: it can
// never check, and a check does nothing.
//
// The application's delegate makes the one updater and keeps it for the life of the process;
// shared() finds it for the update-required screen. Main thread only.
class AppUpdater final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppUpdater)

public:
    struct Configuration
    {
        AppDistribution distribution = AppDistribution::appStore;
        QUrl feedUrl;
        QString currentVersion;
        HTTPSession http;
    };

    explicit AppUpdater(Configuration configuration, QObject *parent = nullptr);
    ~AppUpdater() override;

    // The updater of the direct edition while it lives; none in the store edition.
    [[nodiscard]] static AppUpdater *shared();

    // Whether the user may start a check now: in the direct edition, while none runs.
    [[nodiscard]] bool canCheckForUpdates() const { return m_canCheck; }

    // The user's check. Does nothing in the store edition or while a check runs; otherwise
    // checkFinished follows, once.
    void checkForUpdates();

    // The check itself, for whoever wants its result (checkForUpdates() hands it on).
    // Never throws: a failure is the result's.
    [[nodiscard]] QCoro::Task<UpdateCheckResult> check() const;

    // Where the feed is read from: the build's setting, or below the back end's base URL
    // ("updates/appcast.xml") when the setting is empty. Pure.
    [[nodiscard]] static QUrl feedAddress(const QString &buildSetting, const QUrl &apiBaseUrl);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const UpdateCheckResult &result);

private:
    QCoro::Task<void> runCheck();
    void setCanCheck(bool canCheck);

    Configuration m_configuration;
    bool m_canCheck = false;
};
