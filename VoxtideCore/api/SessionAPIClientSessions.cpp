#include "api/SessionAPIClient.h"

QCoro::Task<void> SessionAPIClient::endSession(QString id) const
{
    const QUrl url = endpointURL(u"v1/sessions", {id});
    co_await send(standardRequest("DELETE", url));
}
