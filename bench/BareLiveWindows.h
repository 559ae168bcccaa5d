#pragma once

// The floor under the live views' figure: two bare Qt Widgets windows the size of the main
// window (1180 × 760) and the floating captions window (520 × 180) that put on screen the
// least a live session changes, drawn the plainest way:
//   - the recording dot, a 7-pixel circle in the main window that pulses on each frame of
//     the 15-a-second schedule;
//   - the newest caption in both windows, its source line over its translation line, both
//     replaced at each message;
//   - while the newest caption has no translation yet, "Translating…" with its sheen, a
//     bright band swept across the glyphs once every 1.6 s, redrawn on each frame;
//   - once it has one, the translation followed by the caret "▍", shown and hidden on the
//     0.6 s blink schedule, redrawn only when it changes.
// No model, no layout cache, no fade, no clock, no list: what any Qt program pays on this
// machine to show the same changes, so that the app's figure reads against it.

#include <QColor>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QWidget>

#include <cmath>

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
        // Beside the main window, not over it, where no window manager places it.
        m_panel.move(1080, 800);
        m_panelText = new Caption(&m_panel, 18);
        m_panelText->setGeometry(12, 40, 496, 80);
        m_window.show();
        m_panel.show();
    }

    [[nodiscard]] QWidget &window() { return m_window; }
    [[nodiscard]] QWidget &panel() { return m_panel; }

    // Runs the 15-a-second frame schedule from now on, the session's seconds counted from
    // now; again, the schedule starts over.
    void startFrames()
    {
        m_session.start();
        m_frames.setTimerType(Qt::PreciseTimer);
        m_frames.setInterval(1000 / 15);
        m_frames.disconnect();
        QObject::connect(&m_frames, &QTimer::timeout, [this] { frame(double(m_session.elapsed()) / 1000); });
        m_frames.start();
    }

    // One frame of the 15-a-second schedule, `seconds` into the session.
    void frame(double seconds)
    {
        m_dot->opacity = 0.65 + 0.35 * std::cos(M_PI * std::fmod(seconds, 2.0));
        m_dot->update();
        const double sheen = std::fmod(seconds, 1.6) / 1.6;
        const bool caretShown = std::lround(seconds / 0.6) % 2 == 0;
        for (Caption *caption : {m_mainText, m_panelText})
            caption->frame(sheen, caretShown);
    }

    // One message: the newest caption reads `source` now, and `translation` below it; an
    // empty translation is one still to come.
    void message(const QString &source, const QString &translation)
    {
        for (Caption *caption : {m_mainText, m_panelText})
            caption->show(source, translation);
    }

    // One of the realtime service's caption events (LectureMessages.h): a source line
    // begins a caption whose translation is still to come.
    void message(const QJsonObject &event)
    {
        const QString text = event.value(QLatin1StringView("text")).toString();
        if (event.value(QLatin1StringView("type")).toString().startsWith(QLatin1StringView("translation."))) {
            m_translation = text;
        } else {
            if (event.value(QLatin1StringView("segmentId")).toString() != m_segment)
                m_translation.clear();
            m_segment = event.value(QLatin1StringView("segmentId")).toString();
            m_source = text;
        }
        message(m_source, m_translation);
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

        void show(const QString &source, const QString &translation)
        {
            m_source = source;
            m_translation = translation;
            update();
        }

        // The sheen moves on every frame while the translation is still to come; the caret
        // repaints only when it blinks.
        void frame(double sheen, bool caretShown)
        {
            m_sheen = sheen;
            if (m_translation.isEmpty()) {
                update(translationLine());
            } else if (caretShown != m_caretShown) {
                m_caretShown = caretShown;
                update(translationLine());
            }
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), Qt::white);
            const QRect source(0, 0, width(), height() / 2);
            painter.setPen(Qt::black);
            painter.drawText(source, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_source);
            const QRect translation = translationLine();
            const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
            if (m_translation.isEmpty()) {
                const QString pending = QStringLiteral("Translating…");
                painter.setPen(QColor(0, 0, 0, 64));
                painter.drawText(translation, flags, pending);
                // The band lights only the glyphs: the gradient is the pen the text is drawn in.
                const double span = painter.fontMetrics().horizontalAdvance(pending);
                QLinearGradient band(translation.left() + (2 * m_sheen - 1) * span, 0,
                                     translation.left() + 2 * m_sheen * span, 0);
                band.setColorAt(0, Qt::transparent);
                band.setColorAt(0.5, QColor(0, 0, 0, 115));
                band.setColorAt(1, Qt::transparent);
                painter.setPen(QPen(QBrush(band), 1));
                painter.drawText(translation, flags, pending);
            } else {
                // The caret is drawn clear when hidden, so that the text never moves.
                const QString text = m_translation + QStringLiteral("▍");
                QTextLayout layout(text, font());
                QTextCharFormat caret;
                caret.setForeground(m_caretShown ? QColor(0, 122, 255) : QColor(Qt::transparent));
                layout.setFormats({QTextLayout::FormatRange{int(text.size()) - 1, 1, caret}});
                QTextOption wrapping;
                wrapping.setWrapMode(QTextOption::WordWrap);
                layout.setTextOption(wrapping);
                layout.beginLayout();
                double y = 0;
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(translation.width());
                    line.setPosition(QPointF(0, y));
                    y += line.height();
                }
                layout.endLayout();
                layout.draw(&painter, translation.topLeft());
            }
        }

    private:
        [[nodiscard]] QRect translationLine() const { return QRect(0, height() / 2, width(), height() - height() / 2); }

        QString m_source;
        QString m_translation;
        double m_sheen = 0;
        bool m_caretShown = true;
    };

    QWidget m_window;
    QWidget m_panel;
    QElapsedTimer m_session;
    QTimer m_frames;
    Dot *m_dot = nullptr;
    Caption *m_mainText = nullptr;
    Caption *m_panelText = nullptr;
    QString m_segment;
    QString m_source;
    QString m_translation;
};
