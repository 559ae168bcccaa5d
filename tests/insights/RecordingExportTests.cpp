/*
 * Checks how a recording with its transcript segments and notes is turned into Markdown, HTML and
 * JSON, and how the resulting files are named, placed and protected on disk. The helpers build
 * small fixed recordings and notes, which go through RecordingExportPayload::make before an
 * exporter sees them, so the expected texts below depend on its ordering as well as on the
 * writers. Whole documents are compared rather than fragments, so a change of wording, spacing or
 * style must be repeated here. The file tests point XDG_RUNTIME_DIR at a temporary folder and put
 * it back before they check results. The PDF page loop is driven by callbacks alone, with no real
 * layout.
 */
#include "insights/RecordingExport.h"
#include "insights/RecordingPdfExport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include "support/TestStrings.h"
#include "support/TranscriptSegments.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The creation time is fixed, so nothing depends on the clock. Without atMs the note keeps no
// anchor; updatedSecond sets apart notes that share a moment, since updatedAt is then the only
// time in which they differ.
Note linkedNote(const char *id, std::optional<qint64> atMs, const char *title, const char *text, int updatedSecond = 0)
{
    Note note;
    note.id = s(id);
    note.recordingId = s("lec");
    if (atMs) {
        NoteAnchor anchor;
        anchor.recordingId = s("lec");
        anchor.recordingOffsetMs = *atMs;
        note.anchor = anchor;
    }
    note.title = s(title);
    note.plainText = s(text);
    note.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    note.updatedAt = note.createdAt.addSecs(updatedSecond);
    return note;
}

// No title is set, which is why the exports below are headed "Recording lec", after the id.
Recording recording(const char *id, qint64 durationMs = 0)
{
    Recording recording;
    recording.id = s(id);
    recording.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    recording.durationMs = durationMs;
    return recording;
}

RecordingExportPayload payload(std::vector<TranscriptSegment> segments, std::vector<Note> notes)
{
    // 3'723'000 ms is 3600 + 120 + 3 seconds, which the exports must show as 01:02:03.
    return RecordingExportPayload::make(recording("lec", 3'723'000), std::move(segments), std::move(notes),
                                        std::nullopt, std::nullopt);
}

// Prints both texts with their real line breaks, so that a mismatch in a whole document can be
// read and compared line by line.
testing::AssertionResult sameText(const QString &actual, const QString &expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "actual:\n" << actual.toStdString() << "\n--- expected:\n"
                                       << expected.toStdString();
}

// This must match the exporter's opening markup character for character; a changed style rule
// there fails both HTML checks until it is changed here too.
const QString htmlHead = s(
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
    "content=\"width=device-width,initial-scale=1\"><title>Voxtide</title><style>body{font:16px/1.6 "
    "system-ui;max-width:860px;margin:40px auto;padding:0 24px;color:#1b2228}.meta{color:#68737d}section{border-"
    "bottom:1px solid #e5e9ec;padding:10px 0}aside{border-left:3px solid #0e6e68;padding-left:12px}</style></"
    "head><body>");

} // namespace

TEST(RecordingExportPayloadNormalising, ClearsTheTrashAndOrdersSegmentsAndNotes)
{
    // Each of the five trash fields gets a value, so that a single one left behind by make fails
    // the check below.
    Recording trashed = recording("lec");
    trashed.trashedAt = trashed.createdAt;
    trashed.trashGroupId = s("g");
    trashed.purgeAfter = trashed.createdAt;
    trashed.trashGroupState = s("trashed");
    trashed.purgeInProgress = true;
    // The input is out of order on purpose. Segments a and b both start at 10, so only the id can
    // put a first; the notes early and late share 100 and differ by their update second, 1 against
    // 5.
    const RecordingExportPayload made = RecordingExportPayload::make(
        trashed, {finalSegment("b", 10, "x"), finalSegment("a", 10, "y"), finalSegment("c", 5, "z")},
        {linkedNote("late", 100, "", "", 5), linkedNote("none", std::nullopt, "", ""), linkedNote("early", 100, "", "", 1)},
        std::nullopt, std::nullopt);
    // The optionals count as true when they hold a value, so the whole expression is false only
    // when all five fields are cleared.
    EXPECT_FALSE(made.recording.trashedAt || made.recording.trashGroupId || made.recording.purgeAfter
                 || made.recording.trashGroupState || made.recording.purgeInProgress);
    QStringList order;
    for (const auto &each : made.segments)
        order << each.id;
    EXPECT_EQ(order.join(u','), s("c,a,b"));
    order.clear();
    for (const auto &each : made.notes)
        order << each.id;
    // A note without an anchor comes before the anchored ones.
    EXPECT_EQ(order.join(u','), s("none,early,late"));
}

