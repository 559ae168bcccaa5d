/*
 * Turns a recording with its transcript, notes, insight and outline into the bytes of an export
 * file and writes them. data() picks the renderer for the format; the PDF is made from the HTML
 * page, so a change to html() shows in both. The Markdown and HTML renderers take the same path:
 * summary, mind map and outline first, then the segments with the notes of their moments, then the
 * notes left over. Both take the order of the segments from the payload as it stands, which make()
 * sorts beforehand. exportFolder() supplies the folder for the files and refuses one that fails
 * its ownership checks.
 */
#include "insights/RecordingExport.h"

#include "foundation/JsonCoding.h"
#include "foundation/PrivateFiles.h"
#include "insights/InsightMarkdown.h"
#include "insights/LiveOutlineWording.h"
#include "insights/RecordingMindMap.h"
#include "insights/RecordingPdfExport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <system_error>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString untitledNote = QStringLiteral("Untitled note");
const QString spacedDash = QStringLiteral(" \u2014 ");

QString noteTitle(const Note &note)
{
    // Covers an empty title alone, so that the heading written for the note has some text.
    return note.title.isEmpty() ? untitledNote : note.title;
}

// The notes by their moment, each list in payload order; ordered by moment.
QMap<qint64, std::vector<const Note *>> notesByAnchorOffset(const std::vector<Note> &notes)
{
    // QMap iterates by ascending key, which gives the leftover groups their order in time. The
    // pointers refer to elements of `notes`, so that vector must stay alive and unchanged while
    // the groups are in use.
    QMap<qint64, std::vector<const Note *>> groups;
    for (const Note &note : notes)
        groups[RecordingExporter::anchorOffset(note)].push_back(&note);
    return groups;
}

// A note group is written under the first segment that starts at its moment alone: a
// translation starting with its source would otherwise repeat every note of that moment.
// The starts whose group has been placed go into `placed`.
bool takesGroup(qint64 startMs, const QMap<qint64, std::vector<const Note *>> &groups, QSet<qint64> &placed)
{
    if (!groups.contains(startMs) || placed.contains(startMs))
        return false;
    // Remembered for two readers: the next segment with the same start, and the closing loop of
    // the renderer, which skips the groups placed here.
    placed.insert(startMs);
    return true;
}

LiveOutlineWording outlineWording(const LiveOutline &outline)
{
    // Markdown and HTML both get their wording here, so the two exports of an outline use the same
    // language.
    return LiveOutlineWording(outline.targetLanguage());
}

QJsonArray toArray(const auto &values)
{
    // An empty container gives an empty array, so a recording without notes still writes its
    // "notes" member, which fromJson() asks for.
    QJsonArray array;
    for (const auto &value : values)
        array.append(value.toJson());
    return array;
}

// The folder must be ours alone: a folder of that name another user made first in a shared
// temporary directory would otherwise receive the exports.
// Checked before the folder's mode is set as well as after: a link planted there would have
// the mode set on whatever it points to.
void requireOwnFolder(const QString &folder, bool mayBeMissing, bool mustBePrivate)
{
    struct stat info{};
    const QByteArray path = QFile::encodeName(folder);
    // lstat describes a link itself instead of what it points to, so a link to a folder fails the
    // directory test below and is refused.
    if (::lstat(path.constData(), &info) != 0) {
        // Absence is the one failure that may pass, and only on the first check. Another error,
        // such as a parent folder that may not be searched, goes on to the throw.
        if (mayBeMissing && errno == ENOENT)
            return;
    } else if (S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (!mustBePrivate || (info.st_mode & 077) == 0)) {
        // The mask 077 covers the rights of group and others: a folder of mode 0700 leaves 0 and
        // passes, one of mode 0750 leaves 050 and is refused when privacy is asked for.
        return;
    }
    throw RecordingExportError("The export folder " + folder.toStdString() + " is not yours alone.");
}

} // namespace

RecordingExportPayload RecordingExportPayload::make(Recording recording, std::vector<TranscriptSegment> segments,
                                                    std::vector<Note> notes,
                                                    std::optional<RecordingInsightResult> insight,
                                                    std::optional<LiveOutline> outline)
{
    // The recording came in by value, so clearing its trash fields leaves the caller's own copy as
    // it was.
    recording.trashedAt.reset();
    recording.trashGroupId.reset();
    recording.purgeAfter.reset();
    recording.trashGroupState.reset();
    recording.purgeInProgress.reset();
    // The id settles equal starts, so the order does not depend on how the segments arrived:
    // starts 5000 "b", 5000 "a" and 0 "c" become "c", "a", "b".
    std::stable_sort(segments.begin(), segments.end(), [](const TranscriptSegment &a, const TranscriptSegment &b) {
        return a.startMs != b.startMs ? a.startMs < b.startMs : a.id < b.id;
    });
    return {std::move(recording), std::move(segments), RecordingExporter::sortNotesForExport(std::move(notes)),
            std::move(insight), std::move(outline)};
}

