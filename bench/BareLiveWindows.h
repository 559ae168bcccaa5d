#pragma once

// The floor under the live views' figure: two bare Qt Widgets windows the size of the main
// window (1180 × 760) and the floating captions window (520 × 180) that put on screen the
// least a live session changes, drawn the plainest way. Each frame of the 15-a-second
// schedule repaints a pulsing 7-pixel dot in the main window; each message replaces the
// newest caption's text, wrapped in a rectangle the size of a caption row, in both windows.
// No model, no layout cache, no caret, sheen, fade or clock: what any Qt program pays on
// this machine to show the same changes, so that the app's figure reads against it.

#include <QColor>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <cmath>
#include <memory>

class BareLiveWindows final
{
public:
    BareLiveWindows()
    {
        m_window.resize(1180, 760);
        m_dot = new Dot(&m_window);
        m_dot->setGeometry(132, 26, 7, 7);
        m_mainText = new Caption(&m_window, 22);
        m_mainText->setGeometry(280, 560, 620, 96);
        m_panel.resize(520, 180);
        m_panelText = new Caption(&m_panel, 18);
        m_panelText->setGeometry(12, 40, 496, 80);
        m_window.show();
        m_panel.show();
    }

    [[nodiscard]] QWidget &window() { return m_window; }
    [[nodiscard]] QWidget &panel() { return m_panel; }

    // One frame of the 15-a-second schedule, `seconds` into the session.
    void frame(double seconds)
    {
        m_dot->opacity = 0.65 + 0.35 * std::cos(M_PI * std::fmod(seconds, 2.0));
        m_dot->update();
    }

    // One message: the newest caption reads `text` now.
    void message(const QString &text)
    {
        m_mainText->text = text;
        m_panelText->text = text;
        m_mainText->update();
        m_panelText->update();
    }

private:
    class Dot final : public QWidget
    {
    public:
        explicit Dot(QWidget *parent)
            : QWidget(parent)
        {
            setAttribute(Qt::WA_OpaquePaintEvent);
        }
        double opacity = 1;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), Qt::white);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(opacity);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 59, 48));
            painter.drawEllipse(rect());
        }
    };

    class Caption final : public QWidget
    {
    public:
        Caption(QWidget *parent, int pixelSize)
            : QWidget(parent)
        {
            setAttribute(Qt::WA_OpaquePaintEvent);
            QFont captionFont = font();
            captionFont.setPixelSize(pixelSize);
            setFont(captionFont);
        }
        QString text;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), Qt::white);
            painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        }
    };

    QWidget m_window;
    QWidget m_panel;
    Dot *m_dot = nullptr;
    Caption *m_mainText = nullptr;
    Caption *m_panelText = nullptr;
};
