#pragma once

// A client talking to the stand-in over loopback, with one signed-in account ("user-1",
// token "tok-1") and helpers to catch the failure of an operation.
#include "api/SessionAPIClient.h"
#include "support/APIFailure.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <gtest/gtest.h>

#include <memory>

class StandInClientTest : public ::testing::Test
{
protected:
    StandInClientTest()
    {
        manager.setProxy(QNetworkProxy::NoProxy);
        backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1"));
    }

    [[nodiscard]] SessionAPIClient client(std::optional<QString> token = QStringLiteral("tok-1"),
                                          std::optional<QString> user = QStringLiteral("user-1")) const
    {
        return SessionAPIClient{backend.apiBaseURL(), std::move(user), std::move(token), HTTPSession(&manager)};
    }

    // A guest: no token, the anonymous owner in "x-user-id".
    [[nodiscard]] SessionAPIClient guestClient() const
    {
        return client(std::nullopt, QStringLiteral("guest:0b5e1c1e-7d0a-4a0c-9d53-0f4b8f1d2c3a"));
    }

    // The error `task` fails with; a test failure when it succeeds or fails otherwise.
    template <typename T>
    APIClientError failureOf(QCoro::Task<T> task)
    {
        return apiFailure(std::move(task));
    }

    [[nodiscard]] static QJsonObject jsonObject(const QByteArray &bytes)
    {
        return QJsonDocument::fromJson(bytes).object();
    }

    // A recording's exported audio as the download handed it over: the bytes, gathered
    // piece by piece, and the content type.
    struct DownloadedAudio
    {
        QByteArray bytes;
        std::optional<QString> contentType;
        friend bool operator==(const DownloadedAudio &, const DownloadedAudio &) = default;
    };

    // A sink that keeps what it is handed in `bytes`.
    [[nodiscard]] static HTTPSession::BodySink collectingSink(std::shared_ptr<QByteArray> bytes)
    {
        return HTTPSession::BodySink{{}, [bytes](QByteArrayView piece) { bytes->append(piece); }};
    }

    [[nodiscard]] static DownloadedAudio download(const SessionAPIClient &client, const QString &id,
                                                  HTTPSession::DownloadProgress progress = {})
    {
        auto bytes = std::make_shared<QByteArray>();
        std::optional<QString> contentType =
            runCoro(client.downloadRecordingAudio(id, collectingSink(bytes), std::move(progress)));
        return DownloadedAudio{*bytes, std::move(contentType)};
    }

    // "/api/" + `path`
    [[nodiscard]] static QByteArray apiPath(const QByteArray &path) { return "/api/" + path; }

    StandInBackend backend;
    mutable QNetworkAccessManager manager;
};
