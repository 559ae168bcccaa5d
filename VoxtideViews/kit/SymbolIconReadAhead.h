#pragma once

#include <QStringList>

#include <thread>

// The symbols a window's first frame draws, read on a thread of their own while the window
// is built, so that its first paint finds their drawings parsed instead of reading each of
// them on the way to that frame. A symbol the paint needs before the thread has come to it
// is read there, as without the thread, and the thread then leaves it.
//
// Made and destroyed on the main thread, once the application object exists; the destructor
// waits for the thread, on every way out.
class SymbolIconReadAhead final
{
public:
    explicit SymbolIconReadAhead(QStringList symbolNames);
    ~SymbolIconReadAhead();
    SymbolIconReadAhead(const SymbolIconReadAhead &) = delete;
    SymbolIconReadAhead &operator=(const SymbolIconReadAhead &) = delete;

    // Waits until every symbol has been read.
    void join();

private:
    std::thread m_thread;
};
