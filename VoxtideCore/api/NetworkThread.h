#pragma once

class QObject;

// A thread of its own for long runs of requests, such as a listing's hundred pages: their
// replies are read and handled there instead of between the frames the main thread paints.
// Started on first use; stopped, and its manager deleted, when the application object goes.
namespace NetworkThread {

// An object living on the network thread, to hand coroutines to (see ThreadHop). Call with
// the application object alive.
[[nodiscard]] QObject *context();

} // namespace NetworkThread
