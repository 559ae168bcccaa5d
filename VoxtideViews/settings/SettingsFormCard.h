#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class SettingsFormCardLayout;

// The card of a settings section: its rows stacked edge to edge, each filling the card's
// width less 12 on either side and padded 10 above and below, on a rounded surface of
// radius 10 with a 1 pt outline inside its edge. Between two shown rows lies a 1 pt
// separator, 12 in from either side and hidden from assistive technology: n rows show
// n - 1 separators, and a hidden row (a line shown only sometimes) takes neither room nor
// a separator.
//
// Main thread only.
class SettingsFormCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsFormCard)

public:
    explicit SettingsFormCard(QWidget *parent = nullptr);
    ~SettingsFormCard() override;

    // The card takes the row.
    void addRow(QWidget *row);

    // Where the separators lie since the last layout, in the card's coordinates, top
    // first.
    [[nodiscard]] QList<QRect> separatorRects() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    SettingsFormCardLayout *m_layout;
};