QJsonObject RecordingExportPayload::toJson() const
{
    QJsonObject object{
        {QStringLiteral("recording"), recording.toJson(DateCoding::iso8601)},
        {QStringLiteral("segments"), toArray(segments)},
        {QStringLiteral("notes"), toArray(notes)},
    };
    // An absent insight or outline leaves its member out altogether instead of writing null.
    if (insight)
        object.insert(QStringLiteral("insight"), insight->toJson());
    if (outline)
        object.insert(QStringLiteral("outline"), outline->toJson(DateCoding::iso8601));
    return object;
}

RecordingExportPayload RecordingExportPayload::fromJson(const QJsonValue &value)
{
    // Takes the lists in the order of the file: unlike make(), this neither sorts them nor clears
    // the trash fields.
    const QJsonObject object = Json::requireObject(value, "export");
    RecordingExportPayload payload;
    payload.recording = Recording::fromJson(object.value(QLatin1StringView("recording")), DateCoding::iso8601);
    for (const QJsonValue &segment : Json::requireArray(object.value(QLatin1StringView("segments")), "segments"))
        payload.segments.push_back(TranscriptSegment::fromJson(segment));
    for (const QJsonValue &note : Json::requireArray(object.value(QLatin1StringView("notes")), "notes"))
        payload.notes.push_back(Note::fromJson(note, DateCoding::iso8601));
    if (!Json::isAbsent(object, QLatin1StringView("insight")))
        payload.insight = RecordingInsightResult::fromJson(object.value(QLatin1StringView("insight")));
    if (!Json::isAbsent(object, QLatin1StringView("outline")))
        payload.outline = LiveOutline::fromJson(object.value(QLatin1StringView("outline")), DateCoding::iso8601);
    return payload;
}

namespace RecordingExporter {

QString audioRequiresServerMessage()
{
    return QStringLiteral("Audio export requires a cloud connection");
}

qint64 anchorOffset(const Note &note)
{
    // A note without an anchor counts as taken at the very start. It shares the group of moment 0
    // and is written under the first segment that starts at 0, or under a closing "00:00:00"
    // heading when none does.
    return note.anchor ? note.anchor->recordingOffsetMs : 0;
}

std::vector<Note> sortNotesForExport(std::vector<Note> notes)
{
    // Stable, so notes with the same moment and the same last change keep the order they came in.
    std::stable_sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) {
        const qint64 left = anchorOffset(a);
        const qint64 right = anchorOffset(b);
        return left != right ? left < right : a.updatedAt < b.updatedAt;
    });
    return notes;
}

QString clockText(qint64 ms)
{
    // Whole units by integer division, with the larger units taken off: 3,725,000 ms is 1 hour, 62
    // - 60 = 2 minutes and 3725 - 62 * 60 = 5 seconds, "01:02:05". Parts of a second are dropped,
    // so 59,999 ms reads "00:00:59".
    const qint64 hours = ms / 3'600'000;
    const qint64 minutes = ms / 60'000 - hours * 60;
    const qint64 seconds = ms / 1'000 - (ms / 60'000) * 60;
    // The 2 is a least width: hours are padded below 10 and grow to three digits from 100 on.
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString segmentLabel(const TranscriptSegment &segment)
{
    // The target language only tells whether the segment is a translation; the name in the label
    // comes from the segment's own language.
    if (!segment.targetLanguage)
        return QStringLiteral("Source");
    return QStringLiteral("Translation (") + nativeName(segment.language) + QLatin1Char(')');
}

QString fileName(const QString &recordingID, RecordingExportFormat format)
{
    QString name = QStringLiteral("voxtide-");
    // Walks code points, not UTF-16 units, so an emoji stored as a surrogate pair becomes one "_"
    // instead of two. The id "a/b c" as Markdown gives "voxtide-a_b_c.markdown"; with "/"
    // replaced, an id cannot add a folder to the path.
    for (const char32_t c : recordingID.toUcs4()) {
        const bool kept = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_'
                          || c == U'-';
        // The narrowing to char16_t loses nothing, because the kept characters are all ASCII.
        name += kept ? QChar(char16_t(c)) : QLatin1Char('_');
    }
    return name + QLatin1Char('.') + rawValue(format);
}

