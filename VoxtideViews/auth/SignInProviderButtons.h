#pragma once

#include "auth/HostedAuthProvider.h"
#include "kit/PaintedButton.h"

#include <QPainterPath>
#include <QWidget>

#include <array>

class QPainter;

// The buttons that start a sign-in with one provider (e-mail, Apple, Microsoft, Google):
// the provider's mark, its label, and the rounded full-width button they sit in. The
// caller supplies the action and decides whether the provider can be used. Main thread
// only.

// The provider's mark in a 22 × 22 pt square, so that the labels of a column of buttons
// line up. Hidden from accessibility: the button names the provider.
class LoginProviderMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginProviderMark)

public:
    static constexpr int side = 22;
    // The four-square mark fills 17 pt of the square, the four-colour ring 20 pt.
    static constexpr qreal squaresSide = 17;
    static constexpr qreal squaresGap = 1.5;
    static constexpr qreal ringSide = 20;

    explicit LoginProviderMark(HostedAuthProvider provider, QWidget *parent = nullptr);

    [[nodiscard]] HostedAuthProvider provider() const { return m_provider; }
    [[nodiscard]] QSize sizeHint() const override;

    // Draws the mark of `provider` centred in `square`; the symbol marks take
    // `foreground`, the coloured ones their own colours.
    static void paint(QPainter &painter, const QRectF &square, HostedAuthProvider provider,
                      const QColor &foreground);

    // The four filled outlines of the ring mark in its 20-unit design space (10 to 30 on
    // both axes), each with its sRGB colour, in drawing order. Built once per process.
    struct ColoredPath
    {
        QPainterPath path;
        QColor color;
    };
    [[nodiscard]] static const std::array<ColoredPath, 4> &ringPaths();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HostedAuthProvider m_provider;
};

// The inside of a provider button. Regular: the mark, "Continue with …" and, when the
// provider is not set up, "Setup required" at the trailing end. Compact: the mark and the
// provider's short name, centred. A text too long for its room shrinks a little and is
// then cut short with an ellipsis; it never wraps.
class LoginProviderLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginProviderLabel)

public:
    static constexpr int minimumHeight = 22;
    static const QString setupRequiredText; // "Setup required"

    LoginProviderLabel(HostedAuthProvider provider, bool enabled, bool compact, QWidget *parent = nullptr);

    [[nodiscard]] HostedAuthProvider provider() const { return m_provider; }
    [[nodiscard]] bool isProviderEnabled() const { return m_enabled; }
    [[nodiscard]] bool isCompact() const { return m_compact; }
    // "Continue with Google" or, compact, "Google".
    [[nodiscard]] QString title() const;
    // Whether "Setup required" shows: regular and not enabled.
    [[nodiscard]] bool showsSetupRequired() const { return !m_enabled && !m_compact; }

    // The foreground of the title and the symbol marks; the button sets it.
    void setForeground(const QColor &color);

    // Where the mark and the title are drawn at the present size, and the title's font
    // after shrinking to fit (at most to 85 %, compact 60 %).
    struct Layout
    {
        QRectF mark;
        QRectF title;
        QRectF setupRequired; // empty unless shown
        QFont titleFont;
        QString titleText; // elided when it still does not fit
    };
    [[nodiscard]] Layout layout() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HostedAuthProvider m_provider;
    bool m_enabled;
    bool m_compact;
    QColor m_foreground;
};

// A rounded, full-width provider button holding a `LoginProviderLabel`: 14 pt inside on
// both sides, at least 44 pt tall, filled with the field fill and a faint border (the
// prominent variant: an ink fill and the paper colour for its content), drawn at 78 %
// opacity while pressed.
class LoginProviderButton final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginProviderButton)

public:
    static constexpr int horizontalPadding = 14;
    static constexpr int minimumHeight = 44;
    static constexpr qreal cornerRadius = 8;
    static constexpr qreal pressedOpacity = 0.78;

    LoginProviderButton(HostedAuthProvider provider, bool enabled, bool compact, bool prominent = false,
                        QWidget *parent = nullptr);

    [[nodiscard]] LoginProviderLabel *label() const { return m_label; }
    [[nodiscard]] bool isProminent() const { return m_prominent; }
    // The opacity the caller draws the whole button at (a provider that is not set up is
    // dimmed); the pressed fade comes on top of it.
    void setOpacity(qreal opacity);
    [[nodiscard]] qreal opacity() const { return m_opacity; }
    // The opacity the button is drawn at now.
    [[nodiscard]] qreal drawnOpacity() const { return m_opacity * (isDown() ? pressedOpacity : 1.0); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refreshColors();

    bool m_prominent;
    qreal m_opacity = 1;
    LoginProviderLabel *m_label = nullptr;
};
