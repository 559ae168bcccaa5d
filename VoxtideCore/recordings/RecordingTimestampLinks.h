#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Time stamps of recordings inside notes, and the app's links to a moment of a recording:
// "voxtide://recording/<id>?t=<milliseconds>".

// "[62:05]" for 3 725 000 ms: the moment text in square brackets (a negative time reads
// as 0).
[[nodiscard]] QString timestampBracketLabel(qint64 ms);

// The link to `ms` (at least 0) of the recording `recordingID`. The id is one
// percent-encoded path segment, so that any id (with "/", "%", "?", "#", spaces or
// letters outside ASCII) comes back unchanged from parseRecordingTimestampLink.
[[nodiscard]] QString recordingTimestampLink(QStringView recordingID, qint64 ms);

// A moment of a recording named by a link.
struct RecordingTimestamp
{
    QString recordingID;
    qint64 ms = 0;

    friend bool operator==(const RecordingTimestamp &, const RecordingTimestamp &) = default;
};

// The moment a link names, read from the link's text as written (pass a QUrl's
// toString(QUrl::FullyEncoded)): scheme "voxtide" and host "recording" exactly, a path that
// is the id once the slashes at its ends are gone (inner slashes stay, "a/b"), and a
// first query item "t" holding a decimal integer of at least 0 ("+7" reads 7). None for
// any text that is not such a link; never throws.
[[nodiscard]] std::optional<RecordingTimestamp> parseRecordingTimestampLink(QStringView link);

// "Jump to 01:05" for a link to 65 000 ms; none when the text is no such link.
[[nodiscard]] std::optional<QString> timestampLinkLabel(QStringView link);

// Where the note editor puts a paragraph stamp after an edit from `oldText` to
// `newText`: the start (UTF-16 offset into `newText`) of the first line whose visible
// characters were all typed in this edit and that does not already begin with a
// bracketed time ("[12:34]"); none when there is no such line or the edit only deleted.
[[nodiscard]] std::optional<qsizetype> lineNeedingTimestamp(QStringView oldText, QStringView newText);
