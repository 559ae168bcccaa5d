#pragma once

#include <QEvent>
#include <QObject>

// Counts the layout requests a widget receives while it is watched: each is a new layout of
// that widget and what it holds.
struct LayoutRequests final : QObject
{
    explicit LayoutRequests(QObject &watched) { watched.installEventFilter(this); }

    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};
