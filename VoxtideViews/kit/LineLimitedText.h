#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

// `text` broken into lines of `width` at word boundaries (anywhere in a word longer than a
// line), at most `maxLines` of them (0: no limit); a line break in the text starts a new
// line. When the text goes on past the last line allowed, that line ends in "…".
[[nodiscard]] QStringList lineLimitedLines(const QString &text, const QFont &font, qreal width, int maxLines);

// A wrapping plain text (never rich text: it may come from another device) of at most
// `maxLines` lines that always ends on a whole line, the last one ending in "…" when the
// text goes on. As tall as its lines at the width it is given, at any font. Drawn in the
// palette's window text colour; a screen reader reads the whole text.
//
// Main thread only.
class LineLimitedLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineLimitedLabel)

public:
    LineLimitedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);
    ~LineLimitedLabel() override;

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] int maxLines() const { return m_maxLines; }
    // The lines as drawn at the label's width.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    int m_maxLines;
};
