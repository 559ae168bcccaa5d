#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the owner of a note editor gives it besides the document and the selection.

// A linked label put at the start of each newly written line, e.g. "[03:12]" linking to
// that moment of the recording.
struct RichNoteStamp
{
    QString label;
    QString href;

    friend bool operator==(const RichNoteStamp &, const RichNoteStamp &) = default;
};

// The editor's accessibility label and placeholder.
struct RichNoteTextAccessibility
{
    QString label;
    std::optional<QString> placeholder;

    friend bool operator==(const RichNoteTextAccessibility &, const RichNoteTextAccessibility &) = default;
};

// Link callbacks: `open` opens a link and says whether it handled it; `name` gives a
// link's name (tool tip and accessibility label), none for a link without one.
struct RichNoteLinkHandling
{
    std::function<bool(const QUrl &)> open;
    std::function<std::optional<QString>(const QUrl &)> name;
};
