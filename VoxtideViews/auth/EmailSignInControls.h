#pragma once

#include "auth/EmailSignInFieldRules.h"
#include "kit/PaintedButton.h"
#include "style/WorkbenchStyle.h"

#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;
class QPaintEvent;

// The building blocks of the e-mail sign-in steps: the field frame every entry sits in,
// the password field with its show/hide button, the live password checklist, the six
// boxes of a one-time code and the text-link button. None of them holds sign-in state:
// the steps screen feeds them the flow's values and listens to their edits. Main thread
// only.

// The text entries of the steps that can hold the keyboard focus.
enum class EmailSignInField {
    email,
    password,
    code,
    name,
};

// Which entry of the steps screen has the focus (none: nothing focused). The steps
// screen owns one and hands it to every control, which reads it and sets it.
class EmailSignInFocus final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailSignInFocus)

public:
    explicit EmailSignInFocus(QObject *parent = nullptr);

    [[nodiscard]] std::optional<EmailSignInField> field() const { return m_field; }
    void setField(std::optional<EmailSignInField> field);
    // Hands the keyboard to the entry named now once more: one that could not take it when
    // it was named (disabled while the flow worked) takes it now.
    void reapply();

Q_SIGNALS:
    void changed(std::optional<EmailSignInField> field);

private:
    std::optional<EmailSignInField> m_field;
};

// The colours of the controls, resolved per appearance at paint time.
namespace EmailSignInColors {
[[nodiscard]] WorkbenchStyle::AdaptiveColor fieldFill();
[[nodiscard]] WorkbenchStyle::AdaptiveColor idleBorder();
// Icons, unmet rules, disabled links.
[[nodiscard]] WorkbenchStyle::AdaptiveColor secondaryGrey();
} // namespace EmailSignInColors

// The frame around one entry (or an entry with its trailing button): 12 pt inside on the
// left and right, at least 44 pt tall, a rounded 8 pt fill, and a border that turns the
// label colour at 1.5 pt while the entry has the focus. It is painted only: a screen reader
// finds the entry in it as a plain part of the form, not wrapped in a frame of its own.
class EmailFieldChrome final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailFieldChrome)

public:
    static constexpr int horizontalPadding = 12;
    static constexpr int minimumHeight = 44;
    static constexpr qreal cornerRadius = 8;

    // Lays `content` out inside the frame; the frame takes ownership of it.
    explicit EmailFieldChrome(QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] bool isFocused() const { return m_isFocused; }
    void setFocused(bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool m_isFocused = false;
};

// Paints a rounded box the way the field frame and the code boxes share: the field fill
// and a border drawn inside the edge, `lineWidth` wide, in `border`.
void paintEmailFieldBox(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border,
                        qreal lineWidth);

// The small square button of the password field that shows or hides the password.
class PasswordRevealButton final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordRevealButton)

public:
    explicit PasswordRevealButton(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A password entry in the field frame, masked until its eye button shows it in clear.
// Whether it is shown is the field's own state: a new field starts masked.
class EmailPasswordField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailPasswordField)

public:
    static const QString accessibilityIdentifier; // "email-sign-in-password"

    // `title` is the placeholder ("Password", "New password"); `isNew` marks a password the
    // user chooses now rather than one typed from memory.
    EmailPasswordField(const QString &title, bool isNew, EmailSignInFocus *focus, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    // Sets the text without emitting `textEdited`.
    void setText(const QString &text);
    [[nodiscard]] bool isNew() const { return m_isNew; }
    [[nodiscard]] bool isRevealed() const { return m_isRevealed; }
    void setRevealed(bool revealed);

    [[nodiscard]] QLineEdit *entry() const { return m_entry; }
    [[nodiscard]] PasswordRevealButton *revealButton() const { return m_reveal; }
    [[nodiscard]] EmailFieldChrome *chrome() const { return m_chrome; }

Q_SIGNALS:
    void textEdited(const QString &text);
    // Return in the entry.
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followFocus(std::optional<EmailSignInField> field);

    EmailSignInFocus *m_focus = nullptr;
    bool m_isNew = false;
    bool m_isRevealed = false;
    EmailFieldChrome *m_chrome = nullptr;
    QLineEdit *m_entry = nullptr;
    PasswordRevealButton *m_reveal = nullptr;
};

// The password rules, one row each, ticked as the password meets them.
class PasswordChecklist final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordChecklist)

public:
    static constexpr std::array rules{PasswordRule::length, PasswordRule::upper, PasswordRule::lower,
                                      PasswordRule::number, PasswordRule::symbol};

    explicit PasswordChecklist(QWidget *parent = nullptr);

    // The row text of `rule`.
    [[nodiscard]] static QString ruleText(PasswordRule rule);

    void setPassword(const QString &password);
    [[nodiscard]] bool isMet(PasswordRule rule) const { return m_results[rule]; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibility();

    PasswordRuleResults m_results;
};

// Six boxes showing the typed code over a nearly invisible entry that takes the typing,
// pasting and autofill. Everything written into the entry passes `sanitizedCode` first,
// so the code is never more than six digits "0"–"9". A click anywhere on the boxes
// focuses the entry.
class EmailCodeBoxes final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailCodeBoxes)

public:
    static constexpr int boxCount = 6;
    static constexpr int spacing = 8;
    static constexpr int minimumBoxHeight = 50;
    static const QString accessibilityIdentifier; // "email-sign-in-code"

    explicit EmailCodeBoxes(EmailSignInFocus *focus, QWidget *parent = nullptr);

    [[nodiscard]] QString code() const;
    // Sets the code (filtered) without emitting `codeEdited`.
    void setCode(const QString &code);

    // The box drawn highlighted: the next one to fill (the last once full), and none
    // while another entry has the focus.
    [[nodiscard]] std::optional<int> highlightedBox() const;
    [[nodiscard]] QRect boxRect(int index) const;

    [[nodiscard]] QLineEdit *entry() const { return m_entry; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The filtered code after the user typed, pasted or deleted.
    void codeEdited(const QString &code);
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filterEdit(const QString &typed);

    EmailSignInFocus *m_focus = nullptr;
    QLineEdit *m_entry = nullptr;
    QString m_lastCode;
};

// A text-link button of the steps' secondary actions: its title in the subheadline font,
// semibold, in the label colour (the secondary grey while disabled), slightly faded while
// pressed, at least 28 pt tall and clickable over its whole rectangle.
//
// The plain look serves the steps' Back and Edit buttons: the title (after a symbol, for
// Back) stays in the label colour when disabled, and the steps dim the whole button
// through its opacity instead, so that it is dimmed once.
class EmailLinkButton final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailLinkButton)

public:
    static constexpr int minimumHeight = 28;
    // Between a leading symbol and the title.
    static constexpr int symbolSpacing = 4;

    enum class Look {
        link,
        plain,
    };

    explicit EmailLinkButton(const QString &title, QWidget *parent = nullptr);

    void setLook(Look look);
    [[nodiscard]] Look look() const { return m_look; }
    // A symbol before the title, as large as the title's font.
    void setSymbol(const QString &symbolName);
    // Where the symbol and title stand in a button wider than they are; centred unless set.
    void setContentAlignment(Qt::Alignment alignment);
    // The opacity the whole button is drawn at, on top of the pressed fade.
    void setOpacity(qreal opacity);
    [[nodiscard]] qreal opacity() const { return m_opacity; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The colour the title is drawn in now, before the button's opacity.
    [[nodiscard]] QColor titleColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int symbolSide() const;

    Look m_look = Look::link;
    QString m_symbol;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    qreal m_opacity = 1;
};
