#pragma once

#include <QIcon>

#include <functional>

// An icon made the first time something draws or measures it: `make` runs then, once, and
// every pixmap, size and paint comes from the icon it returns, exactly as if that icon had
// been set in the first place. For the rows of a menu that is rebuilt while it is closed
// (and at the start, before the window's first frame), where drawing a symbol into a
// pixmap for each row costs more than the rows themselves.
//
// Main thread only.
[[nodiscard]] QIcon deferredIcon(std::function<QIcon()> make);