QString exportFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The variable counts only when it names an existing folder. The fallback carries the user id
    // because the temporary folder may be shared, and two users would otherwise want the same
    // name.
    const QString folder = !runtime.isEmpty() && QFileInfo(runtime).isDir()
                               ? runtime + QStringLiteral("/voxtide-exports")
                               : QDir::tempPath() + QStringLiteral("/voxtide-exports-") + QString::number(::getuid());
    // The first check lets a missing folder pass, as the next step makes it, and does not yet ask
    // about the mode, which that step is there to set.
    requireOwnFolder(folder, true, false);
    try {
        PrivateFiles::makePrivateFolder(folder, PrivateFiles::LinkInPlace::refuse);
    } catch (const std::system_error &error) {
        // Turned into the exporter's own error type, so that callers have one type to catch for a
        // folder that cannot be had.
        throw RecordingExportError(error.what());
    }
    // Now the folder must exist, belong to this user and give no rights to group or others.
    requireOwnFolder(folder, false, true);
    return folder;
}

QString filePath(const Recording &recording, RecordingExportFormat format)
{
    // Asking for a path also creates the folder, so this touches the disk and can throw.
    return exportFolder() + QLatin1Char('/') + fileName(recording.id, format);
}

QString markdown(const RecordingExportPayload &payload)
{
    QStringList lines;
    // The empty strings become blank lines when the list is joined. Each block ends with one, so
    // the next block can start without knowing what came before it.
    lines << QStringLiteral("# Recording ") + payload.recording.id << QString()
          << QStringLiteral("Duration: ") + clockText(payload.recording.durationMs) << QString();
    if (payload.insight) {
        lines << QStringLiteral("## Summary") << QString() << summaryMarkdown(*payload.insight, 3) << QString();
        // An insight may come without a mind map; then neither its text nor a spare blank line is
        // written.
        if (!payload.insight->mindMap.nodes.isEmpty())
            lines << mindMapMarkdown(*payload.insight, 2) << QString();
    }
    if (payload.outline)
        lines << outlineMarkdown(*payload.outline, outlineWording(*payload.outline)) << QString();

    const auto groups = notesByAnchorOffset(payload.notes);
    QSet<qint64> placed;
    for (const TranscriptSegment &segment : payload.segments) {
        lines << QStringLiteral("## ") + clockText(segment.startMs) << QString()
              << segmentLabel(segment) + QStringLiteral(": ") + segment.text;
        // The match is to the millisecond: a note at 5200 is not placed under a segment starting
        // at 5000, although both clocks read "00:00:05".
        if (takesGroup(segment.startMs, groups, placed)) {
            for (const Note *note : groups.value(segment.startMs))
                lines << QString() << QStringLiteral("### ") + noteTitle(*note) << QString() << note->plainText;
        }
        lines << QString();
    }
    // Writes the groups no segment has claimed, after the whole transcript and not between
    // segments. With segments at 0 and 5000, a note at 3000 comes last, under "## 00:00:03".
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        if (placed.contains(group.key()))
            continue;
        lines << QStringLiteral("## ") + clockText(group.key()) << QString();
        for (const Note *note : group.value())
            lines << QStringLiteral("### ") + noteTitle(*note) << QString() << note->plainText << QString();
    }
    // Looks at segments and notes alone, so the line can also follow a summary or an outline.
    if (payload.segments.empty() && payload.notes.empty())
        lines << QStringLiteral("No transcript or notes were saved.");
    return lines.join(u'\n') + u'\n';
}

