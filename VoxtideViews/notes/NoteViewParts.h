#pragma once

#include "kit/TextStyle.h"

#include <QDateTime>
#include <QLabel>
#include <QString>
#include <QWidget>

// The hairline under the headers of the note views: the text colour at a twelfth of its
// strength.
class NotesDivider final : public QWidget
{
public:
    explicit NotesDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A wrapping plain text (never rich text: it may come from another device) in the note
// views' muted grey, which follows the window's appearance.
class NotesMutedLabel final : public QLabel
{
public:
    NotesMutedLabel(const QString &text, TextStyle style, QWidget *parent = nullptr);

    // The events after which a view takes its colours again: the appearance changed, or the
    // widget came under another window.
    [[nodiscard]] static bool followsEnvironment(const QEvent *event);

protected:
    bool event(QEvent *event) override;
};

// When a version of a note was saved, as the note views show it: the abbreviated date and
// the short time of the user's locale, in local time ("19 Dec 2025, 09:41").
[[nodiscard]] QString noteVersionTimeText(const QDateTime &at);
