/*
 * Asks glibc to trim its heap; elsewhere it does nothing.
 */
#include "foundation/FreeHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnFreeHeapToSystem() noexcept
{
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}
