/*
 * Checks the JSON reading and writing of insight documents, of the jobs that deliver them and of
 * question-and-answer turns. Builders supply one valid object of each kind; a job embeds a whole
 * document, and both documents and turns use the same reference shape. The tests read an object,
 * write it back and compare, then spoil one member at a time and expect a DecodingError. A fault
 * inside a document must also fail the job around it, so the same table of breakages is run
 * against both.
 */
#include "foundation/JsonCoding.h"
#include "model/RemoteAiMessageTurn.h"
#include "model/RemoteRecordingInsightJob.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Shared by document and turn builders, so both are tested with the same shape. The segment id
// must be Latin-1, as it is decoded that way.
QJsonObject reference(const char *segment, qint64 startMs)
{
    return QJsonObject{{QStringLiteral("segmentId"), QString::fromLatin1(segment)}, {QStringLiteral("startMs"), startMs}};
}

// The sections (s2 before s1) and the references (90000 before 3000) are deliberately out of
// sorted order, so any sorting while reading or writing would show. The first mind map node has no
// parentId and the second points to it, covering both forms.
QJsonObject documentJson()
{
    return QJsonObject{
        {QStringLiteral("schema"), QStringLiteral("voxtide.insight")},
        {QStringLiteral("version"), 2},
        {QStringLiteral("title"), QStringLiteral("Enzymes")},
        {QStringLiteral("subtitle"), QStringLiteral("Week 3")},
        {QStringLiteral("overview"), QStringLiteral("How enzymes lower activation energy.")},
        {QStringLiteral("topics"), QJsonArray{QStringLiteral("kinetics"), QStringLiteral("active site"),
                                              QStringLiteral("inhibition")}},
        {QStringLiteral("sections"),
         QJsonArray{
             QJsonObject{{QStringLiteral("id"), QStringLiteral("s2")},
                         {QStringLiteral("heading"), QStringLiteral("Kinetics")},
                         {QStringLiteral("body"), QStringLiteral("Michaelis-Menten.")},
                         {QStringLiteral("references"), QJsonArray{reference("seg-9", 90000), reference("seg-3", 3000)}}},
             QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")},
                         {QStringLiteral("heading"), QStringLiteral("Inhibition")},
                         {QStringLiteral("body"), QStringLiteral("Competitive and not.")},
                         {QStringLiteral("references"), QJsonArray{}}},
         }},
        {QStringLiteral("mindMap"),
         QJsonObject{{QStringLiteral("nodes"),
                      QJsonArray{
                          QJsonObject{{QStringLiteral("id"), QStringLiteral("root")},
                                      {QStringLiteral("label"), QStringLiteral("Enzymes")},
                                      {QStringLiteral("detail"), QStringLiteral("Biological catalysts")},
                                      {QStringLiteral("references"), QJsonArray{}}},
                          QJsonObject{{QStringLiteral("id"), QStringLiteral("n1")},
                                      {QStringLiteral("parentId"), QStringLiteral("root")},
                                      {QStringLiteral("label"), QStringLiteral("Kinetics")},
                                      {QStringLiteral("detail"), QStringLiteral("Rates")},
                                      {QStringLiteral("references"), QJsonArray{reference("seg-9", 90000)}}},
                      }}}},
    };
}

// A finished job with its document embedded. It has no errorCode, and its expiresAt is not a date,
// which lets the tests show that time stamps are carried as text.
QJsonObject jobJson()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("job-1")},
        {QStringLiteral("recordingId"), QStringLiteral("rec-1")},
        {QStringLiteral("template"), QStringLiteral("education")},
        {QStringLiteral("language"), QStringLiteral("zh-CN")},
        {QStringLiteral("sourceHash"), QStringLiteral("abc123")},
        {QStringLiteral("status"), QStringLiteral("completed")},
        {QStringLiteral("model"), QStringLiteral("model-x")},
        {QStringLiteral("createdAt"), QStringLiteral("2025-03-01T09:30:00.123Z")},
        {QStringLiteral("updatedAt"), QStringLiteral("2025-03-01T09:31:00Z")},
        {QStringLiteral("completedAt"), QStringLiteral("2025-03-01T09:31:00Z")},
        {QStringLiteral("retentionClass"), QStringLiteral("standard")},
        {QStringLiteral("expiresAt"), QStringLiteral("not a date at all")},
        {QStringLiteral("result"), documentJson()},
    };
}

