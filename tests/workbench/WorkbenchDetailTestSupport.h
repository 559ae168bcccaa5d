#pragma once

#include "workbench/WorkbenchNavigation.h"
#include "support/TestStrings.h"

// Short spellings of the details a navigation path holds.
namespace WorkbenchDetailTest {

inline WorkbenchDetail rec(const char *id)
{
    return WorkbenchDetail::recording(s(id));
}

inline WorkbenchDetail note(const char *id)
{
    return WorkbenchDetail::note(s(id));
}

} // namespace WorkbenchDetailTest
