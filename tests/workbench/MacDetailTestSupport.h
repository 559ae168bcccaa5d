#pragma once

#include "workbench/MacNavigation.h"
#include "support/TestStrings.h"

// Short spellings of the details a navigation path holds.
namespace MacDetailTest {

inline MacDetail rec(const char *id)
{
    return MacDetail::recording(s(id));
}

inline MacDetail note(const char *id)
{
    return MacDetail::note(s(id));
}

} // namespace MacDetailTest