// Every member is filled in, so a test can remove or replace one and know that nothing else is
// wrong.
QJsonObject turnJson()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("turn-1")},
        {QStringLiteral("recordingId"), QStringLiteral("rec-1")},
        {QStringLiteral("clientRequestId"), QStringLiteral("req-7")},
        {QStringLiteral("question"), QStringLiteral("What is Km?")},
        {QStringLiteral("answer"), QStringLiteral("The substrate concentration at half Vmax.")},
        {QStringLiteral("references"), QJsonArray{reference("seg-9", 90000)}},
        {QStringLiteral("createdAt"), QStringLiteral("2025-03-01T10:00:00Z")},
    };
}

TEST(RecordingInsightResult, KeepsTheServersOrderThroughReadingAndWriting)
{
    const RecordingInsightResult document = RecordingInsightResult::fromJson(documentJson());
    EXPECT_EQ(document.version, 2);
    EXPECT_EQ(document.topics, (QList<QString>{QStringLiteral("kinetics"), QStringLiteral("active site"),
                                               QStringLiteral("inhibition")}));
    // Fatal, because the next lines index into the list; the mind map nodes are guarded in the
    // same way.
    ASSERT_EQ(document.sections.size(), 2);
    EXPECT_EQ(document.sections[0].id, QStringLiteral("s2"));
    // The later start time comes first, as it was sent. The parentheses keep the commas inside the
    // braces from being read as macro arguments.
    EXPECT_EQ(document.sections[0].references,
              (QList<RecordingInsightReference>{{QStringLiteral("seg-9"), 90000}, {QStringLiteral("seg-3"), 3000}}));
    ASSERT_EQ(document.mindMap.nodes.size(), 2);
    // A node without a parentId is a root, which is told apart from a node whose parent is named.
    EXPECT_EQ(document.mindMap.nodes[0].parentId, std::nullopt);
    EXPECT_EQ(document.mindMap.nodes[1].parentId, QStringLiteral("root"));

    const QJsonObject written = document.toJson();
    // Object comparison ignores key order but array comparison does not, so this one check proves
    // that topics, sections, references and nodes all keep their places.
    EXPECT_EQ(written, documentJson());
    const QJsonObject root = written.value(QStringLiteral("mindMap"))
                                 .toObject()
                                 .value(QStringLiteral("nodes"))
                                 .toArray()
                                 .first()
                                 .toObject();
    // The missing parent must leave no key behind, not even a null one.
    EXPECT_FALSE(root.contains(QStringLiteral("parentId")));
    EXPECT_EQ(RecordingInsightResult::fromJson(written), document);
}

TEST(RecordingInsightResult, MissingMindMapMeansAnEmptyOne)
{
    QJsonObject withoutMap = documentJson();
    withoutMap.remove(QStringLiteral("mindMap"));
    // Built separately from the missing-key version, because a missing key and an explicit null
    // take different forms in Qt JSON (Undefined and Null) and both must be accepted.
    QJsonObject nullMap = documentJson();
    nullMap.insert(QStringLiteral("mindMap"), QJsonValue::Null);
    for (const QJsonObject &object : {withoutMap, nullMap}) {
        const RecordingInsightResult document = RecordingInsightResult::fromJson(object);
        EXPECT_TRUE(document.mindMap.nodes.isEmpty());
        const QJsonObject written = document.toJson();
        // All eight top-level members of the full document are written, so the mind map comes back
        // as a key even though the input had none to read.
        EXPECT_EQ(written.size(), 8);
        // An empty map is written as an object holding an empty nodes array. An empty object would
        // not do, since a mind map without nodes is refused when read.
        EXPECT_EQ(written.value(QStringLiteral("mindMap")),
                  QJsonValue(QJsonObject{{QStringLiteral("nodes"), QJsonArray{}}}));
    }
}

// Names one change that must make an otherwise valid object unreadable. The document table and the
// turn test both use it.
struct Breakage
{
    const char *name;
    // Changes the object in place, so callers must pass a copy they can throw away.
    std::function<void(QJsonObject &)> apply;
};

// Edits the first section and writes it back through the array into the document, as Qt JSON
// accessors return copies. It needs at least one section to be present.
void editFirstSection(QJsonObject &document, const std::function<void(QJsonObject &)> &edit)
{
    QJsonArray sections = document.value(QStringLiteral("sections")).toArray();
    QJsonObject section = sections.first().toObject();
    edit(section);
    sections.replace(0, section);
    document.insert(QStringLiteral("sections"), sections);
}

