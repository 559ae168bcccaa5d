#pragma once

#include <QPointer>
#include <QToolBar>

class QHBoxLayout;

// The bar along the top of a main window: the recording controls at the leading edge and
// the window's other items at the trailing edge, on the page background with a hairline
// below. It cannot be moved, floated or hidden from a menu. Main thread only.
class WorkbenchToolbar final : public QToolBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchToolbar)

public:
    static constexpr int barHeight = 52;
    static constexpr int horizontalPadding = 12;

    explicit WorkbenchToolbar(QWidget *parent = nullptr);
    ~WorkbenchToolbar() override;

    // Each takes the widget and deletes what it replaces; null empties the group.
    void setLeadingGroup(QWidget *group);
    void setTrailingGroup(QWidget *group);
    [[nodiscard]] QWidget *leadingGroup() const { return m_leading; }
    [[nodiscard]] QWidget *trailingGroup() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void replace(QPointer<QWidget> &slot, QWidget *group, int index);

    QHBoxLayout *m_row;
    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
};
