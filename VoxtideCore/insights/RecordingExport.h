#pragma once

#include "foundation/RawEnum.h"
#include "model/LiveOutline.h"
#include "model/Note.h"
#include "model/Recording.h"
#include "model/RecordingInsightResult.h"
#include "model/TranscriptSegment.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

// What a recording can be exported as; the raw value is also the file's extension.
enum class RecordingExportFormat {
    markdown,
    html,
    pdf,
    json,
    audio, // shared from the recording's own file, never produced by the exporter
};

template <>
struct RawValues<RecordingExportFormat>
{
    static constexpr std::array values{
        std::pair{RecordingExportFormat::markdown, std::string_view{"markdown"}},
        std::pair{RecordingExportFormat::html, std::string_view{"html"}},
        std::pair{RecordingExportFormat::pdf, std::string_view{"pdf"}},
        std::pair{RecordingExportFormat::json, std::string_view{"json"}},
        std::pair{RecordingExportFormat::audio, std::string_view{"audio"}},
    };
};

// Everything an export file holds, normalised on construction: the recording without its
// trash fields, the segments by start (equal starts by id), the notes by their moment
// (equal moments by their last change, a stable order).
struct RecordingExportPayload
{
    Recording recording;
    std::vector<TranscriptSegment> segments;
    std::vector<Note> notes;
    std::optional<RecordingInsightResult> insight;
    std::optional<LiveOutline> outline;

    [[nodiscard]] static RecordingExportPayload make(Recording recording, std::vector<TranscriptSegment> segments,
                                                     std::vector<Note> notes,
                                                     std::optional<RecordingInsightResult> insight,
                                                     std::optional<LiveOutline> outline);

    // "recording", "segments" and "notes" always; "insight" and "outline" only when present.
    [[nodiscard]] QJsonObject toJson() const;
    // Requires the first three members. Throws DecodingError.
    [[nodiscard]] static RecordingExportPayload fromJson(const QJsonValue &value);
};

// An export that could not be made; what() is the text the export sheet shows.
class RecordingExportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The recording exporter: stateless, no network. Markdown, HTML and JSON are pure and run on
// any thread; the PDF is rendered on any thread while the application object lives.
namespace RecordingExporter {

// "Audio export requires a cloud connection": the exporter makes no audio.
[[nodiscard]] QString audioRequiresServerMessage();

// The notes in export order: by anchor offset (0 without an anchor), then by updatedAt.
[[nodiscard]] std::vector<Note> sortNotesForExport(std::vector<Note> notes);
[[nodiscard]] qint64 anchorOffset(const Note &note);

// "%02d:%02d:%02d", hours unbounded.
[[nodiscard]] QString clockText(qint64 milliseconds);
// "Source", or "Translation (<native name of the segment's language>)".
[[nodiscard]] QString segmentLabel(const TranscriptSegment &segment);

// "voxtide-" + the id with every code point outside [A-Za-z0-9_-] replaced by "_", "." and
// the format's raw value.
[[nodiscard]] QString fileName(const QString &recordingID, RecordingExportFormat format);
// The folder of this user's exports: under the session's runtime folder when there is one,
// else under the temporary folder with the user's id in its name; made 0700 and checked to be
// the user's own. Throws RecordingExportError when it cannot be had.
[[nodiscard]] QString exportFolder();
// exportFolder() and fileName().
[[nodiscard]] QString filePath(const Recording &recording, RecordingExportFormat format);

[[nodiscard]] QString markdown(const RecordingExportPayload &payload);
[[nodiscard]] QString html(const RecordingExportPayload &payload);
[[nodiscard]] QString escapeHTML(const QString &text);
[[nodiscard]] QString summarySectionHTML(const RecordingInsightResult &insight);
[[nodiscard]] QString mindMapSectionHTML(const RecordingInsightResult &insight);
[[nodiscard]] QString outlineSectionHTML(const LiveOutline &outline);

// The file's bytes. Throws RecordingExportError (audio, a PDF that cannot be made).
[[nodiscard]] QByteArray data(const RecordingExportPayload &payload, RecordingExportFormat format);

// data(), written atomically (a reader sees the old file or the new one, 0600) to `path`.
void write(const RecordingExportPayload &payload, RecordingExportFormat format, const QString &path);

} // namespace RecordingExporter
