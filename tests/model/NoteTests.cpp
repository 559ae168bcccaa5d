/*
 * Checks that notes, note patches and note mutations turn into JSON and back without loss, and
 * that malformed input throws DecodingError. The tests build on two notes: one with its optional
 * fields empty, which also exists as two JSON texts, and one with those fields filled. Dates
 * travel either as ISO 8601 strings or as seconds since the start of 2001, and the form is passed
 * to both the writing and the reading call, so the two must agree. A patch leaves out its empty
 * fields, while a mutation made as a snapshot writes them as null, and a flag on the mutation
 * keeps the two apart.
 */
#include "foundation/JsonCoding.h"
#include "model/Note.h"
#include "model/NoteMutation.h"
#include "model/ModelTestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using namespace RecordsTest;

// Tied to UTC so that the expected strings and second counts do not shift with the time zone of
// the machine that runs the tests.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Wraps the text in a single block with one text run. The block id is the fixed B1 because the
// JSON texts below carry the same id; another id would break the comparisons with them.
RichTextDocument document(const QString &text)
{
    RichBlock block;
    block.id = QStringLiteral("B1");
    block.children = {RichInline::textRun(text)};
    return RichTextDocument::withBlocks({block});
}

// This note and the two JSON texts below describe the same content, so a change to one of the
// three must be made in the others. No plain text is passed in, as Note::make works it out from
// the document. The two nullopt arguments leave the recording and the anchor empty.
Note plainNote()
{
    return Note::make(QStringLiteral("n1"), QStringLiteral("guest:abc"), QStringLiteral("cs1"), QStringLiteral("nb1"),
                      std::nullopt, std::nullopt, QStringLiteral("Week 1"), document(QStringLiteral("Cells divide")), 3,
                      utc(2025, 3, 1, 9, 30), utc(2025, 3, 2, 10, 0));
}

// Fills all six optional fields. Its four dates fall on four different days, so a reader or writer
// that swaps two of them cannot pass a comparison.
Note fullNote()
{
    NoteAnchor anchor = anchorAt(QStringLiteral("r1"), 42000);
    // Set on top of what anchorAt fills in, so that the round trips cover the anchor's language
    // too.
    anchor.sourceLanguage = LanguageCode::english;
    return Note::make(QStringLiteral("n2"), QStringLiteral("user-7"), QStringLiteral("cs1"), QStringLiteral("nb1"),
                      QStringLiteral("r1"), anchor, QStringLiteral("Linked"), document(QStringLiteral("x")), 9,
                      utc(2025, 3, 1, 9, 30), utc(2025, 3, 2, 10, 0), utc(2025, 3, 3, 8, 0), utc(2025, 3, 4, 8, 0),
                      QStringLiteral("g1"), QStringLiteral("trashed"));
}

// A note as the API writes it.
constexpr const char *kIsoNote = R"({"id":"n1","ownerId":"guest:abc","courseSpaceId":"cs1","notebookId":"nb1",
    "title":"Week 1","document":{"schema":"voxtide.note","version":1,"blocks":[{"id":"B1","type":"paragraph",
    "children":[{"type":"text","text":"Cells divide"}]}]},"plainText":"Cells divide","revision":3,
    "createdAt":"2025-03-01T09:30:00Z","updatedAt":"2025-03-02T10:00:00Z"})";

// The same note as the note store writes it.
constexpr const char *kStoredNote = R"({"id":"n1","ownerId":"guest:abc","courseSpaceId":"cs1","notebookId":"nb1",
    "title":"Week 1","document":{"schema":"voxtide.note","version":1,"blocks":[{"id":"B1","type":"paragraph",
    "children":[{"type":"text","text":"Cells divide"}]}]},"plainText":"Cells divide","revision":3,
    "createdAt":762514200,"updatedAt":762602400})";

// --- Note --------------------------------------------------------------------

