#pragma once

#include <QObject>

#include <chrono>
#include <functional>

// Work that the main window's first frame does not need (loading a backend, asking a
// server, warming a cache), kept off the way to that frame. While the app's start holds
// the gate, from before it makes the main window until that window's first paint has
// reached the screen, work handed here waits; once the gate is open, or when nothing ever
// held it (tests, tools), work runs on a later turn of the event loop. Either way it never
// runs inside run(), and it runs in the order it was handed over.
//
// Main thread only.
namespace AfterFirstPaint {

// Runs `work` on a later turn of the event loop, after the first paint when the gate is
// held. Dropped when `context` is destroyed first.
void run(QObject *context, std::function<void()> work);

// Closes the gate. It opens on open(), or by itself after `limit`, so that a window the
// desktop never maps (or a start that shows none) does not keep the work waiting forever.
void hold(std::chrono::milliseconds limit);

// Opens the gate: every waiting piece of work is queued, in order, for the next turns.
// Harmless when the gate is open already.
void open();

[[nodiscard]] bool isHeld();

// Puts the gate back as a process that never held it has it: open, with nothing waiting
// (the waiting work is dropped, not run) and no limit pending. Tests run many cases in one
// process; the app never calls this.
void reset();

} // namespace AfterFirstPaint