// Covers missing keys, nulls and wrong types at different depths, from the top level down to a
// reference within a section. The mind map may be missing or null, but once present it must be an
// object with nodes, hence its two entries here.
const Breakage documentBreakages[] = {
    {"no schema", [](QJsonObject &d) { d.remove(QStringLiteral("schema")); }},
    {"no version", [](QJsonObject &d) { d.remove(QStringLiteral("version")); }},
    {"version as text", [](QJsonObject &d) { d.insert(QStringLiteral("version"), QStringLiteral("2")); }},
    {"null title", [](QJsonObject &d) { d.insert(QStringLiteral("title"), QJsonValue::Null); }},
    {"no topics", [](QJsonObject &d) { d.remove(QStringLiteral("topics")); }},
    {"numeric topic", [](QJsonObject &d) { d.insert(QStringLiteral("topics"), QJsonArray{QStringLiteral("a"), 2}); }},
    {"mind map without nodes", [](QJsonObject &d) { d.insert(QStringLiteral("mindMap"), QJsonObject{}); }},
    {"mind map as array", [](QJsonObject &d) { d.insert(QStringLiteral("mindMap"), QJsonArray{}); }},
    {"section without heading",
     [](QJsonObject &d) { editFirstSection(d, [](QJsonObject &s) { s.remove(QStringLiteral("heading")); }); }},
    {"section without references",
     [](QJsonObject &d) { editFirstSection(d, [](QJsonObject &s) { s.remove(QStringLiteral("references")); }); }},
    {"reference with text start",
     [](QJsonObject &d) {
         // The start time "1000" is text, and it is refused rather than converted.
         editFirstSection(d, [](QJsonObject &s) {
             s.insert(QStringLiteral("references"),
                      QJsonArray{QJsonObject{{QStringLiteral("segmentId"), QStringLiteral("seg-1")},
                                             {QStringLiteral("startMs"), QStringLiteral("1000")}}});
         });
     }},
    {"section that is a string", [](QJsonObject &d) { d.insert(QStringLiteral("sections"), QJsonArray{QStringLiteral("s")}); }},
    {"node with numeric parent",
     [](QJsonObject &d) {
         // A parent may be left out, but a number in its place is an error and does not turn the
         // node into a root. The other members are present with valid types, so only the parent
         // can cause the failure.
         d.insert(QStringLiteral("mindMap"),
                  QJsonObject{{QStringLiteral("nodes"),
                               QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("n")},
                                                      {QStringLiteral("parentId"), 1},
                                                      {QStringLiteral("label"), QString()},
                                                      {QStringLiteral("detail"), QString()},
                                                      {QStringLiteral("references"), QJsonArray{}}}}}});
     }},
};

TEST(RecordingInsightResult, OneBadMemberFailsTheDocumentAndItsJob)
{
    for (const Breakage &b : documentBreakages) {
        QJsonObject document = documentJson();
        // Works on a document built for this round, so the breakages do not add up.
        b.apply(document);
        EXPECT_THROW((void)RecordingInsightResult::fromJson(document), DecodingError) << b.name;

        QJsonObject job = jobJson();
        // The broken document goes into a valid job. The job must fail as a whole: treating an
        // unreadable result like a missing one would make a damaged answer look as if none had
        // been sent.
        job.insert(QStringLiteral("result"), document);
        EXPECT_THROW((void)RemoteRecordingInsightJob::fromJson(job), DecodingError) << b.name;
    }
}

TEST(RemoteRecordingInsightJob, ReadsTimeStampsAsTextAndWritesTheSameKeys)
{
    const RemoteRecordingInsightJob job = RemoteRecordingInsightJob::fromJson(jobJson());
    // The JSON key is template, a reserved word in C++, so the field has another name.
    EXPECT_EQ(job.templateName, QStringLiteral("education"));
    EXPECT_EQ(job.status, RemoteRecordingInsightJob::Status::completed);
    // The milliseconds and the zone mark must survive unchanged, which holds because the text is
    // kept and not turned into a date.
    EXPECT_EQ(job.createdAt, QStringLiteral("2025-03-01T09:30:00.123Z"));
    // Text that is no date is accepted as it stands; only its type is checked.
    EXPECT_EQ(job.expiresAt, QStringLiteral("not a date at all"));
    EXPECT_EQ(job.errorCode, std::nullopt);
    // Fatal, because the title is read through the optional just below.
    ASSERT_TRUE(job.result.has_value());
    EXPECT_EQ(job.result->title, QStringLiteral("Enzymes"));
    // Equality with the input also shows that the absent errorCode adds no key.
    EXPECT_EQ(job.toJson(), jobJson());
    EXPECT_EQ(RemoteRecordingInsightJob::fromJson(job.toJson()), job);

    QJsonObject noResult = jobJson();
    noResult.remove(QStringLiteral("result"));
    QJsonObject nullResult = jobJson();
    nullResult.insert(QStringLiteral("result"), QJsonValue::Null);
    // Sets a second optional member to null, so the loop also proves that null is not echoed back
    // when the job is written.
    nullResult.insert(QStringLiteral("errorCode"), QJsonValue::Null);
    for (const QJsonObject &object : {noResult, nullResult}) {
        const RemoteRecordingInsightJob pending = RemoteRecordingInsightJob::fromJson(object);
        EXPECT_EQ(pending.result, std::nullopt);
        // Both ways of saying "no result" are written alike, with the key left out.
        EXPECT_FALSE(pending.toJson().contains(QStringLiteral("result")));
        EXPECT_FALSE(pending.toJson().contains(QStringLiteral("errorCode")));
    }
}

