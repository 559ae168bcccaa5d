/*
 * Draws the small shared pieces of the note views: a one-pixel line, a grey label and a formatted
 * save time. Both widgets look up their colour through ViewEnvironment, the line at each paint and
 * the label on the events followsEnvironment names.
 */
#include "notes/NoteViewParts.h"

#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>

NotesDivider::NotesDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void NotesDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(WorkbenchStyle::notesDividerShade()));
}

NotesMutedLabel::NotesMutedLabel(const QString &text, TextStyle style, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setFont(textStyleFont(style));
    setWordWrap(true);
}

bool NotesMutedLabel::followsEnvironment(const QEvent *event)
{
    return event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange
           || event->type() == QEvent::Polish;
}

bool NotesMutedLabel::event(QEvent *event)
{
    if (followsEnvironment(event))
        setTextColor(this, ViewEnvironment::of(this).color(WorkbenchStyle::notesMutedShade()));
    return QLabel::event(event);
}

QString noteVersionTimeText(const QDateTime &at)
{
    const QLocale locale;
    // Date and time are both read after the conversion, so the day moves with the hour: 19 Dec
    // 23:30 UTC is 20 Dec, 00:30 one hour east.
    const QDateTime local = at.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ")
           + locale.toString(local.time(), QLocale::ShortFormat);
}
