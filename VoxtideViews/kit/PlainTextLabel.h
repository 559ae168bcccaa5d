#pragma once

#include <QLabel>

// A label for text that comes from outside: server refusals, names from another
// device, anything a user did not type into this window. QLabel guesses rich text
// from the content by default, so "<a href=…>" in a refusal body would render as
// a live link; this label always shows the characters as they are.
class PlainTextLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainTextLabel)

public:
    explicit PlainTextLabel(QWidget *parent = nullptr);
    explicit PlainTextLabel(const QString &text, QWidget *parent = nullptr);
};
