#pragma once

#include <thread>

// Fontconfig's start (parsing its configuration and mapping the font caches, some 6 ms)
// runs on a thread of its own from the top of main, while Qt connects to the display, where
// the main thread mostly waits on the X server; Qt's font database then finds the
// configuration loaded when the window's first text needs a font.
//
// join() waits for it: called once the application object exists and before anything can
// ask for a font, so that Qt's own start of fontconfig never races this one and loads the
// configuration a second time. The destructor joins as well, on every way out of main.
class FontConfigWarmUp final
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    void join();

private:
    std::thread m_thread;
};
