#pragma once

// What the tests of the model's library operations share: the model signed in against the
// stand-in back end (optionally through a network access of the test's own), and courses
// and notebooks made on the stand-in as the signed-in user would make them.

#include "workbench/WorkbenchModelTestSupport.h"

#include "auth/AuthManagerTestSupport.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <chrono>
#include <memory>

namespace LibraryModelTest {

using namespace std::chrono_literals;

// Counts the GET requests whose path ends in `suffix` that are sent and not yet answered,
// and the most there ever were at once.
class CountingNetworkAccess final : public QNetworkAccessManager
{
public:
    explicit CountingNetworkAccess(QString suffix)
        : m_suffix(std::move(suffix))
    {
    }
    int inFlight = 0;
    int mostInFlight = 0;
    int started = 0;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *body) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, body);
        if (operation == GetOperation && request.url().path().endsWith(m_suffix)) {
            ++started;
            mostInFlight = std::max(mostInFlight, ++inFlight);
            connect(reply, &QNetworkReply::finished, this, [this] { --inFlight; });
        }
        return reply;
    }

private:
    QString m_suffix;
};

class LibraryModelTest : public WorkbenchTest::ModelTest
{
protected:
    // Signed in as `user` against the stand-in.
    WorkbenchModel &signedIn(const QString &user = QStringLiteral("user-1"), HTTPSession session = HTTPSession())
    {
        model.reset();
        settle();
        const QString token = backend.acceptToken(user, AuthTest::jwt(QJsonObject{{s("sub"), user}}));
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, std::move(session),
                                                 *noteStore, anonymousOwnerID, playback.get(), *defaults, platform);
        awaitStartUp(*model);
        return *model;
    }

    // The model's client: the signed-in user's.
    [[nodiscard]] SessionAPIClient client() const { return model->account().apiClient(); }

    RemoteCourseSpace course(const QString &name) { return runCoro(client().createCourseSpace(name)); }
    RemoteNotebook notebook(const QString &name, const QString &courseID)
    {
        return runCoro(client().createNotebook(name, courseID));
    }

    [[nodiscard]] qsizetype requestsTo(const QByteArray &method, const QByteArray &path) const
    {
        const QList<RecordedRequest> sent = backend.requests();
        return std::ranges::count_if(
            sent, [&](const RecordedRequest &r) { return r.method == method && r.path() == "/api" + path; });
    }

    // Containers of the stand-in, purged ones left out, by kind.
    [[nodiscard]] int storedContainers(LibraryContainerKind kind) const
    {
        int count = 0;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            for (const LibraryState::Container &c : std::as_const(state.library.containers))
                count += c.kind == kind && !c.purged ? 1 : 0;
        });
        return count;
    }

    StandInBackend backend;
};

// Another computer signed in to user-1's account, with a data folder of its own at
// `folder`: its model lists the same cloud library.
class SecondDevice
{
public:
    SecondDevice(StandInBackend &backend, const QString &folder, const QString &anonymousOwnerID)
        : defaults(folder + QStringLiteral("/Voxtide/Voxtide.json"))
        , notes(folder + QStringLiteral("/notes"))
        , playback([](const QUrl &) { return std::make_shared<FakeAudioPlayer>(60); })
    {
        const QString user = QStringLiteral("user-1");
        const QString token = backend.acceptToken(user, AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), user}}));
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, HTTPSession(), notes,
                                                 anonymousOwnerID, &playback, defaults, platform);
        processPendingEvents();
    }
    ~SecondDevice()
    {
        model.reset();
        // Lets work the model queued run out before its stores go.
        processPendingEvents();
    }
    SecondDevice(const SecondDevice &) = delete;
    SecondDevice &operator=(const SecondDevice &) = delete;

    FakeWorkbenchPlatform platform;
    UserDefaults defaults;
    LocalNoteStore notes;
    PlaybackController playback;
    std::unique_ptr<WorkbenchModel> model;
};

// Awaits `task` and keeps its result in `out`, for a test that runs two at once.
template <class T>
QCoro::Task<void> awaitInto(QCoro::Task<T> task, std::optional<T> &out)
{
    out = co_await std::move(task);
}

[[nodiscard]] inline QStringList names(const std::vector<RemoteCourseSpace> &courses)
{
    QStringList out;
    for (const RemoteCourseSpace &c : courses)
        out.append(c.name);
    return out;
}

[[nodiscard]] inline QStringList names(const std::vector<RemoteNotebook> &notebooks)
{
    QStringList out;
    for (const RemoteNotebook &n : notebooks)
        out.append(n.name);
    return out;
}

} // namespace LibraryModelTest
