#pragma once

// What the benchmark programs that start the app itself share (AppBenchMain.cpp holds
// their main): a Secret Service of the program's own, made before anything in the process
// opens the session bus, so that the keyring's bus, and the accessibility bus it starts,
// are the program's and never the user's. Main thread only.

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <vector>

class PrivateKeyring;

namespace benchmark {
class State;
}

namespace AppBench {

// The program's keyring; null when there is none, and keyringProblem() says why.
[[nodiscard]] PrivateKeyring *keyring();
[[nodiscard]] QString keyringProblem();
// The program's keyring; null when there is none, and `state` is then skipped saying why.
[[nodiscard]] PrivateKeyring *keyringOrSkip(benchmark::State &state);

// Runs the event loop until `done`; false when `timeout` passed first.
[[nodiscard]] bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout);
// Runs the event loop for `duration`: the children's output is read meanwhile.
void spin(std::chrono::milliseconds duration);

// A runtime folder (XDG_RUNTIME_DIR) of the app's own, private to the user and in memory
// where the machine has a memory-backed folder, as a desktop's login makes it: in one
// shared with another copy of the app running on this machine, the app would find that
// copy's instance socket, hand over to it and quit; and one on disk would have its instance
// lock and socket wait for flushes that no student's start waits for.
class RuntimeFolder final
{
public:
    RuntimeFolder();
    // Whether the folder was made, with no access for others.
    [[nodiscard]] bool isValid() const { return m_valid; }
    [[nodiscard]] QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    bool m_valid = false;
};

// The median of `values`; 0 when there are none.
[[nodiscard]] double median(std::vector<double> values);

} // namespace AppBench
