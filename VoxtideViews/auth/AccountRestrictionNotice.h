#pragma once

#include "model/AccountRestriction.h"

#include <QWidget>

class PlainTextLabel;

// Explains in place why a new session cannot start: the warning octagon and the
// restriction's title and reason ("Account suspended: …"), the reason shown as the
// characters the server sent. The octagon is decoration only; assistive technology reads
// the text. The hosting page sets the font (the text and the octagon follow it), the
// alignment and the width; the text wraps within that width. Main thread only.
class AccountRestrictionNotice final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountRestrictionNotice)

public:
    explicit AccountRestrictionNotice(const AccountRestriction &restriction, QWidget *parent = nullptr);

    void setRestriction(const AccountRestriction &restriction);
    [[nodiscard]] const AccountRestriction &restriction() const { return m_restriction; }
    [[nodiscard]] QString text() const;
    // Aligns the text within its lines (the octagon stays beside the first line).
    void setTextAlignment(Qt::Alignment alignment);

    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int markSide() const;
    void layoutChildren();

    AccountRestriction m_restriction;
    QWidget *m_mark;
    PlainTextLabel *m_label;
};
