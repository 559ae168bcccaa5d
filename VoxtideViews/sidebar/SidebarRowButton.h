#pragma once

#include "kit/PaintedButton.h"

class QPainter;

// What the sidebar's painted buttons share: Tab reaches them, Space and Return press them,
// and their focus ring shows from a focus the keyboard brought. Main thread only.
class SidebarButton : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarButton)

public:
    ~SidebarButton() override;

protected:
    explicit SidebarButton(QWidget *parent);

    // The ring just inside the button, with corners of `radius`, while the keyboard's focus
    // is on it; painted last.
    void paintFocusRing(QPainter &painter, qreal radius) const;
};

// A sidebar row that is a control of its own rather than an entry of the list (the footer's
// "Help & Support"): the shell's row, 30 high, with its symbol and title, the hover fill
// under the pointer. Tab reaches it; Space and Return press it. Main thread only.
class SidebarRowButton final : public SidebarButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarRowButton)

public:
    SidebarRowButton(const QString &title, const QString &systemImage, QWidget *parent = nullptr);
    ~SidebarRowButton() override;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_systemImage;
};

// The small symbol button of a section header (the "Courses" header's "plus"): 20 × 20, in
// the muted shade, at half its opacity while disabled. Main thread only.
class SidebarHeaderButton final : public SidebarButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarHeaderButton)

public:
    explicit SidebarHeaderButton(const QString &systemImage, QWidget *parent = nullptr);
    ~SidebarHeaderButton() override;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_systemImage;
};
