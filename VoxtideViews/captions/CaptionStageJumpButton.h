#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

#include <optional>

// The button over the caption stage's bottom edge that brings the reader back: an arrow
// and "Latest" (live) or "Current" (playback), on a capsule of glass. The live outline
// brings its reader back to the newest point with the same button in its own words. It comes and goes
// with a short fade; present() tells whether it is there or arriving, as opposed to
// leaving. Main thread only.
class CaptionStageJumpButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionStageJumpButton)

public:
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 6;
    static constexpr int iconSpacing = 5;
    static constexpr int fadeMilliseconds = 200;
    // Room for the capsule's shadow: 3 wide in all, 3 below.
    static constexpr int shadowMargin = 3;

    explicit CaptionStageJumpButton(QWidget *parent = nullptr);

    // Playback with a playing pair says "Current", with help and labels to match.
    void setPlayback(bool playback);
    // Another list's words for the same button (the live outline's "New points"). The same
    // words again change nothing: the stage sets them on every caption.
    void setLabels(const QString &text, const QString &help, const QString &accessibleName);
    // Fades in or out; a button on its way out takes no clicks.
    void setPresent(bool present);
    [[nodiscard]] bool isPresent() const { return m_present; }
    // How far it has faded in, 0 to 1.
    [[nodiscard]] qreal presence() const { return m_presence; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QVariantAnimation m_fade;
    qreal m_presence = 0;
    bool m_present = false;
    // Measured once per text and font: the stage places the button on every caption.
    mutable std::optional<QSize> m_sizeHint;
};
