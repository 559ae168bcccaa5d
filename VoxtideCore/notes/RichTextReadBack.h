#pragma once

#include "notes/RichTextAttributeMapping.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QTextDocument;

// Reads an edited QTextDocument back into a RichTextDocument without parsing the whole
// text per edit: the parsed lines of every QTextBlock are kept, contentsChange says which
// blocks an edit touched, and only those are parsed again. document() gives what
// RichTextAttributeMapping::document() of the whole text gives (fresh ids aside: a line
// without an id keeps the fresh id it got when its block was last parsed). Main thread only.
class RichTextReadBack final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichTextReadBack)

public:
    explicit RichTextReadBack(QTextDocument *text, QObject *parent = nullptr);

    // The read-back document of the text as it stands.
    [[nodiscard]] RichTextDocument document() const;

    // Parses the whole text again.
    void rebuild();

private:
    void textChanged(int position, int removed, int added);
    void reparseLastBlock();

    QPointer<QTextDocument> text_;
    std::vector<std::vector<RenderedLine>> blockLines_; // by block number
};