TEST(Note, MakeDerivesPlainTextButDecodingKeepsTheStoredOne)
{
    EXPECT_EQ(plainNote().plainText, QStringLiteral("Cells divide"));

    // Only the plain text is changed, so it no longer agrees with the document. A reader that
    // derived it again would return "Cells divide" instead of the stale text.
    QJsonObject json = plainNote().toJson();
    json.insert(QLatin1StringView("plainText"), QStringLiteral("stale text"));
    EXPECT_EQ(Note::fromJson(json).plainText, QStringLiteral("stale text"));
}

TEST(Note, ReadsAndWritesEitherDateForm)
{
    struct Case
    {
        const char *name;
        DateCoding coding;
        const char *json;
    };
    // Both texts must give the same note. For createdAt, 2025-03-01 09:30 UTC is 762514200 seconds
    // after the start of 2001.
    for (const Case &c : {Case{"ISO 8601", DateCoding::iso8601, kIsoNote},
                          Case{"reference seconds", DateCoding::referenceSeconds, kStoredNote}}) {
        SCOPED_TRACE(c.name);
        const Note note = Note::fromJson(parse(c.json), c.coding);
        EXPECT_EQ(note, plainNote());
        // Comparing objects rather than text keeps the member order and spacing of the literals
        // out of the check.
        EXPECT_EQ(note.toJson(c.coding), parse(c.json).toObject());
        const Note full = fullNote();
        // The full note goes through real bytes, so its optional dates and its anchor are also
        // checked after serializing and parsing.
        EXPECT_EQ(Note::fromJson(Json::parse(Json::serialize(full.toJson(c.coding))), c.coding), full);
    }
    // A reader must use its writer's form.
    EXPECT_THROW((void)Note::fromJson(parse(kIsoNote), DateCoding::referenceSeconds), DecodingError);
    // The mismatch fails in this direction too: the store's dates are numbers where the ISO reader
    // needs strings.
    EXPECT_THROW((void)Note::fromJson(parse(kStoredNote), DateCoding::iso8601), DecodingError);
}

TEST(Note, OptionalFieldsAreLeftOutWhenEmpty)
{
    const QJsonObject json = plainNote().toJson();
    for (const char *key : {"recordingId", "anchor", "trashedAt", "deletedAt", "trashGroupId", "trashGroupState"})
        EXPECT_FALSE(json.contains(QLatin1StringView(key))) << key;
    // Ten required members plus the six optional ones listed above.
    EXPECT_EQ(fullNote().toJson().size(), 16);
}

TEST(Note, RequiredFieldsAndStrictMembers)
{
    const QJsonObject valid = parse(kIsoNote).toObject();
    // Each required member is tried twice, once removed and once set to null. Null is no
    // substitute for a value here, unlike in the optional members below.
    for (const char *key : {"id", "ownerId", "courseSpaceId", "notebookId", "title", "document", "plainText",
                            "revision", "createdAt", "updatedAt"}) {
        SCOPED_TRACE(key);
        QJsonObject missing = valid;
        missing.remove(QLatin1StringView(key));
        EXPECT_THROW((void)Note::fromJson(missing), DecodingError);
        QJsonObject null = valid;
        null.insert(QLatin1StringView(key), QJsonValue::Null);
        EXPECT_THROW((void)Note::fromJson(null), DecodingError);
    }

    QJsonObject nulls = valid;
    for (const char *key : {"recordingId", "anchor", "trashedAt", "deletedAt", "trashGroupId", "trashGroupState"})
        nulls.insert(QLatin1StringView(key), QJsonValue::Null);
    // Null in an optional member means the same as leaving it out, so the result equals the note
    // that never had them.
    EXPECT_EQ(Note::fromJson(nulls), plainNote());

    // Each value replaces one member of an otherwise valid note, so that member alone causes the
    // failure. Optional members are strict as well: they may be absent or null, but a wrong type
    // is an error and is not quietly dropped. The createdAt entry has the right type but carries
    // fractional seconds, and the trashedAt entry is a number of seconds given to a reader that
    // expects ISO strings.
    const std::pair<const char *, QJsonValue> mistyped[] = {
        {"revision", QStringLiteral("3")},
        {"recordingId", 5},
        {"trashGroupState", true},
        {"createdAt", QStringLiteral("2025-03-01T09:30:00.123Z")},
        {"trashedAt", 762514200},
        {"anchor", QJsonObject{{QStringLiteral("recordingId"), QStringLiteral("r")}}},
        {"document", QJsonObject{{QStringLiteral("schema"), QStringLiteral("voxtide.note")}}},
    };
    for (const auto &[key, value] : mistyped) {
        SCOPED_TRACE(key);
        QJsonObject bad = valid;
        bad.insert(QLatin1StringView(key), value);
        EXPECT_THROW((void)Note::fromJson(bad), DecodingError);
    }
}

