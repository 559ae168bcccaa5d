#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The icon of a menu entry: the symbol in `color`, 16 points square, sharp on high-density
// screens. Drawn the first time the open menu shows the entry: menus are rebuilt on every
// change of what they show, mostly while they are closed. Main thread only.
[[nodiscard]] QIcon menuSymbolIcon(const QString &symbol, const QColor &color);
