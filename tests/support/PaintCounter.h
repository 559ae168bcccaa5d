#pragma once

// Counts the paint events the process's widgets receive from the counter's making on: per
// widget, with the area each repainted, and per window, with the window's flushes. Repaint
// tests check which widgets a change or an animation frame draws again; benchmarks report how
// often each window paints and flushes.
// Main thread only.

#include "kit/FramePacedRepaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <string>

class PaintCounter final : public QObject
{
public:
    PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(PaintCounter)

    // The paint events of `widget`, and the union of the areas they repainted.
    [[nodiscard]] int of(const QWidget *widget) const { return m_widgets.value(widget).count; }
    [[nodiscard]] QRegion regionOf(const QWidget *widget) const { return m_widgets.value(widget).region; }
    // The pixels `widget` repainted, each paint's counted again: what its paints cost.
    [[nodiscard]] qint64 pixelsOf(const QWidget *widget) const { return m_widgets.value(widget).pixels; }
    // The paint events of every widget, and of the widgets of `window` (the window included).
    [[nodiscard]] qint64 total() const { return m_total; }
    [[nodiscard]] qint64 inWindow(const QWidget &window) const { return m_windows.value(&window); }

    // The times `window` repainted what was dirty in it and flushed it to the screen.
    [[nodiscard]] qint64 flushesOf(const QWidget &window) const
    {
        return m_updates.value(&window) + m_windowUpdates.value(window.windowHandle());
    }

    // The widgets of `window` that repainted, of those that still exist.
    [[nodiscard]] QList<const QWidget *> repaintedIn(const QWidget &window) const
    {
        QList<const QWidget *> widgets;
        for (const Paints &paints : m_widgets) {
            if (paints.widget && paints.widget->window() == &window)
                widgets.append(paints.widget);
        }
        return widgets;
    }

    // Those widgets by class and object name, with their counts, for a failure's message.
    [[nodiscard]] std::string describeIn(const QWidget &window) const
    {
        std::string text;
        for (const QWidget *widget : repaintedIn(window)) {
            text += std::string(widget->metaObject()->className()) + " '" + widget->objectName().toStdString()
                    + "' ×" + std::to_string(of(widget)) + "; ";
        }
        return text;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            // A window's repaint: its dirty widgets painted, then one flush to the screen; not
            // a request held for the frame clock, which then makes one of its own.
            const auto *widget = watched->isWidgetType() ? static_cast<const QWidget *>(watched) : nullptr;
            if (widget && widget->isWindow()) {
                if (!FramePacedRepaint::isHeld(*widget))
                    ++m_updates[widget];
            } else if (watched->isWindowType()) {
                ++m_windowUpdates[static_cast<const QWindow *>(watched)];
            }
        }
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto *widget = static_cast<const QWidget *>(watched);
            Paints &paints = m_widgets[widget];
            // A widget made where a deleted one was starts a count of its own.
            if (paints.widget != widget)
                paints = Paints{widget, 0, {}, 0};
            ++paints.count;
            const QRegion &region = static_cast<const QPaintEvent *>(event)->region();
            paints.region += region;
            for (const QRect &part : region)
                paints.pixels += qint64(part.width()) * part.height();
            ++m_windows[widget->window()];
            ++m_total;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Paints
    {
        QPointer<const QWidget> widget;
        int count = 0;
        QRegion region;
        qint64 pixels = 0;
    };
    QHash<const QWidget *, Paints> m_widgets;
    QHash<const QWidget *, qint64> m_windows;
    QHash<const QWidget *, qint64> m_updates;
    QHash<const QWindow *, qint64> m_windowUpdates;
    qint64 m_total = 0;
};
