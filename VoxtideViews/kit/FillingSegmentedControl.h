#pragma once

#include "kit/KeyboardFocus.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

// A segmented picker whose segments share the whole width it is given, exactly one of them
// selected. The caller owns the selected value: the control shows setSelection()'s value
// (the first segment when none matches, without telling anyone) and reports a person's
// choice through `chosen`, which the caller writes back into its state.
//
// Main thread only.
class FillingSegmentedControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FillingSegmentedControl)

public:
    struct Segment
    {
        QVariant value;
        QString title;

        friend bool operator==(const Segment &, const Segment &) = default;
    };

    explicit FillingSegmentedControl(QWidget *parent = nullptr);
    ~FillingSegmentedControl() override;

    // Updates in place: the count and the titles follow, the selection is found again.
    void setSegments(QList<Segment> segments);
    [[nodiscard]] const QList<Segment> &segments() const { return m_segments; }

    void setSelection(const QVariant &value);
    // The segment shown as selected; -1 without segments.
    [[nodiscard]] int selectedIndex() const;

    // Chooses segment `index` as a click on it does (a screen reader's press).
    void chooseSegment(int index);

    // Where segment `index` is drawn.
    [[nodiscard]] QRect segmentRect(int index) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A person chose the segment of `value` (also the one already selected).
    void chosen(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] int indexAt(QPoint point) const;
    void choose(int index);

    QList<Segment> m_segments;
    QVariant m_selection;
    int m_pressedIndex = -1;
    KeyboardFocusRing m_focusRing;
};
