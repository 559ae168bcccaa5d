#pragma once

#include "model/RichTextDocument.h"
#include "notes/RichTextSelection.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;

// The row of formatting buttons shown with the note editor: Bold, Italic, Code | Heading,
// Bulleted list, Toggle checklist, Quote. Each runs its command of
// RichTextDocumentFormatting on the bound document and selection and hands the result to
// documentChanged (also when nothing changed); the selection is left alone. The row
// scrolls sideways without scroll bars when narrow.
//
// The buttons are Tab stops, but a click leaves the keyboard where it was and hands it back
// to the text: typing goes on in the note after a click on Bold. Main thread only.
class RichNoteFormattingToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichNoteFormattingToolbar)

public:
    explicit RichNoteFormattingToolbar(QWidget *parent = nullptr);

    void setDocument(const RichTextDocument &document) { m_document = document; }
    void setSelection(const RichTextSelection &selection) { m_selection = selection; }
    [[nodiscard]] const RichTextDocument &noteDocument() const { return m_document; }

    // The text that shows the document (the editor): a click on a button gives it the
    // keyboard focus. Without one a click moves no focus.
    void setTextWidget(QWidget *text);

    // The button with this accessible name ("Bold", "Quote", ...), if there is one.
    [[nodiscard]] QAbstractButton *button(const QString &label) const;

Q_SIGNALS:
    void documentChanged(const RichTextDocument &document);

private:
    void apply(RichTextDocument document);

    RichTextDocument m_document;
    RichTextSelection m_selection;
    QPointer<QWidget> m_text;
};
