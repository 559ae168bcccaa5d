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

QJsonObject parsed(const QByteArray &payload)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.constData();
    return document.object();
}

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

} // namespace
