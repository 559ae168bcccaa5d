#pragma once

#include "model/RichTextDocument.h"
#include "notes/RichTextSelection.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QTextDocument;

// The row of formatting buttons shown with the note editor: Bold, Italic, Code | Heading,
// Bulleted list, Toggle checklist, Quote. Each runs its command of
// RichTextDocumentFormatting on the bound document and selection and hands the result to
// documentChanged (also when nothing changed); the selection is left alone. The row
// scrolls sideways without scroll bars when narrow.
//
// Bold, Italic and Code are checked while every inline of the lines the selection picks
// carries their mark (pressing one then takes it away). The buttons are Tab stops, but a
// click leaves the keyboard where it was and hands it back to the text: typing goes on in
// the note after a click on Bold. Main thread only.
class RichNoteFormattingToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichNoteFormattingToolbar)

public:
    explicit RichNoteFormattingToolbar(QWidget *parent = nullptr);

    void setDocument(const RichTextDocument &document);
    void setSelection(const RichTextSelection &selection);
    [[nodiscard]] const RichTextDocument &noteDocument() const { return m_document; }

    // The text that shows the document (the editor's): the lines a selection picks are read
    // there rather than in a rendering of the whole document on every change, and a click on
    // a button gives it the keyboard focus. Without one the toolbar renders the document
    // itself and a click moves no focus.
    void setTextWidget(QWidget *text, const QTextDocument *rendering);

    // The button with this accessible name ("Bold", "Quote", ...), if there is one.
    [[nodiscard]] QAbstractButton *button(const QString &label) const;

Q_SIGNALS:
    void documentChanged(const RichTextDocument &document);

private:
    void apply(RichTextDocument document);
    void refreshMarks();

    RichTextDocument m_document;
    RichTextSelection m_selection;
    QPointer<QWidget> m_text;
    QPointer<const QTextDocument> m_rendering;
    struct MarkButton
    {
        RichMark mark;
        QAbstractButton *button;
    };
    std::vector<MarkButton> m_markButtons;
};
