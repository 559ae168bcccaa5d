#pragma once

#include "kit/PaintedButton.h"

#include <QButtonGroup>
#include <QList>
#include <QWidget>

// One segment of a SettingsSegmentedPicker: its short text on screen, its own name for a
// screen reader ("XL" reads "Extra large").
class SettingsSegment final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSegment)

public:
    SettingsSegment(const QString &text, const QString &accessibleName, QWidget *parent = nullptr);
    ~SettingsSegment() override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

// A segmented picker of a settings row: its segments side by side in one outlined capsule,
// the chosen one filled with the accent. Exactly one is chosen; the arrow keys move the
// choice, as between radio buttons. Each segment carries an integer tag.
//
// Report the user's choices through `chosen`, which selectTag() does not send.
//
// Main thread only.
class SettingsSegmentedPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSegmentedPicker)

public:
    explicit SettingsSegmentedPicker(QWidget *parent = nullptr);
    ~SettingsSegmentedPicker() override;

    void addSegment(const QString &text, const QString &accessibleName, int tag);
    void selectTag(int tag);
    // -1 while none is chosen.
    [[nodiscard]] int currentTag() const;
    [[nodiscard]] QList<SettingsSegment *> segments() const;

Q_SIGNALS:
    void chosen(int tag);

private:
    QButtonGroup *m_group;
};
