#pragma once

#include "model/RichTextDocument.h"
#include "notes/RichTextSelection.h"

#include <QWidget>

// The row of formatting buttons shown with the note editor: Bold, Italic, Code | Heading,
// Bulleted list, Toggle checklist, Quote. Each runs its command of
// RichTextDocumentFormatting on the bound document and selection and hands the result to
// documentChanged (also when nothing changed); the selection is left alone. The row
// scrolls sideways without scroll bars when narrow. Main thread only.
class RichNoteFormattingToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichNoteFormattingToolbar)

public:
    explicit RichNoteFormattingToolbar(QWidget *parent = nullptr);

    void setDocument(const RichTextDocument &document) { m_document = document; }
    void setSelection(const RichTextSelection &selection) { m_selection = selection; }
    [[nodiscard]] const RichTextDocument &noteDocument() const { return m_document; }

Q_SIGNALS:
    void documentChanged(const RichTextDocument &document);

private:
    void apply(RichTextDocument document);

    RichTextDocument m_document;
    RichTextSelection m_selection;
};
