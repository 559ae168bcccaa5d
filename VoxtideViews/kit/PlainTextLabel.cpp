/*
 * Fixes the format to plain text before the first text is set, so no markup is guessed.
 */
#include "kit/PlainTextLabel.h"

PlainTextLabel::PlainTextLabel(QWidget *parent)
    : PlainTextLabel(QString(), parent)
{
}

PlainTextLabel::PlainTextLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setOpenExternalLinks(false);
    setText(text);
}
