#pragma once

#include "model/LiveOutlinePoint.h"

#include <QColor>

class QListView;
class ViewEnvironment;

// The colour of an outline level, wherever it marks something (a caption row, a chip, a
// point's bar): red for high, orange for medium, the secondary label colour for low, the
// accent for a note.
[[nodiscard]] QColor outlineLevelColor(LiveOutlineLevel level, const ViewEnvironment &environment);

// Sets up a list whose rows a delegate paints and that is as tall as its rows (its host
// scrolls): no selection, frame, scroll bars or background of its own, rows as tall as
// their text wraps at the width.
void setUpPaintedRowList(QListView &list);
