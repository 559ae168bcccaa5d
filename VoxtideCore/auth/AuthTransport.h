#pragma once

#include "api/HTTPSession.h"

#include <functional>

// The one HTTP transport of all sign-in traffic (the hosted token endpoint, the native
// Apple and e-mail sign-in steps, the refreshes and the sign-out notice), replaceable in
// one place.
//
// It hands back every answer whatever its status (`statusCode` nullopt when the answer was
// not HTTP) and throws TransportError when no answer was obtained; a cancelled request is a
// TransportError whose isCancellation() is true, one that timed out a TimeoutError, whenever
// within the time-out either came. Never log a request body or an answer body
// of these requests: they carry passwords, codes and tokens.
using AuthTransport = std::function<QCoro::Task<HTTPResponse>(HTTPRequest)>;

// The calling thread's shared HTTP session.
[[nodiscard]] AuthTransport defaultAuthTransport();
