/*
 * Points real API clients at an in-process back end, so a call crosses HTTP and can be judged both
 * by its result and by the request that arrived. SetUp registers the tokens before any call; a
 * test then seeds server state, runs the client and reads the recorded requests. Server state is
 * changed through backend.onServerThread, while the clients share one network manager.
 */
#pragma once

// What the recording, library and paging endpoint tests share: the stand-in with two
// signed-in accounts, a client for either, and helpers to seed and to catch failures.
#include "api/SessionAPIClient.h"
#include "foundation/WireDate.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>

class LibraryEndpoints : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1"));
        backend.acceptToken(QStringLiteral("user-2"), QStringLiteral("tok-2"));
    }

    // Takes the token before the user, the reverse of the constructor's order; both have the same
    // type, so a swapped pair would still compile.
    [[nodiscard]] SessionAPIClient client(std::optional<QString> token = QStringLiteral("tok-1"),
                                          std::optional<QString> user = QStringLiteral("user-1")) const
    {
        return SessionAPIClient{backend.apiBaseURL(), std::move(user), std::move(token), HTTPSession(&manager)};
    }

    [[nodiscard]] static QDateTime at(const char *iso) { return *WireDate::parseISO8601(QString::fromLatin1(iso)); }

    [[nodiscard]] static RemoteRecording recording(const QString &id, const QDateTime &createdAt,
                                                   QString status = QStringLiteral("ended"))
    {
        RemoteRecording r;
        r.id = id;
        r.createdAt = createdAt;
        r.durationMs = 60'000;
        r.status = std::move(status);
        r.hasAudio = true;
        r.updatedAt = createdAt;
        return r;
    }

    void seed(const QString &owner, const RemoteRecording &record)
    {
        backend.onServerThread([&](StandInServer &, StandInState &state) { state.recordings.seed(owner, record); });
    }

    void onLibrary(const std::function<void(LibraryState &)> &change)
    {
        backend.onServerThread([&](StandInServer &, StandInState &state) { change(state.library); });
    }

    // Runs `run` and returns the APIClientError it throws; a run that succeeds fails
    // the test.
    template <typename Run> APIClientError failure(Run run)
    {
        // Catches APIClientError alone; an exception of another type passes through and GoogleTest
        // reports it.
        try {
            run();
        } catch (const APIClientError &error) {
            return error;
        }
        // ADD_FAILURE, unlike FAIL, may be used in a function that returns a value; the error
        // returned next only satisfies the signature.
        ADD_FAILURE() << "the operation succeeded";
        return APIClientError::noAcceptedTargets();
    }

    [[nodiscard]] RecordedRequest lastRequest() const
    {
        const QList<RecordedRequest> requests = backend.requests();
        if (requests.isEmpty()) {
            ADD_FAILURE() << "no request reached the stand-in";
            return {};
        }
        return requests.last();
    }

    StandInBackend backend;
    // Mutable because the const client() hands out a non-const pointer to it. Declared after
    // backend, so it is destroyed first.
    mutable QNetworkAccessManager manager;
};
