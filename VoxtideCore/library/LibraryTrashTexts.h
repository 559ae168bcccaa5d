#pragma once

#include "model/LibraryContainerKind.h"
#include "model/LibraryCounts.h"

#include <QString>

// The library notice after a course or notebook moved to Recently Deleted: what moved with
// it, leaving out what was already there ("The course and its 2 notebooks, 6 notes and
// 2 recordings moved to Recently Deleted. You can restore them for 30 days."). Pure.
[[nodiscard]] QString trashedGroupNotice(LibraryContainerKind kind, const LibraryCounts &counts);
