#pragma once

// What the benchmark programs that start the app itself share (AppBenchMain.cpp holds
// their main): a Secret Service of the program's own, made before anything in the process
// opens the session bus, so that the keyring's bus, and the accessibility bus it starts,
// are the program's and never the user's. Main thread only.

#include <QString>

#include <chrono>
#include <functional>
#include <vector>

class PrivateKeyring;

namespace AppBench {

// The program's keyring; null when there is none, and keyringProblem() says why.
[[nodiscard]] PrivateKeyring *keyring();
[[nodiscard]] QString keyringProblem();

// Runs the event loop until `done`; false when `timeout` passed first.
[[nodiscard]] bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout);
// Runs the event loop for `duration`: the children's output is read meanwhile.
void spin(std::chrono::milliseconds duration);

// The median of `values`; 0 when there are none.
[[nodiscard]] double median(std::vector<double> values);

} // namespace AppBench