TEST(RemoteRecordingInsightJob, StatusIsStrictAndDecidesWhetherToKeepPolling)
{
    using Status = RemoteRecordingInsightJob::Status;
    // Lists the expected polling answer for each status: queued and processing go on, completed
    // and failed stop.
    const struct
    {
        Status status;
        bool pending;
    } cases[] = {{Status::queued, true}, {Status::processing, true}, {Status::completed, false}, {Status::failed, false}};
    // A new status makes this fail until a row is added, which forces a decision on whether it
    // keeps polling.
    ASSERT_EQ(std::size(cases), allCases<Status>().size());
    for (const auto &c : cases) {
        QJsonObject object = jobJson();
        // Only the status is replaced; the result stays in place. A queued job that already
        // carries a document must therefore still count as pending, which shows that the status
        // decides and not the presence of a result.
        object.insert(QStringLiteral("status"), rawValue(c.status));
        const RemoteRecordingInsightJob job = RemoteRecordingInsightJob::fromJson(object);
        EXPECT_EQ(job.status, c.status);
        EXPECT_EQ(job.isPending(), c.pending) << rawValue(c.status).toStdString();
        EXPECT_EQ(fromRawValue<Status>(rawValue(c.status)), c.status);
    }

    // Covers an unknown word, a wrong capital, an empty text, a number and null. Each must throw
    // instead of falling back to some default status, which could keep polling going or end it too
    // soon.
    const QJsonValue badStatuses[] = {QStringLiteral("cancelled"), QStringLiteral("Completed"), QString(), 1,
                                      QJsonValue(QJsonValue::Null)};
    for (const QJsonValue &status : badStatuses) {
        QJsonObject object = jobJson();
        object.insert(QStringLiteral("status"), status);
        EXPECT_THROW((void)RemoteRecordingInsightJob::fromJson(object), DecodingError);
    }
    // Removes one key at a time from a complete job, so each of these is shown to be required on
    // its own.
    for (const char *key : {"id", "template", "language", "sourceHash", "model", "createdAt", "updatedAt"}) {
        QJsonObject object = jobJson();
        object.remove(QString::fromLatin1(key));
        EXPECT_THROW((void)RemoteRecordingInsightJob::fromJson(object), DecodingError) << key;
    }
    QJsonObject numericExpiry = jobJson();
    // The counterpart of the odd expiry text above: any text passes, but a number does not, even
    // one that could be a time.
    numericExpiry.insert(QStringLiteral("expiresAt"), 1700000000);
    EXPECT_THROW((void)RemoteRecordingInsightJob::fromJson(numericExpiry), DecodingError);
}

TEST(RemoteAiMessageTurn, ReadsStrictlyAndWritesTheSameKeys)
{
    const RemoteAiMessageTurn turn = RemoteAiMessageTurn::fromJson(turnJson());
    EXPECT_EQ(turn.clientRequestId, QStringLiteral("req-7"));
    // The turn reads its references into the same type as the document sections do.
    EXPECT_EQ(turn.references, (QList<RecordingInsightReference>{{QStringLiteral("seg-9"), 90000}}));
    EXPECT_EQ(turn.toJson(), turnJson());

    // Unlike the mind map of a document, null references are not taken as an empty list.
    const Breakage breakages[] = {
        {"no answer", [](QJsonObject &t) { t.remove(QStringLiteral("answer")); }},
        {"null references", [](QJsonObject &t) { t.insert(QStringLiteral("references"), QJsonValue::Null); }},
        {"reference without segment",
         [](QJsonObject &t) {
             // The start time is valid, so the missing segmentId alone makes the reference, and
             // with it the turn, unreadable.
             t.insert(QStringLiteral("references"), QJsonArray{QJsonObject{{QStringLiteral("startMs"), 1}}});
         }},
        {"numeric created time", [](QJsonObject &t) { t.insert(QStringLiteral("createdAt"), 5); }},
    };
    for (const Breakage &b : breakages) {
        // A fresh turn for each breakage keeps the failures independent.
        QJsonObject object = turnJson();
        b.apply(object);
        EXPECT_THROW((void)RemoteAiMessageTurn::fromJson(object), DecodingError) << b.name;
    }
}

} // namespace
