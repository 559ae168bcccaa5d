#pragma once

#include "style/StyleColor.h"

#include <QString>
#include <QWidget>

#include <initializer_list>
#include <optional>

class PlainTextLabel;
class QVBoxLayout;
class WorkbenchButton;

// The red pop-up card: a red header band with a warning mark and the title in white,
// then the reason, the explanation and a footer of the card's own buttons. The account
// restriction, session conflict and microphone failure cards are built on it.
//
// Every text is shown as the characters it holds: reasons come from the server, and a
// refusal message with markup in it must never turn into formatting or a link. The
// card wraps its texts, so its height follows its width (`heightForWidth`).
// Main thread only.
class RedPopupCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RedPopupCard)

public:
    // Points.
    static constexpr int bandHorizontalPadding = 24;
    static constexpr int bandVerticalPadding = 16;
    static constexpr int bandSpacing = 12;
    static constexpr int bodyPadding = 24;
    static constexpr int bodySpacing = 12;

    static constexpr int buttonSpacing = 8;
    // The extra space above each row of a footer, on top of the body's spacing.
    static constexpr int footerRowExtraSpace = 8;

    // A button of the cards' footers, in the large control size: prominent in `tint`
    // when one is given (a card's default action), bordered otherwise.
    [[nodiscard]] static WorkbenchButton *footerButton(const QString &text, std::optional<StyleColor> tint,
                                                       QWidget *parent = nullptr);
    // A row of footer buttons from the leading edge, or from the trailing one when
    // `edge` is Qt::AlignRight. The row takes the buttons; the caller takes the row.
    [[nodiscard]] static QWidget *buttonRow(std::initializer_list<WorkbenchButton *> buttons, Qt::Alignment edge);

    RedPopupCard(const QString &title, const QString &reason, const QString &explanation, bool selectableReason,
                 QWidget *parent = nullptr);

    // Puts `footer` below the explanation; the card takes it. `extraSpaceAbove` is added
    // to the column's own spacing.
    void setFooter(QWidget *footer, int extraSpaceAbove);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString reason() const;
    [[nodiscard]] QString explanation() const;
    [[nodiscard]] bool isReasonSelectable() const;

    // The parts, for hosts and tests that look at what shows.
    [[nodiscard]] QWidget *band() const { return m_band; }
    [[nodiscard]] PlainTextLabel *titleLabel() const { return m_title; }
    [[nodiscard]] PlainTextLabel *reasonLabel() const { return m_reason; }
    [[nodiscard]] PlainTextLabel *explanationLabel() const { return m_explanation; }

protected:
    bool event(QEvent *event) override;

private:
    void applyEnvironment();

    QWidget *m_band = nullptr;
    PlainTextLabel *m_title = nullptr;
    PlainTextLabel *m_reason = nullptr;
    PlainTextLabel *m_explanation = nullptr;
    QVBoxLayout *m_body = nullptr;
    // As given: the label may hold break opportunities in it besides.
    QString m_reasonText;
};
