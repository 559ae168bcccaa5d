#pragma once

#include <QWidget>

// The title of an AI feature ("Live summary · English", "AI outline · Lecture"): the
// sparkles symbol in the AI gradient before the title, in caption font, semibold, secondary.
// Main thread only.
class SparklesTitle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SparklesTitle)

public:
    explicit SparklesTitle(QWidget *parent = nullptr);
    ~SparklesTitle() override;

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_text;
};
