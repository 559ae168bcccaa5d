#pragma once

#include <QRectF>

class QPainter;
class ViewEnvironment;

// The background of a library list row, for the delegates that paint rows: paper under
// the whole row, and over it a rounded rectangle inset from the row's left and right
// edges, in ink when the row is selected and in paper otherwise.
void paintListRowBackground(QPainter &painter, const QRectF &row, bool isSelected,
                            const ViewEnvironment &environment);
