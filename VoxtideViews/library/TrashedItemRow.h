#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class FinishingIndicator;
class QHBoxLayout;
class QPainter;
class ViewEnvironment;

// The text part of a row of Recently Deleted: the row's symbol in the secondary grey in a
// column 20 wide, 12 before the title on one line, and under it each detail line in the
// caption font and the secondary grey, 2 apart. What does not fit is shortened at its end.
// Painted, so that a list's delegate draws it as the row widget does.
struct TrashedItemRowLabel
{
    QString systemImage;
    QString title;
    QStringList details;

    static constexpr qreal symbolWidth = 20;
    static constexpr qreal symbolSpacing = 12;
    static constexpr qreal lineSpacing = 2;

    // The height of the text, and the width it takes unshortened.
    [[nodiscard]] qreal height() const;
    [[nodiscard]] qreal idealWidth() const;
    // Into `content`, the text centred vertically in it.
    void paint(QPainter &painter, const QRectF &content, const ViewEnvironment &environment) const;
};

// A row of Recently Deleted: its label, then at the trailing edge the caller's actions (8
// apart) or, while the item is being erased, a small spinner and "Deleting…". 4 above and
// below. One list item to a screen reader, named by its title and described by its detail
// lines (and "Deleting…" while erased), one a line, holding the actions.
//
// Main thread only.
class TrashedItemRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashedItemRow)

public:
    static constexpr int verticalPadding = 4;
    static constexpr int spacing = 12;
    static constexpr int actionSpacing = 8;

    explicit TrashedItemRow(TrashedItemRowLabel label, QWidget *parent = nullptr);
    ~TrashedItemRow() override;

    [[nodiscard]] const TrashedItemRowLabel &label() const { return m_label; }
    void setLabel(TrashedItemRowLabel label);

    // The trailing controls; the row takes them.
    void addAction(QWidget *action);
    [[nodiscard]] QWidget *actions() const { return m_actions; }

    void setPurging(bool purging);
    [[nodiscard]] bool isPurging() const { return m_isPurging; }
    [[nodiscard]] FinishingIndicator *purgingIndicator() const { return m_purging; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr QStringView deletingText = u"Deleting\u2026";

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refreshAccessibility();
    void applyColors();
    [[nodiscard]] int trailingWidth() const;

    TrashedItemRowLabel m_label;
    bool m_isPurging = false;
    QHBoxLayout *m_row;
    QWidget *m_actions;
    QHBoxLayout *m_actionRow;
    FinishingIndicator *m_purging;
};
