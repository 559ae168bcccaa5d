#pragma once

#include "app/AppSession.h"
#include "auth/AuthTransport.h"
#include "auth/HostedAuthManager.h"
#include "auth/FakeAuthClock.h"
#include "auth/InMemorySecretStore.h"
#include "auth/KeychainTokenStore.h"
#include "auth/TestJwt.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackController.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "support/PendingEvents.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"
#include "workspace/FakeWorkbenchPlatform.h"
#include "workbench/WorkbenchModel.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// An application session on the stand-in back end, for the fixtures that test one: the
// sign-in manager keeps its session in an in-memory secret store, the model runs on fake
// platform services except for the live session's socket (the real websocket, so that the
// stand-in sees what the service would), and everything the model stores lives in a
// temporary home. build() makes the session; the harness takes it down before the stores.
class AppSessionHarness
{
public:
    explicit AppSessionHarness(QString anonymousOwner)
        : anonymousOwnerID(std::move(anonymousOwner))
    {
        platform.realSockets = true;
        defaults = std::make_unique<UserDefaults>(home.filePath(s("Voxtide/Voxtide.json")));
        noteStore = std::make_unique<LocalNoteStore>(home.filePath(s("notes")));
        playback = std::make_unique<PlaybackController>(
            [](const QUrl &) { return std::make_shared<FakeAudioPlayer>(60); });
    }

    ~AppSessionHarness()
    {
        session.reset();
        // Lets work the session and the model queued run out before the stores go.
        processPendingEvents();
        playback.reset();
        noteStore.reset();
        defaults.reset();
    }

    AppSessionHarness(const AppSessionHarness &) = delete;
    AppSessionHarness &operator=(const AppSessionHarness &) = delete;

    // The session, its sign-in offering `providers` and keeping its session in `secrets`.
    AppSession &build(QSet<HostedAuthProvider> providers)
    {
        auto model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, std::nullopt,
                                                      HTTPSession(), *noteStore, anonymousOwnerID, playback.get(),
                                                      *defaults, platform);
        const KeychainTokenStore store(secrets);
        SignInDependencies dependencies;
        dependencies.dataForRequest = defaultAuthTransport();
        dependencies.loadSession = [store] { return store.load(); };
        dependencies.saveSession = [store](StoredAuthSession stored) { (void)store.save(std::move(stored)); };
        dependencies.deleteSession = [store] { (void)store.remove(); };
        dependencies.deleteSessionOffMain = [store]() -> QCoro::Task<void> { co_await store.remove(); };
        auto auth = std::make_unique<HostedAuthManager>(
            HostedAuthManager::Configuration{backend.origin(), s("5tandin0c1ient0identif1er0"),
                                              QUrl(s("voxtide://oauth/callback")), s("voxtide"),
                                              backend.apiBaseURL(), std::move(providers)},
            std::move(dependencies), clock);
        session = std::make_unique<AppSession>(std::move(model), std::move(auth),
                                               std::make_unique<AppPreferences>(*defaults));
        return *session;
    }

    // Signs the built session in as Ada Lovelace (ada@uni.test), the e-mail sign-in's token
    // accepted by the stand-in, as a finished sign-in would.
    void signInAsAda()
    {
        const QString token = backend.acceptToken(
            s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}, {s("name"), s("Ada Lovelace")}}));
        session->auth().adoptTokenResponse(
            TokenResponse{token, s("eml1.r"), 3600,
                          AuthTest::jwt(QJsonObject{{s("name"), s("Ada Lovelace")}, {s("email"), s("ada@uni.test")}})},
            std::nullopt, std::nullopt);
    }

    const QString anonymousOwnerID;
    QTemporaryDir home;
    StandInBackend backend;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    FakeAuthClock clock{QDateTime::currentDateTimeUtc()};
    FakeWorkbenchPlatform platform;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalNoteStore> noteStore;
    std::unique_ptr<PlaybackController> playback;
    std::unique_ptr<AppSession> session;
};
