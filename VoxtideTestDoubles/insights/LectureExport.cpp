/*
 * Builds a long made-up recording with captions, translations and notes, and checks which of them
 * appear in an exported text. Each text carries a numbered mark, written by mark(); countMarks()
 * finds these marks again, and everyMarkOnce() gives the counts of a complete export. The two
 * hashes are equal only if no mark is missing, repeated or unknown. The pattern in countMarks()
 * and the digits passed to mark() must therefore change together.
 */
#include "insights/LectureExport.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace LectureExport {

namespace {

const QString recordingID = QStringLiteral("lecture-3h");

QString mark(QChar kind, int n, int digits)
{
    // Numbers start at one and are padded: n = 0 with four digits gives S0001. A number with more
    // digits than asked is not cut, and countMarks() would no longer match it, so captions can go
    // up to 9999 and notes up to 999.
    return kind + QStringLiteral("%1").arg(n + 1, digits, 10, QLatin1Char('0'));
}

TranscriptSegment caption(int n, bool translation)
{
    TranscriptSegment segment;
    segment.startMs = n * captionSpacingMs;
    // Leaves a gap of 100 ms before the next caption. A caption and its translation share the same
    // times and differ in id prefix.
    segment.endMs = segment.startMs + captionSpacingMs - 100;
    segment.isFinal = true;
    if (translation) {
        segment.id = QStringLiteral("t-%1").arg(n);
        segment.language = LanguageCode::german;
        segment.targetLanguage = LanguageCode::german;
        segment.text = QStringLiteral("Zeile %1 über den Transport durch die Membran & den osmotischen Druck.")
                           .arg(mark(u'T', n, 4));
    } else {
        segment.id = QStringLiteral("s-%1").arg(n);
        segment.language = LanguageCode::english;
        // The angle brackets here, the ampersand in the translation and the quotes in the notes
        // are characters that markup formats escape.
        segment.text = QStringLiteral("Line %1 on transport across the membrane <and> osmotic pressure.")
                           .arg(mark(u'S', n, 4));
    }
    return segment;
}

Note note(int n, const Recording &recording)
{
    Note note;
    note.id = QStringLiteral("note-%1").arg(n);
    note.ownerId = recording.ownerId.value_or(QString());
    note.recordingId = recordingID;
    NoteAnchor anchor;
    anchor.recordingId = recordingID;
    // Spread over the lecture; the second of each pair shares its caption with the first,
    // and every tenth falls between two captions.
    const int at = (n - (n % 5 == 1 ? 1 : 0)) * (captionCount / noteCount);
    // Notes 5 and 6 both get the caption at 5 steps, as 6 % 5 is 1 and takes one off; note 7 is at
    // 7 steps. The step is a whole-number division, so with more notes than captions it would be 0
    // and the notes would crowd at the start.
    anchor.recordingOffsetMs = at * captionSpacingMs + (n % 10 == 9 ? 1234 : 0);
    note.anchor = anchor;
    note.title = QStringLiteral("Question %1").arg(mark(u'Q', n, 3));
    note.plainText = QStringLiteral("Answer %1: water follows the solute, \"always\".").arg(mark(u'N', n, 3));
    // Whole seconds, as the wire's dates keep them.
    note.createdAt = recording.createdAt.addSecs(anchor.recordingOffsetMs / 1000);
    // Note 0 has equal dates; each later note was updated n seconds after it was made.
    note.updatedAt = note.createdAt.addSecs(n);
    return note;
}

} // namespace

RecordingExportPayload threeHourLecture()
{
    Recording recording;
    recording.id = recordingID;
    recording.ownerId = QStringLiteral("student");
    recording.title = QStringLiteral("Membrane transport, all three hours");
    recording.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    recording.durationMs = captionCount * captionSpacingMs;
    recording.sourceLanguage = LanguageCode::english;
    recording.targetLanguages = {LanguageCode::german};
    std::vector<TranscriptSegment> segments;
    segments.reserve(2 * captionCount);
    for (int n = 0; n < captionCount; ++n) {
        // Each caption is followed by its translation, so the segments stay in order of start
        // time.
        segments.push_back(caption(n, false));
        segments.push_back(caption(n, true));
    }
    std::vector<Note> notes;
    notes.reserve(noteCount);
    for (int n = 0; n < noteCount; ++n)
        notes.push_back(note(n, recording));
    // The recording is moved away here, so the notes, which read its owner and date, have to be
    // built before.
    return RecordingExportPayload::make(std::move(recording), std::move(segments), std::move(notes), std::nullopt,
                                        std::nullopt);
}

QHash<QString, int> countMarks(const QString &text)
{
    // The word boundaries reject a mark that touches another letter, digit or underscore, so
    // S00012 is not counted as S0001.
    static const QRegularExpression marks(QStringLiteral("\\b(?:[ST]\\d{4}|[QN]\\d{3})\\b"));
    QHash<QString, int> counts;
    for (QRegularExpressionMatchIterator found = marks.globalMatch(text); found.hasNext();)
        ++counts[found.next().captured()];
    // A mark that was not found has no entry, rather than a count of 0.
    return counts;
}

QHash<QString, int> everyMarkOnce()
{
    QHash<QString, int> counts;
    for (int n = 0; n < captionCount; ++n) {
        counts.insert(mark(u'S', n, 4), 1);
        counts.insert(mark(u'T', n, 4), 1);
    }
    for (int n = 0; n < noteCount; ++n) {
        counts.insert(mark(u'Q', n, 3), 1);
        counts.insert(mark(u'N', n, 3), 1);
    }
    return counts;
}

} // namespace LectureExport
