#pragma once

#include <QWidget>

#include <functional>

class CopyButton;
class MindMapOutlineView;
class WorkbenchButton;

// The Mind map tab of the insights panel: a row of the copy button ("Copy the mind map as
// Markdown") and "Open canvas" at the trailing end, over the mind map's outline.
//
// Main thread only.
class InsightMindMapTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightMindMapTab)

public:
    // `markdown` builds what the copy button copies, when it is pressed.
    explicit InsightMindMapTab(std::function<QString()> markdown, QWidget *parent = nullptr);
    ~InsightMindMapTab() override;

    [[nodiscard]] MindMapOutlineView &outline() const { return *m_outline; }
    [[nodiscard]] CopyButton &copyButton() const { return *m_copy; }
    [[nodiscard]] WorkbenchButton &openCanvasButton() const { return *m_openCanvas; }

Q_SIGNALS:
    void openCanvasRequested();

private:
    CopyButton *m_copy;
    WorkbenchButton *m_openCanvas;
    MindMapOutlineView *m_outline;
};