TEST(RecordingExportMarkdown, WritesTheTranscriptWithItsNotesAndTheNotesOfOtherMomentsAfterIt)
{
    // The note at 0 belongs under s1 alone, although the translation t1 starts at 0 as well. The
    // note at 90'000 comes after the last segment, so it needs a heading of its own, 00:01:30.
    const RecordingExportPayload made =
        payload({finalSegment("s1", 0, "Hello"), finalSegment("t1", 0, "Hallo", true), finalSegment("s2", 65'000, "Next")},
                {linkedNote("n1", 0, "", "first"), linkedNote("n2", 90'000, "Later", "second")});
    EXPECT_TRUE(sameText(RecordingExporter::markdown(made), s("# Recording lec\n"
                                                              "\n"
                                                              "Duration: 01:02:03\n"
                                                              "\n"
                                                              "## 00:00:00\n"
                                                              "\n"
                                                              "Source: Hello\n"
                                                              "\n"
                                                              "### Untitled note\n"
                                                              "\n"
                                                              "first\n"
                                                              "\n"
                                                              "## 00:00:00\n"
                                                              "\n"
                                                              "Translation (Deutsch): Hallo\n"
                                                              "\n"
                                                              "## 00:01:05\n"
                                                              "\n"
                                                              "Source: Next\n"
                                                              "\n"
                                                              "## 00:01:30\n"
                                                              "\n"
                                                              "### Later\n"
                                                              "\n"
                                                              "second\n"
                                                              "\n")));
    // With neither segments nor notes the heading and duration remain, followed by one sentence
    // and a single line break rather than the blank line that ends a full transcript.
    EXPECT_TRUE(sameText(RecordingExporter::markdown(payload({}, {})),
                         s("# Recording lec\n\nDuration: 01:02:03\n\nNo transcript or notes were saved.\n")));
}

TEST(RecordingExportHTML, EscapesEveryTextAndPlacesEachNoteOnceIncludingThoseOfNoSegment)
{
    // The title "A&amp;B" already looks escaped. It must come out as "A&amp;amp;B", which shows
    // that titles are taken as plain text and that a reader sees exactly what was typed.
    const RecordingExportPayload made =
        payload({finalSegment("s1", 0, "<b>Tom</b> & \"Jerry\" 's"), finalSegment("t1", 0, "Hallo", true)},
                {linkedNote("n1", 0, "A&amp;B", "x"), linkedNote("n2", 90'000, "", "orphan")});
    EXPECT_TRUE(sameText(
        RecordingExporter::html(made),
        htmlHead
            + s("<h1>Recording lec</h1><p class=meta>Duration: 01:02:03</p>"
                "<section><h2>00:00:00</h2><p><strong>Source:</strong> &lt;b&gt;Tom&lt;/b&gt; &amp; &quot;Jerry&quot; "
                "&#39;s</p><aside><h3>A&amp;amp;B</h3><p>x</p></aside></section>"
                "<section><h2>00:00:00</h2><p><strong>Translation (Deutsch):</strong> Hallo</p></section>"
                "<section><h2>00:01:30</h2><aside><h3>Untitled note</h3><p>orphan</p></aside></section>"
                "</body></html>")));
    EXPECT_TRUE(sameText(RecordingExporter::html(payload({}, {})),
                         htmlHead
                             + s("<h1>Recording lec</h1><p class=meta>Duration: 01:02:03</p><p>No transcript or notes "
                                 "were saved.</p></body></html>")));
}

TEST(RecordingExportJSON, HasSortedKeysAndDecodesBackToTheSamePayload)
{
    RecordingInsightResult insight;
    insight.schema = s("voxtide.insight");
    insight.version = 1;
    insight.title = s("Title");
    // The insight is passed here but the second optional is not, so the round trip covers a
    // present and an absent value together.
    const RecordingExportPayload withInsight = RecordingExportPayload::make(
        recording("lec", 5000), {finalSegment("s1", 0, "Hello")}, {linkedNote("n1", 0, "T", "x")}, insight, std::nullopt);
    const QByteArray bytes = RecordingExporter::data(withInsight, RecordingExportFormat::json);
    // The four spaces pin the indented layout, with insight as a key of the outermost object.
    EXPECT_TRUE(bytes.contains("\n    \"insight\": {")) << bytes.toStdString();
    EXPECT_LT(bytes.indexOf("\"insight\""), bytes.indexOf("\"notes\""));
    // Decoding starts from the written bytes, not from the object in memory, so losses in writing
    // would show too.
    const RecordingExportPayload back = RecordingExportPayload::fromJson(QJsonDocument::fromJson(bytes).object());
    EXPECT_EQ(back.toJson(), withInsight.toJson());
    EXPECT_EQ(back.notes, withInsight.notes);
    EXPECT_EQ(back.segments, withInsight.segments);

    // Absent optionals must leave out their keys altogether instead of writing null, hence exactly
    // three keys.
    const QJsonObject plain = QJsonDocument::fromJson(RecordingExporter::data(payload({}, {}), RecordingExportFormat::json))
                                  .object();
    EXPECT_EQ(plain.keys(), QStringList({s("notes"), s("recording"), s("segments")}));
    // A fraction of a second would bring a full stop into the time text; the creation time is
    // written in whole seconds.
    EXPECT_FALSE(plain.value(s("recording")).toObject().value(s("createdAt")).toString().contains(u'.'));
}

TEST(RecordingExportFiles, AreNamedByTheSanitisedIdInAFolderOfTheUsersOwn)
{
    // The slash and the space each become an underscore, so an id cannot add a folder to the path.
    EXPECT_EQ(RecordingExporter::fileName(s("a/b c"), RecordingExportFormat::json), s("voxtide-a_b_c.json"));
    EXPECT_EQ(RecordingExporter::fileName(s(""), RecordingExportFormat::json), s("voxtide-.json"));
    // Replacement goes by character, not by code unit: the emoji takes two UTF-16 units but gives
    // one underscore. Hyphen, underscore and digit pass unchanged.
    EXPECT_EQ(RecordingExporter::fileName(s("x\u00e9\U0001F600-_9"), RecordingExportFormat::pdf),
              s("voxtide-x__-_9.pdf"));

    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The environment is shared by the whole process. The old value goes back before the
    // assertions, because a failed ASSERT returns at once and would leave later tests with a
    // folder that is gone.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString path = RecordingExporter::filePath(recording("a/b"), RecordingExportFormat::markdown);
    RecordingExporter::write(payload({}, {}), RecordingExportFormat::markdown, path);
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_EQ(path, runtime.path() + s("/voxtide-exports/voxtide-a_b.markdown"));
    struct stat folder{};
    struct stat file{};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    // The mask drops the file type bits and keeps the permissions: the folder is open to its owner
    // only, and the file can be read and written by the owner only.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);

    // Audio is a format of the enumeration, but data has no text to make for it and must throw.
    EXPECT_THROW(RecordingExporter::data(payload({}, {}), RecordingExportFormat::audio), RecordingExportError);
}

TEST(RecordingExportFiles, RefuseALinkInPlaceOfTheirFolderAndLeaveItsTargetAlone)
{
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(runtime.isValid() && elsewhere.isValid());
    // Others are given read access so that a tightening to 0700 through the link would be noticed;
    // a QTemporaryDir starts out private and would hide it.
    ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                            | QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::link(elsewhere.path(), runtime.path() + s("/voxtide-exports")));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_THROW((void)RecordingExporter::exportFolder(), RecordingExportError);
    qputenv("XDG_RUNTIME_DIR", saved);
    // The bit is still set, so the refusal came before any change of permissions reached the
    // link's target.
    EXPECT_TRUE(QFileInfo(elsewhere.path()).permissions() & QFileDevice::ReadOther);
}

// The page loop goes on past a page that places nothing, and never ends a text early.
TEST(RecordingPdfPages, GoOnPastAnEmptyPageAndFailRatherThanCutTheTextShort)
{
    struct Case
    {
        const char *name;
        qsizetype length;
        // How much of the text each page takes, by page index; its size is also the page count
        // handed to writePages.
        std::vector<qsizetype> placed;
        std::optional<int> pages; // none: the text does not fit
    };
    // The third case adds up to 10 + 0 + 15 = 25 and needs all three pages. The last reaches only
    // 15 of 25 when its pages run out, so it must throw.
    const Case cases[] = {
        {"one page", 10, {10}, 1},
        {"nothing to place still writes a page", 0, {0}, 1},
        {"a page that places nothing", 25, {10, 0, 15}, 3},
        {"layout that never places the end", 25, {10, 0, 5}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> written;
        const auto run = [&] {
            return RecordingPdfExport::writePages(
                c.length, int(c.placed.size()), [&](int page) { return c.placed[std::size_t(page)]; },
                [&](int page) { written.push_back(page); });
        };
        if (c.pages) {
            EXPECT_EQ(run(), *c.pages);
            // The write callback runs once for each counted page, including one that places
            // nothing.
            EXPECT_EQ(int(written.size()), *c.pages);
        } else {
            EXPECT_THROW(run(), RecordingExportError);
        }
    }
}
