/*
 * Checks the bytes in which notes and queued mutations are stored. What NotePayload encodes must
 * parse to the same JSON object as toJson gives with reference-second dates, and must read back
 * through the decoders of NoteStoreEngine to the same value. The quick readers, noteHead and
 * mutationHead, are held against that full decoding: the same head on the encoder's own bytes, and
 * no head for a rearranged or refused payload. Several tests search the payload of everything()
 * for literal text, so changing its values can break them.
 */
#include "NoteStoreTestSupport.h"

#include "notestore/NotePayload.h"

#include <QJsonDocument>

using namespace NoteStoreTest;

namespace {

RichBlock block(RichBlock::BlockType type, QString id)
{
    RichBlock b;
    b.id = std::move(id);
    b.type = type;
    return b;
}

// A note that uses every block type, mark, link and optional field, with texts that
// need escaping.
Note everything()
{
    using Type = RichBlock::BlockType;
    RichBlock heading = block(Type::heading, QStringLiteral("h"));
    heading.level = 2;
    // The quote and the backslash need escapes in JSON, U+00E9 becomes the bytes c3 a9 in UTF-8,
    // and the emoji is a surrogate pair in a QString but four bytes in UTF-8. The refusal cases
    // search for c3 a9 and the bold mark.
    heading.children = {RichInline::textRun(QStringLiteral("Tit\"le\\ \u00e9 \U0001F600"), std::vector{RichMark::bold, RichMark::italic})};
    RichBlock paragraph = block(Type::paragraph, QStringLiteral("p"));
    paragraph.children = {RichInline::textRun(QStringLiteral("line\nbreak\ttab \u0001")),
                          RichInline::link(QStringLiteral("link"), QStringLiteral("https://example.invalid/?a=1&b=\"2\""))};
    paragraph.items = {block(Type::quote, QStringLiteral("ignored"))}; // not kept for a paragraph
    RichBlock item = block(Type::paragraph, QStringLiteral("i1"));
    item.children = {RichInline::textRun(QStringLiteral("item"), std::vector{RichMark::code})};
    RichBlock nested = block(Type::orderedList, QStringLiteral("ol"));
    nested.items = {item};
    RichBlock list = block(Type::bulletList, QStringLiteral("ul"));
    list.items = {item, nested};
    RichBlock check = block(Type::checklist, QStringLiteral("c"));
    check.checked = true;
    check.children = {RichInline::textRun(QStringLiteral("done"), std::vector<RichMark>{})};
    // Left without a checked value, as code2 is without language and text and h2 without a level,
    // so these fields are encoded both set and unset.
    RichBlock uncheckedDefault = block(Type::checklist, QStringLiteral("c2"));
    RichBlock code = block(Type::code, QStringLiteral("code"));
    code.language = QStringLiteral("swift");
    code.text = QStringLiteral("let x = \"1\"\n");
    RichBlock bareCode = block(Type::code, QStringLiteral("code2"));
    RichBlock headingDefault = block(Type::heading, QStringLiteral("h2"));
    RichBlock quote = block(Type::quote, QStringLiteral("q"));

    NoteAnchor anchor = anchorAt(QStringLiteral("rec-1"), 61'500);
    anchor.sourceSegmentId = QStringLiteral("s1");
    anchor.targetSegmentId = QStringLiteral("t1");
    anchor.sourceLanguage = fromRawValue<LanguageCode>(u"en");
    anchor.targetLanguage = fromRawValue<LanguageCode>(u"zh-CN");
    anchor.sourceTextSnapshot = QStringLiteral("source \"text\"");
    anchor.targetTextSnapshot = QStringLiteral("\u6587\u672c");
    anchor.recordingUnavailable = true;

    // The revision is 2^53 + 1, the first positive whole number a double cannot hold: read through
    // a double it would become 9007199254740992. The odd milliseconds on the dates make a fraction
    // survive a coding in seconds.
    Note note = Note::make(QStringLiteral("ID-1"), QStringLiteral("guest:abc"), QStringLiteral("cs"), QStringLiteral("nb"),
                           QStringLiteral("rec-1"), anchor, QStringLiteral("A \"quoted\" title"),
                           RichTextDocument::withBlocks({heading, paragraph, list, check, uncheckedDefault, code, bareCode,
                                                         headingDefault, quote}),
                           9'007'199'254'740'993, at(8).addMSecs(123), at(9).addMSecs(-7));
    note.trashedAt = at(10).addMSecs(1);
    note.deletedAt = QDateTime::fromMSecsSinceEpoch(-5'000'123, Qt::UTC); // before 1970
    note.trashGroupId = QStringLiteral("tg");
    note.trashGroupState = QStringLiteral("trashed");
    return note;
}

// Uses EXPECT because an ASSERT macro needs a void function. After a parse error object() is
// empty, so the caller's comparison fails too. Comparing objects ignores member order and white
// space.
QJsonObject parsed(const QByteArray &payload)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.constData();
    return document.object();
}

// The decoded note is compared with toJson followed by fromJson, not with the note itself, because
// that coding drops some content, such as the items that everything() gives its paragraph.
TEST(NotePayload, NotesReadBackAsTheirRecordCodingWrites)
{
    const Note full = everything();
    Note minimal = serverNote(QStringLiteral("m"), 0, QString());
    minimal.document = RichTextDocument{QString(), 0, {}};
    for (const Note &note : {full, minimal, serverNote(QStringLiteral("s"), 3)}) {
        const QByteArray payload = NotePayload::encode(note);
        EXPECT_EQ(parsed(payload), note.toJson(DateCoding::referenceSeconds)) << payload.constData();
        EXPECT_EQ(NoteStoreEngine::decodeNote(payload),
                  Note::fromJson(note.toJson(DateCoding::referenceSeconds), DateCoding::referenceSeconds));
    }
}

// Covers whole-note snapshots and partial patches. The expected value comes from toJson, so the
// encoder must agree with it on how fields without a value are written, down to an empty patch.
TEST(NotePayload, MutationsReadBackAsTheirRecordCodingWrites)
{
    const Note full = everything();
    Note bare = serverNote(QStringLiteral("b"), 2);
    NotePatch partial;
    partial.title = QStringLiteral("only the title");
    partial.trashedAt = at(11);
    const NoteMutation mutations[] = {
        NoteMutation::snapshot(QStringLiteral("op1"), full.id, 4, full),
        NoteMutation::snapshot(QStringLiteral("op2"), bare.id, 0, bare), // nulls for the empty fields
        NoteMutation::partial(QStringLiteral("op3"), bare.id, 7, partial),
        NoteMutation::partial(QStringLiteral("op4"), bare.id, 7, NotePatch{}),
    };
    for (const NoteMutation &mutation : mutations) {
        const QByteArray payload = NotePayload::encode(mutation);
        EXPECT_EQ(parsed(payload), mutation.toJson(DateCoding::referenceSeconds)) << payload.constData();
        EXPECT_EQ(NoteStoreEngine::decodeMutation(payload),
                  NoteMutation::fromJson(mutation.toJson(DateCoding::referenceSeconds), DateCoding::referenceSeconds));
    }
}

// A save writes a note and its snapshot together; the bytes are those of the two
// encoders apart.
TEST(NotePayload, ANoteAndItsSnapshotAreWrittenTogetherAsApart)
{
    Note plain = serverNote(QStringLiteral("s"), 3);
    plain.recordingId = QStringLiteral("rec");
    Note minimal = serverNote(QStringLiteral("m"), 0, QString());
    minimal.document = RichTextDocument{QString(), 0, {}};
    for (const Note &note : {everything(), plain, minimal}) {
        // Base revision 6 differs from the revision of each note here, so mixing up the two would
        // show. Comparing bytes is stricter than comparing parsed objects: member order and
        // escapes must match too.
        const NotePayload::NoteAndSnapshot together = NotePayload::encodeWithSnapshot(note, QStringLiteral("op"), 6);
        EXPECT_EQ(together.note, NotePayload::encode(note));
        EXPECT_EQ(together.mutation,
                  NotePayload::encode(NoteMutation::snapshot(QStringLiteral("op"), note.id, 6, note)));
    }
}

// The head of what the store writes is read without building the record, and is the
// one the full decoding gives; any other form of the same record is left to the full
// decoding.
TEST(NotePayload, HeadsOfWrittenPayloadsAgreeWithTheFullDecoding)
{
    Note minimal = serverNote(QStringLiteral("m"), 0, QString());
    minimal.document = RichTextDocument{QString(), 0, {}};
    Note negative = serverNote(QStringLiteral("n"), -12);
    for (const Note &note : {everything(), minimal, negative, serverNote(QStringLiteral("s"), 3)}) {
        const QByteArray payload = NotePayload::encode(note);
        const std::optional<NotePayload::NoteHead> head = NotePayload::noteHead(payload);
        ASSERT_TRUE(head) << payload.constData();
        EXPECT_EQ(*head, NotePayload::NoteHead::of(NoteStoreEngine::decodeNote(payload)));
        // Valid, but not as the store writes it.
        const QByteArray reordered = QJsonDocument(note.toJson(DateCoding::referenceSeconds)).toJson();
        // QJsonDocument writes the members sorted by key and indented. The head reader gives up on
        // that form, and the full decoding must then yield the same head, so a caller can fall
        // back to it.
        EXPECT_FALSE(NotePayload::noteHead(reordered));
        EXPECT_EQ(NotePayload::NoteHead::of(NoteStoreEngine::decodeNote(reordered)), *head);
    }
    // A raw control character in a string: the full decoding takes it, the writer never
    // makes one.
    QByteArray rawTab = NotePayload::encode(everything());
    // The raw string means a backslash and a t, two bytes, which the next statement swaps for one
    // real tab. Without this check a changed text would make the swap do nothing.
    ASSERT_TRUE(rawTab.contains(R"(break\ttab)"));
    rawTab.replace(R"(break\ttab)", "break\ttab");
    EXPECT_FALSE(NotePayload::noteHead(rawTab));
    EXPECT_EQ(NoteStoreEngine::decodeNote(rawTab).ownerId, QStringLiteral("guest:abc"));
    // Whole numbers past 2^53 are read exactly by both.
    EXPECT_EQ(NotePayload::noteHead(NotePayload::encode(everything()))->revision, 9'007'199'254'740'993);

    NotePatch partial;
    partial.title = QStringLiteral("only the title");
    const Note full = everything();
    const NoteMutation mutations[] = {
        NoteMutation::snapshot(QStringLiteral("op1"), full.id, 4, full),
        NoteMutation::snapshot(QStringLiteral("op2"), minimal.id, 0, minimal),
        NoteMutation::partial(QStringLiteral("op \"3\""), QStringLiteral("b"), 7, partial),
        NoteMutation::partial(QStringLiteral("op4"), QStringLiteral("b"), 7, NotePatch{}),
    };
    for (const NoteMutation &mutation : mutations) {
        const QByteArray payload = NotePayload::encode(mutation);
        const std::optional<NotePayload::MutationHead> head = NotePayload::mutationHead(payload);
        ASSERT_TRUE(head) << payload.constData();
        EXPECT_EQ(*head, NotePayload::MutationHead::of(NoteStoreEngine::decodeMutation(payload)));
    }
}

// Payloads in the store's own form but with a member the full decoding refuses give no
// head, so the refusal is the full decoding's to make.
TEST(NotePayload, NoHeadForWhatTheFullDecodingRefuses)
{
    const QByteArray note = NotePayload::encode(everything());
    const QByteArray mutation =
        NotePayload::encode(NoteMutation::snapshot(QStringLiteral("op"), QStringLiteral("ID-1"), 4, everything()));
    // Works on a copy and replaces every occurrence. The check matters because a pattern that no
    // longer occurs would leave the payload valid, and the case would not test what it names.
    const auto edited = [](QByteArray payload, const QByteArray &from, const QByteArray &to) {
        EXPECT_TRUE(payload.contains(from)) << from.constData();
        return payload.replace(from, to);
    };
    // Where a value changes type, the old one moves to a dummy member: "title":"A becomes
    // "title":7,"was":"A and the rest of the title closes the string, so the JSON stays well
    // formed. The bytes c0 a9 are a two-byte form of U+0029, which UTF-8 writes in one byte, and
    // ed a0 80 spells the surrogate U+D800, which UTF-8 excludes.
    const struct
    {
        const char *fault;
        QByteArray payload;
    } notes[] = {
        {"unknown block type", edited(note, R"("type":"quote")", R"("type":"poem")")},
        {"unknown mark", edited(note, R"("bold")", R"("loud")")},
        {"unknown language", edited(note, R"("sourceLanguage":"en")", R"("sourceLanguage":"xx")")},
        {"level not whole", edited(note, R"("level":2)", R"("level":2.5)")},
        {"checked not Boolean", edited(note, R"("checked":true)", R"("checked":1)")},
        {"title not text", edited(note, R"("title":"A)", R"("title":7,"was":"A)")},
        {"revision as text", edited(note, R"("revision":9007199254740993)", R"("revision":"9")")},
        {"date as text", edited(note, R"("createdAt":)", R"("createdAt":"x","was":)")},
        {"plain text missing", edited(note, R"("plainText")", R"("plainTexts")")},
        {"overlong UTF-8", edited(note, "\xc3\xa9", "\xc0\xa9")},
        {"encoded surrogate", edited(note, "\xc3\xa9", "\xed\xa0\x80")},
        {"trailing bytes", note + "x"},
        {"not a note at all", "{}"},
    };
    // Both checks are needed: a missing head would also fit a valid payload in another form, and
    // the DecodingError shows that the payload itself is refused.
    for (const auto &c : notes) {
        EXPECT_FALSE(NotePayload::noteHead(c.payload)) << c.fault;
        EXPECT_THROW((void)NoteStoreEngine::decodeNote(c.payload), DecodingError) << c.fault;
    }
    // Some of these errors lie inside the patch, so mutationHead has to check the patch too, not
    // just the ids and the base revision.
    const struct
    {
        const char *fault;
        QByteArray payload;
    } mutations[] = {
        {"base revision as text", edited(mutation, R"("baseRevision":4)", R"("baseRevision":"4")")},
        {"unknown block type in the patch", edited(mutation, R"("type":"quote")", R"("type":"poem")")},
        {"anchor flag not Boolean",
         edited(mutation, R"("recordingUnavailable":true)", R"("recordingUnavailable":"yes")")},
        {"operation missing", edited(mutation, R"("operationId")", R"("operationID")")},
        {"patch not an object", edited(mutation, R"("patch":{)", R"("patch":"x","was":{)")},
        {"not a mutation at all", R"({"noteId":"n"})"},
    };
    for (const auto &c : mutations) {
        EXPECT_FALSE(NotePayload::mutationHead(c.payload)) << c.fault;
        EXPECT_THROW((void)NoteStoreEngine::decodeMutation(c.payload), DecodingError) << c.fault;
    }
}

} // namespace
