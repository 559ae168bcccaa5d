#pragma once

#include "model/AccountRestriction.h"
#include "model/SessionConflict.h"

#include <ostream>

// Failures name the restriction or conflict by its id, each on one line.
inline void PrintTo(const AccountRestriction &restriction, std::ostream *os)
{
    *os << qPrintable(restriction.id().replace(u'\n', u'|'));
}

inline void PrintTo(const SessionConflict &conflict, std::ostream *os)
{
    *os << "conflict " << qPrintable(conflict.id());
}