QString escapeHTML(const QString &text)
{
    QString escaped;
    // An eighth of extra room for the longer entities; it only saves reallocations, as the string
    // grows when more is needed.
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        // One pass over the input, so the "&" of an entity just written is not escaped again:
        // a<b&c becomes a&lt;b&amp;c. Replacing the text in several passes would need "&" to go
        // first.
        switch (c.unicode()) {
        case u'&': escaped += QLatin1StringView("&amp;"); break;
        case u'<': escaped += QLatin1StringView("&lt;"); break;
        case u'>': escaped += QLatin1StringView("&gt;"); break;
        case u'"': escaped += QLatin1StringView("&quot;"); break;
        case u'\'': escaped += QLatin1StringView("&#39;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString summarySectionHTML(const RecordingInsightResult &insight)
{
    // The title is written even when empty; the parts below are left out when they have nothing to
    // show, so no bare heading or paragraph appears.
    QString html = QStringLiteral("<section class=summary><h2>Summary</h2><h3>") + escapeHTML(insight.title)
                   + QStringLiteral("</h3>");
    if (!insight.subtitle.isEmpty())
        html += QStringLiteral("<p class=meta>") + escapeHTML(insight.subtitle) + QStringLiteral("</p>");
    if (!insight.overview.isEmpty())
        html += QStringLiteral("<h4>Overview</h4><p>") + escapeHTML(insight.overview) + QStringLiteral("</p>");
    if (!insight.topics.isEmpty())
        html += QStringLiteral("<p class=meta>Topics: ") + escapeHTML(insight.topics.join(QStringLiteral(" \u00b7 ")))
                + QStringLiteral("</p>");
    int number = 0;
    for (const RecordingInsightSection &section : insight.sections) {
        // Raised before use, so the sections count from 1.
        html += QStringLiteral("<h4>") + QString::number(++number) + QStringLiteral(". ") + escapeHTML(section.heading)
                + QStringLiteral("</h4>");
        if (!section.body.isEmpty())
            html += QStringLiteral("<p>") + escapeHTML(section.body) + QStringLiteral("</p>");
        if (!section.references.isEmpty())
            html += QStringLiteral("<p class=meta>") + escapeHTML(referenceStamps(section.references))
                    + QStringLiteral("</p>");
    }
    return html + QStringLiteral("</section>");
}

namespace {

void appendMindMapItem(QString &html, const RecordingMindMapNode &node, const RecordingMindMap &map)
{
    // The line is put together as plain text and escaped once as a whole below. Escaping a part
    // here would show its entities to the reader.
    QString text = node.label;
    if (!node.detail.isEmpty())
        text += spacedDash + node.detail;
    if (!node.references.isEmpty())
        text += QLatin1Char(' ') + referenceStamps(node.references);
    html += QStringLiteral("<li>") + escapeHTML(text);
    // The recursion goes down by node id and ends at a node without children, so it relies on the
    // map having no cycles. The nested list goes inside the item, before its closing tag, which is
    // what ties the children to their parent.
    const QList<RecordingMindMapNode> children = map.children(node.id);
    if (!children.isEmpty()) {
        html += QStringLiteral("<ul>");
        for (const RecordingMindMapNode &child : children)
            appendMindMapItem(html, child, map);
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("</li>");
}

void appendNoteAside(QString &html, const Note &note)
{
    // Used for placed and leftover notes alike, so a note looks the same wherever it lands.
    html += QStringLiteral("<aside><h3>") + escapeHTML(noteTitle(note)) + QStringLiteral("</h3><p>")
            + escapeHTML(note.plainText) + QStringLiteral("</p></aside>");
}

} // namespace

QString mindMapSectionHTML(const RecordingInsightResult &insight)
{
    const RecordingMindMap map(insight.mindMap.nodes);
    // Without a root there is no tree to walk, and the empty string lets html() append the result
    // without a test.
    if (!map.root())
        return {};
    QString html = QStringLiteral("<section class=mindmap><h2>Mind map</h2><ul>");
    // Starts at the root and follows children only, so a node that cannot be reached from the root
    // is not written.
    appendMindMapItem(html, *map.root(), map);
    return html + QStringLiteral("</ul></section>");
}

QString outlineSectionHTML(const LiveOutline &outline)
{
    const LiveOutlineWording wording = outlineWording(outline);
    QString html = QStringLiteral("<section class=outline><h2>AI outline</h2>");
    int number = 0;
    for (const LiveOutlineParagraph &paragraph : outline.paragraphs()) {
        // The number goes up for each paragraph, whether or not it has points, and is handed to
        // the same heading function whatever the paragraph holds.
        html += QStringLiteral("<h3>") + escapeHTML(markdownHeading(paragraph, ++number)) + QStringLiteral("</h3>");
        // Unflagged points run together as one paragraph of text, while the flagged ones below get
        // a list item each. Either part may be missing.
        if (!paragraph.unflagged.empty())
            html += QStringLiteral("<p>") + escapeHTML(wording.joinedText(paragraph.unflagged)) + QStringLiteral("</p>");
        if (!paragraph.flagged.empty()) {
            html += QStringLiteral("<ul>");
            for (const LiveOutlinePoint &point : paragraph.flagged)
                html += QStringLiteral("<li>") + escapeHTML(markdownLine(point, outline.tagMeaning(), wording))
                        + QStringLiteral("</li>");
            html += QStringLiteral("</ul>");
        }
    }
    if (!outline.terms().empty()) {
        html += QStringLiteral("<h3>Terms</h3><ul>");
        for (const LiveOutlineTerm &term : outline.terms()) {
            QString line = wording.termLabel(term);
            // A term without a definition stands alone, with no dash left hanging after it.
            if (!term.definition.isEmpty())
                line += spacedDash + term.definition;
            html += QStringLiteral("<li>") + escapeHTML(line) + QStringLiteral("</li>");
        }
        html += QStringLiteral("</ul>");
    }
    return html + QStringLiteral("</section>");
}

QString html(const RecordingExportPayload &payload)
{
    // The styles sit in the page itself, so the exported file needs no second file beside it. The
    // PDF is rendered from this same page.
    QString html = QStringLiteral(
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width,initial-scale=1\"><title>Voxtide</title><style>body{font:16px/1.6 "
        "system-ui;max-width:860px;margin:40px auto;padding:0 24px;color:#1b2228}.meta{color:#68737d}section{border-"
        "bottom:1px solid #e5e9ec;padding:10px 0}aside{border-left:3px solid #0e6e68;padding-left:12px}</style></"
        "head><body>");
    // A rough guess to save reallocations, not a limit: 100 segments and 10 notes reserve 16,000 +
    // 2,000 + 4,096 = 22,096 characters.
    html.reserve(qsizetype(payload.segments.size()) * 160 + qsizetype(payload.notes.size()) * 200 + 4096);
    html += QStringLiteral("<h1>Recording ") + escapeHTML(payload.recording.id)
            + QStringLiteral("</h1><p class=meta>Duration: ") + escapeHTML(clockText(payload.recording.durationMs))
            + QStringLiteral("</p>");
    // The mind map adds nothing when it has no root, so its result is appended unchecked.
    if (payload.insight)
        html += summarySectionHTML(*payload.insight) + mindMapSectionHTML(*payload.insight);
    if (payload.outline)
        html += outlineSectionHTML(*payload.outline);

    const auto groups = notesByAnchorOffset(payload.notes);
    QSet<qint64> placed;
    for (const TranscriptSegment &segment : payload.segments) {
        html += QStringLiteral("<section><h2>") + escapeHTML(clockText(segment.startMs))
                + QStringLiteral("</h2><p><strong>") + escapeHTML(segmentLabel(segment)) + QStringLiteral(":</strong> ")
                + escapeHTML(segment.text) + QStringLiteral("</p>");
        // Inside the segment's section, so the notes stay with the text they belong to; a
        // translation with the same start gets none.
        if (takesGroup(segment.startMs, groups, placed)) {
            for (const Note *note : groups.value(segment.startMs))
                appendNoteAside(html, *note);
        }
        html += QStringLiteral("</section>");
    }
    // Notes of moments no segment starts at follow the transcript, as in the Markdown.
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        if (placed.contains(group.key()))
            continue;
        html += QStringLiteral("<section><h2>") + escapeHTML(clockText(group.key())) + QStringLiteral("</h2>");
        for (const Note *note : group.value())
            appendNoteAside(html, *note);
        html += QStringLiteral("</section>");
    }
    if (payload.segments.empty() && payload.notes.empty())
        html += QStringLiteral("<p>No transcript or notes were saved.</p>");
    return html + QStringLiteral("</body></html>");
}

QByteArray data(const RecordingExportPayload &payload, RecordingExportFormat format)
{
    // Audio leaves the switch and reaches the throw below, and so would a format added to the enum
    // without a case here.
    switch (format) {
    case RecordingExportFormat::markdown:
        return markdown(payload).toUtf8();
    case RecordingExportFormat::html:
        return html(payload).toUtf8();
    case RecordingExportFormat::pdf:
        return RecordingPdfExport::pdfData(html(payload));
    case RecordingExportFormat::json:
        return QJsonDocument(payload.toJson()).toJson(QJsonDocument::Indented);
    case RecordingExportFormat::audio:
        break;
    }
    throw RecordingExportError(audioRequiresServerMessage().toStdString());
}

void write(const RecordingExportPayload &payload, RecordingExportFormat format, const QString &path)
{
    // The bytes are complete before the path is touched, so an export that fails in data() leaves
    // a file already there as it was.
    const QByteArray bytes = data(payload, format);
    try {
        PrivateFiles::writeAtomically(path, bytes);
    } catch (const std::system_error &error) {
        // Disk errors get the same type as rendering errors, with the system's text kept for the
        // user.
        throw RecordingExportError(error.what());
    }
}

} // namespace RecordingExporter
