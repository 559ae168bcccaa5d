#pragma once

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;
class ViewEnvironment;

// The outlined pill of a recording's row that says one short word about it: its category
// (outlined with the AI gradient) or whether it is a translation or a transcription. The
// word is drawn verbatim at its ideal size, never wrapped or shortened. Painted by the row
// that holds it; follows the row's selection so that it stays legible on the inverted chip.
//
// Main thread only.
class RecordingCapsule final
{
public:
    struct Kind
    {
        enum class Case {
            category,
            mode,
        };
        Case kase = Case::mode;
        QString text;

        [[nodiscard]] static Kind category(QString text) { return {Case::category, std::move(text)}; }
        [[nodiscard]] static Kind mode(QString text) { return {Case::mode, std::move(text)}; }

        friend bool operator==(const Kind &, const Kind &) = default;
    };

    // Measures the word once: a row asks for the size to lay out and again to paint.
    RecordingCapsule(Kind kind, bool isSelected);

    [[nodiscard]] const Kind &kind() const { return m_kind; }
    // The word and its padding.
    [[nodiscard]] QSizeF size() const { return m_size; }
    void paint(QPainter &painter, QPointF topLeft, const ViewEnvironment &environment) const;

    // The same font for every capsule, matched once.
    [[nodiscard]] static const QFont &font();

private:
    Kind m_kind;
    bool m_isSelected;
    QSizeF m_size;
};

// "Naming…" after a sparkles symbol in the AI gradient: the service is still choosing the
// recording's title. The symbol is decoration; the text is what a screen reader reads.
//
// Main thread only.
class RecordingNamingMark final
{
public:
    explicit RecordingNamingMark(bool isSelected)
        : m_isSelected(isSelected)
    {
    }

    [[nodiscard]] static QString text();
    [[nodiscard]] QSizeF size() const;
    void paint(QPainter &painter, QPointF topLeft, const ViewEnvironment &environment) const;

private:
    bool m_isSelected;
};
