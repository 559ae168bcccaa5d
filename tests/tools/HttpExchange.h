#pragma once

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <memory>
#include <optional>

// What a client saw of one exchange with the stand-in.
struct HttpOutcome
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0; // 0 when no answer arrived
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const
    {
        for (const auto &[headerName, value] : headers) {
            if (QByteArrayView(headerName).compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }
};

// A manager that never goes through a proxy, whatever the environment says.
inline std::unique_ptr<QNetworkAccessManager> loopbackManager()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy::NoProxy);
    return manager;
}

[[nodiscard]] inline QCoro::Task<HttpOutcome> exchange(QNetworkAccessManager *manager, QNetworkRequest request,
                                                       QByteArray method, QByteArray body = {})
{
    std::unique_ptr<QNetworkReply> reply(manager->sendCustomRequest(request, method, body));
    co_await reply.get();
    HttpOutcome outcome;
    outcome.error = reply->error();
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.body = reply->readAll();
    outcome.headers = reply->rawHeaderPairs();
    co_return outcome;
}

[[nodiscard]] inline QNetworkRequest requestFor(QUrl url)
{
    QNetworkRequest request(url);
    // Tests look at the answer itself, so redirects are not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}
