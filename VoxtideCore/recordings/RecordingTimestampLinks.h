#pragma once

#include <QStringView>

#include <optional>

// Time stamps of recordings inside notes.

// Where the note editor puts a paragraph stamp after an edit from `oldText` to
// `newText`: the start (UTF-16 offset into `newText`) of the first line whose visible
// characters were all typed in this edit and that does not already begin with a
// bracketed time ("[12:34]"); none when there is no such line or the edit only deleted.
[[nodiscard]] std::optional<qsizetype> lineNeedingTimestamp(QStringView oldText, QStringView newText);