// --- NotePatch ----------------------------------------------------------------

TEST(NotePatch, EmptyPatchIsAnEmptyObject)
{
    // Unset fields leave no trace in the object, not even a null.
    EXPECT_EQ(NotePatch{}.toJson(), QJsonObject());
    EXPECT_EQ(NotePatch::fromJson(QJsonObject()), NotePatch{});
}

TEST(NotePatch, SnapshotCopiesThePatchableFields)
{
    const Note note = fullNote();
    const NotePatch patch = NotePatch::snapshotOf(note);
    // The expected patch is filled by position, so this list must follow the order in which
    // NotePatch declares its fields. The note's trash group id and state are not among the nine
    // and do not reach the patch.
    EXPECT_EQ(patch, (NotePatch{note.courseSpaceId, note.notebookId, note.recordingId, note.anchor, note.title,
                                note.document, note.plainText, note.trashedAt, note.deletedAt}));
}

TEST(NotePatch, ReadsAndWritesOnlyTheFieldsThatAreSet)
{
    NotePatch patch;
    patch.title = QStringLiteral("Renamed");
    patch.trashedAt = utc(2025, 3, 1, 9, 30);
    EXPECT_EQ(patch.toJson(), parse(R"({"title":"Renamed","trashedAt":"2025-03-01T09:30:00Z"})").toObject());
    EXPECT_EQ(patch.toJson(DateCoding::referenceSeconds), parse(R"({"title":"Renamed","trashedAt":762514200})").toObject());
    // The null anchor reads as an unset field, so the result equals a patch in which the anchor
    // was never touched. A patch alone therefore cannot tell null from absent; the flag on
    // NoteMutation holds that difference.
    EXPECT_EQ(NotePatch::fromJson(parse(R"({"title":"Renamed","trashedAt":762514200,"anchor":null})"),
                                  DateCoding::referenceSeconds),
              patch);

    // A nested failure spreads outward: the incomplete anchor and the block of unknown type each
    // fail the whole patch. The last entry is not an object at all.
    for (const char *bad : {R"({"title":7})", R"({"anchor":{"recordingId":"r"}})",
                            R"({"document":{"schema":"s","version":1,"blocks":[{"id":"a","type":"nope"}]}})",
                            R"({"deletedAt":"yesterday"})", R"([])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)NotePatch::fromJson(parse(bad)), DecodingError);
    }
}

// --- NoteMutation -------------------------------------------------------------

TEST(NoteMutation, SnapshotWritesEmptyFieldsAsNull)
{
    const Note note = plainNote();
    const NoteMutation mutation = NoteMutation::snapshot(QStringLiteral("op1"), note.id, note.revision, note);
    EXPECT_TRUE(mutation.encodesCompleteSnapshot);

    const QJsonObject json = mutation.toJson();
    EXPECT_EQ(json.value(QLatin1StringView("operationId")), QJsonValue(QStringLiteral("op1")));
    EXPECT_EQ(json.value(QLatin1StringView("noteId")), QJsonValue(QStringLiteral("n1")));
    EXPECT_EQ(json.value(QLatin1StringView("baseRevision")), QJsonValue(3));
    const QJsonObject patch = json.value(QLatin1StringView("patch")).toObject();
    // All nine patch fields are present, five with values and four as null.
    EXPECT_EQ(patch.size(), 9);
    for (const char *key : {"recordingId", "anchor", "trashedAt", "deletedAt"}) {
        // Presence is checked as well because a missing key gives an undefined value, for which
        // isNull is false. The two checks together tell a dropped field from one with a wrong
        // value.
        EXPECT_TRUE(patch.contains(QLatin1StringView(key))) << key;
        EXPECT_TRUE(patch.value(QLatin1StringView(key)).isNull()) << key;
    }
    EXPECT_EQ(patch.value(QLatin1StringView("courseSpaceId")), QJsonValue(QStringLiteral("cs1")));
    EXPECT_EQ(patch.value(QLatin1StringView("notebookId")), QJsonValue(QStringLiteral("nb1")));
    EXPECT_EQ(patch.value(QLatin1StringView("title")), QJsonValue(QStringLiteral("Week 1")));
    EXPECT_EQ(patch.value(QLatin1StringView("plainText")), QJsonValue(QStringLiteral("Cells divide")));
    EXPECT_EQ(patch.value(QLatin1StringView("document")), QJsonValue(note.document.toJson()));
}

TEST(NoteMutation, SnapshotOfAFullNoteWritesValuesAndSurvivesBothDateForms)
{
    const Note note = fullNote();
    const NoteMutation mutation = NoteMutation::snapshot(QStringLiteral("op2"), note.id, 9, note);
    for (const DateCoding coding : {DateCoding::iso8601, DateCoding::referenceSeconds}) {
        const QJsonObject json = mutation.toJson(coding);
        const QJsonObject patch = json.value(QLatin1StringView("patch")).toObject();
        // The full note leaves no patch field empty, so even a complete snapshot has nothing to
        // write as null.
        for (const QString &key : patch.keys())
            EXPECT_FALSE(patch.value(key).isNull()) << key.toStdString();
        const NoteMutation back = NoteMutation::fromJson(Json::parse(Json::serialize(json)), coding);
        EXPECT_EQ(back, mutation);
        // Reading and writing again gives the same object, nulls included.
        EXPECT_EQ(back.toJson(coding), json);
    }
    // Checks the written number itself, since a round trip alone would also pass if writer and
    // reader shared the same error.
    EXPECT_EQ(mutation.toJson(DateCoding::referenceSeconds)
                  .value(QLatin1StringView("patch"))
                  .toObject()
                  .value(QLatin1StringView("deletedAt")),
              QJsonValue(WireDate::toReferenceSeconds(utc(2025, 3, 4, 8, 0))));
}

TEST(NoteMutation, SnapshotWithNullsRoundTripsExactly)
{
    const Note note = plainNote();
    const QJsonObject json = NoteMutation::snapshot(QStringLiteral("op1"), note.id, 3, note).toJson(DateCoding::referenceSeconds);
    const NoteMutation back = NoteMutation::fromJson(json, DateCoding::referenceSeconds);
    EXPECT_TRUE(back.encodesCompleteSnapshot);
    // The nulls come back as empty fields, just like absent ones. The flag is what makes the next
    // toJson write them as null again instead of leaving them out.
    EXPECT_FALSE(back.patch.recordingId || back.patch.anchor || back.patch.trashedAt || back.patch.deletedAt);
    EXPECT_EQ(back.toJson(DateCoding::referenceSeconds), json);
}

TEST(NoteMutation, PartialPatchWritesOnlyItsFields)
{
    NotePatch patch;
    patch.title = QStringLiteral("Renamed");
    // A mutation made this way has the flag off, so the eight fields not set here are omitted
    // rather than written as null.
    const NoteMutation mutation = NoteMutation::partial(QStringLiteral("op3"), QStringLiteral("n1"), 4, patch);
    EXPECT_FALSE(mutation.encodesCompleteSnapshot);
    const QJsonObject json = mutation.toJson();
    EXPECT_EQ(json, parse(R"({"operationId":"op3","noteId":"n1","baseRevision":4,"patch":{"title":"Renamed"}})").toObject());
    const NoteMutation back = NoteMutation::fromJson(json);
    EXPECT_FALSE(back.encodesCompleteSnapshot);
    EXPECT_EQ(back, mutation);
}

TEST(NoteMutation, SnapshotFlagFollowsRecordingAnchorAndDeletionKeys)
{
    struct Case
    {
        const char *patch;
        bool snapshot;
    };
    // The flag is not a JSON member; fromJson works it out from the patch. It is true when
    // recordingId, anchor and deletedAt all occur as keys, whatever their values. The fourth entry
    // has eight of the nine patch keys and still counts as partial, because deletedAt is missing.
    const Case cases[] = {
        {R"({"recordingId":null,"anchor":null,"deletedAt":null})", true},
        {R"({"recordingId":"r1","anchor":null,"deletedAt":"2025-03-01T09:30:00Z"})", true},
        // The trash time takes no part in the test, whether present or not.
        {R"({"recordingId":null,"anchor":null,"deletedAt":null,"trashedAt":null})", true},
        {R"({"recordingId":null,"anchor":null,"trashedAt":null,"title":"t","courseSpaceId":"c","notebookId":"n",
            "plainText":"","document":{"schema":"voxtide.note","version":1,"blocks":[]}})", false},
        {R"({"recordingId":null,"deletedAt":null,"trashedAt":null})", false},
        {R"({"anchor":null,"deletedAt":null,"trashedAt":null})", false},
        {R"({})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.patch);
        const QJsonObject json{{QStringLiteral("operationId"), QStringLiteral("op")},
                               {QStringLiteral("noteId"), QStringLiteral("n")},
                               {QStringLiteral("baseRevision"), 1},
                               {QStringLiteral("patch"), parse(c.patch)}};
        const NoteMutation mutation = NoteMutation::fromJson(json);
        EXPECT_EQ(mutation.encodesCompleteSnapshot, c.snapshot);
        // A null recordingId must become an empty optional, not a present but empty string, which
        // would pass for a real id.
        EXPECT_FALSE(mutation.patch.recordingId && mutation.patch.recordingId->isEmpty());
    }
}

TEST(NoteMutation, MissingOrMalformedPartsFailTheMutation)
{
    // The patch must be there and must be an object: null, an array and a string holding JSON text
    // are all refused. The last two entries have a sound outer shape and fail inside the patch,
    // one on an incomplete anchor and one on a date with a space where the ISO form has a T.
    for (const char *bad : {
             R"({"operationId":"op","noteId":"n","baseRevision":1})",
             R"({"operationId":"op","noteId":"n","baseRevision":1,"patch":null})",
             R"({"operationId":"op","noteId":"n","baseRevision":1,"patch":[]})",
             R"({"operationId":"op","noteId":"n","baseRevision":1,"patch":"{}"})",
             R"({"operationId":"op","noteId":"n","baseRevision":"1","patch":{}})",
             R"({"noteId":"n","baseRevision":1,"patch":{}})",
             R"({"operationId":"op","baseRevision":1,"patch":{}})",
             R"({"operationId":"op","noteId":"n","baseRevision":1,"patch":{"anchor":{"recordingOffsetMs":1}}})",
             R"({"operationId":"op","noteId":"n","baseRevision":1,"patch":{"trashedAt":"2025-03-01 09:30:00"}})",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)NoteMutation::fromJson(parse(bad)), DecodingError);
    }
}

TEST(NoteMutation, WithBaseRevisionChangesOnlyTheRevision)
{
    const Note note = fullNote();
    const NoteMutation mutation = NoteMutation::snapshot(QStringLiteral("op"), note.id, 9, note);
    // The call returns a changed copy and leaves the original alone, so going from 9 to 12 and
    // back to 9 must compare equal to it.
    const NoteMutation moved = mutation.withBaseRevision(12);
    EXPECT_EQ(moved.baseRevision, 12);
    EXPECT_NE(moved, mutation);
    EXPECT_EQ(moved.withBaseRevision(9), mutation);

    // The snapshot flag is part of equality.
    NoteMutation partial = mutation;
    // The patch fields stay the same and only the flag differs. It decides whether empty fields
    // are written as null, so two such mutations can produce different JSON.
    partial.encodesCompleteSnapshot = false;
    EXPECT_NE(partial, mutation);
}

} // namespace
