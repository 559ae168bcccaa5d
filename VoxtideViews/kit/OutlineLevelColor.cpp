/*
 * Gives outline levels their colours and prepares list views for rows painted by a delegate. The
 * two functions share no state.
 */
#include "kit/OutlineLevelColor.h"

#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QListView>

QColor outlineLevelColor(LiveOutlineLevel level, const ViewEnvironment &environment)
{
    switch (level) {
    case LiveOutlineLevel::high:
        return ViewEnvironment::color(WorkbenchStyle::recordingRed());
    case LiveOutlineLevel::medium:
        return ViewEnvironment::color(WorkbenchStyle::warning());
    case LiveOutlineLevel::low:
        return environment.labelColor(ViewEnvironment::LabelLevel::secondary);
    // A note leaves the switch for the accent below, which also serves a value outside the
    // enumerators.
    case LiveOutlineLevel::note:
        break;
    }
    return ViewEnvironment::color(WorkbenchStyle::accent());
}

void setUpPaintedRowList(QListView &list)
{
    list.setSelectionMode(QAbstractItemView::NoSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setFrameShape(QFrame::NoFrame);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are laid out again when the list is resized, as their wrapped height depends on the
    // width.
    list.setResizeMode(QListView::Adjust);
    list.setWordWrap(true);
    list.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The viewport is a widget of its own, so its fill is turned off as well as the list's.
    list.viewport()->setAutoFillBackground(false);
    list.setAutoFillBackground(false);
    list.setAttribute(Qt::WA_TranslucentBackground);
}
