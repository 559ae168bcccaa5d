#pragma once

#include "model/RecordingInsightResult.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

class WorkbenchButton;

// The moments an insight item cites, as a grid of small time buttons ("01:35"), in list
// order (two equal references are two chips). The columns adapt to the width: as many as
// fit at 60 pt or more each, 5 pt apart, rows 5 pt apart. A chip's tooltip and accessible
// name say what a press does ("Play from 01:35", or "Jump to 01:35" when the recording
// cannot play here); a press hands the reference to the jump.
//
// Main thread only.
class InsightReferenceChips final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightReferenceChips)

public:
    using Jump = std::function<void(const RecordingInsightReference &reference)>;

    static constexpr int minimumColumnWidth = 60;
    static constexpr int spacing = 5;

    explicit InsightReferenceChips(QWidget *parent = nullptr);
    ~InsightReferenceChips() override;

    void setReferences(const QList<RecordingInsightReference> &references, bool canPlay);
    void setJump(Jump jump);

    [[nodiscard]] const std::vector<WorkbenchButton *> &chips() const { return m_chips; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int columnsFor(int width) const;
    [[nodiscard]] int chipHeight() const;
    void place();

    QList<RecordingInsightReference> m_references;
    std::vector<WorkbenchButton *> m_chips;
    Jump m_jump;
};
