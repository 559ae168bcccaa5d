/*
 * Sends each sign-in request through an HTTPSession and hands its answer back unchanged.
 */
#include "auth/AuthTransport.h"

namespace {

QCoro::Task<HTTPResponse> sendThroughSharedSession(HTTPRequest request)
{
    co_return co_await HTTPSession().data(std::move(request));
}

} // namespace

AuthTransport defaultAuthTransport()
{
    return &sendThroughSharedSession;
}
