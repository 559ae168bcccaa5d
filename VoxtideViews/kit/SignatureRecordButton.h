#pragma once

#include "kit/KeyboardFocus.h"

#include <QAbstractButton>
#include <QImage>

// The large record button of the idle live page: a gradient disc of 88 pt with a white
// microphone, in a 120 pt frame that takes clicks as a circle, with a soft halo of the
// gradient behind it while it is enabled. Disabled it is drawn at half opacity.
//
// The widget is larger than the 120 pt frame by the halo's blur on every side, so that
// the halo fades out instead of being cut off at the frame; the frame sits centred in
// it. Its accessible name is "Start recording". A focus the keyboard brought rings the disc.
class SignatureRecordButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignatureRecordButton)

public:
    explicit SignatureRecordButton(QWidget *parent = nullptr);

    // The side of the widget: the frame and the halo's blur on both sides.
    [[nodiscard]] static int side();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return and Enter click as Space does (kit/ReturnKeyClick.h).
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &pos) const override;

private:
    [[nodiscard]] const QImage &halo(qreal devicePixelRatio);

    QImage m_halo;
    KeyboardFocusRing m_focusRing;
};
