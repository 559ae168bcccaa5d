#include "FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

FontConfigWarmUp::FontConfigWarmUp()
    // FcInit() sets the current configuration once, atomically; a second caller either
    // finds it or loads one of its own and drops it.
    : m_thread([] { (void)FcInit(); })
{
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    join();
}

void FontConfigWarmUp::join()
{
    if (m_thread.joinable())
        m_thread.join();
}
