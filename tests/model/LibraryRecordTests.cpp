/*
 * Pins how library records are read from and written to JSON: course spaces, notebooks, counts,
 * trash groups, trashed containers, restore results and purge outcomes. Small builder functions
 * return a complete, valid object; a test reads it, compares fields, and writes it back, or
 * changes one key in a fresh copy and expects a certain result. The tests separate strict parts,
 * where a wrong value throws DecodingError, from lenient ones, such as an unrecognised state text
 * or an unreadable parent. Because the write-back checks compare whole objects, a key added to a
 * builder must also be one that the record's toJson writes.
 */
#include "foundation/JsonCoding.h"
#include "model/LibraryPurgeOutcome.h"
#include "model/RemoteCourseSpace.h"
#include "model/RemoteGroupRestoreResult.h"
#include "model/RemoteTrashedContainer.h"
#include "model/RemoteTrashGroupResult.h"
#include "model/ModelTestSupport.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using namespace RecordsTest;

// Both texts are in UTC with whole seconds and a Z suffix, the form toJson must reproduce for the
// write-back comparisons to hold. Another spelling of the same instant would decode but could
// break those comparisons.
const QString t1 = QStringLiteral("2025-03-01T09:30:00Z");
const QString t2 = QStringLiteral("2025-03-31T09:30:00Z");

// The parse result is dereferenced without a check, so pass only texts known to parse, such as t1
// and t2.
QDateTime utc(const QString &text)
{
    return *WireDate::parseISO8601(text);
}

TEST(LibraryEnumerations, RoundTripThroughTheirRawTexts)
{
    expectRawValuesRoundTrip<LibraryContainerKind>();
    // States go through trashGroupStateFromJson rather than Json::toEnum, since that is the
    // lenient reader the records depend on. The unknown case has a raw text of its own, so it
    // survives the trip as well.
    for (const TrashGroupState state : allCases<TrashGroupState>())
        EXPECT_EQ(trashGroupStateFromJson(rawValue(state)), state);
    EXPECT_EQ(rawValue(LibraryContainerKind::courseSpace), QStringLiteral("course_space"));
    EXPECT_EQ(rawValue(TrashGroupState::unknown), QStringLiteral("unknown"));
}

TEST(LibraryEnumerations, KindIsStrictAndStateFallsBackToUnknown)
{
    // A container kind has no fallback case, so a near miss such as course-space for course_space
    // must throw instead of being replaced by a default.
    for (const char *text : {"courseSpace", "Notebook", "course-space", ""})
        EXPECT_THROW((void)Json::toEnum<LibraryContainerKind>(QJsonValue(QString::fromLatin1(text)), "kind"),
                     DecodingError)
            << text;
    EXPECT_THROW((void)Json::toEnum<LibraryContainerKind>(QJsonValue(1), "kind"), DecodingError);

    // Any text outside the list becomes unknown, including known words in other letter case:
    // "Trashed" is not read as trashed.
    for (const char *text : {"archived", "Trashed", "PURGING", ""})
        EXPECT_EQ(trashGroupStateFromJson(QString::fromLatin1(text)), TrashGroupState::unknown) << text;
    // Leniency covers the wording only, not the JSON type. A number, a null, an absent value or an
    // array throws, even when the array holds a valid state text.
    for (const QJsonValue &notText : {QJsonValue(2), QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined),
                                      QJsonValue(QJsonArray{QStringLiteral("trashed")})})
        EXPECT_THROW((void)trashGroupStateFromJson(notText), DecodingError);
}

// Holds the six keys of a course space, including the optional description, so that reading and
// writing it back must give an equal object.
QJsonObject courseSpaceJson()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("cs-1")},     {QStringLiteral("ownerId"), QStringLiteral("u-1")},
        {QStringLiteral("name"), QStringLiteral("Biology")}, {QStringLiteral("description"), QStringLiteral("Year 1")},
        {QStringLiteral("createdAt"), t1},                   {QStringLiteral("updatedAt"), t2},
    };
}

// A notebook is a course space object with its own id plus courseSpaceId, so changes to
// courseSpaceJson reach the notebook tests too.
QJsonObject notebookJson()
{
    QJsonObject object = courseSpaceJson();
    object.insert(QStringLiteral("id"), QStringLiteral("nb-1"));
    object.insert(QStringLiteral("courseSpaceId"), QStringLiteral("cs-1"));
    return object;
}

TEST(RemoteCourseSpace, ReadsAndWritesItsKeys)
{
    const RemoteCourseSpace space = RemoteCourseSpace::fromJson(courseSpaceJson());
    EXPECT_EQ(space.description, QStringLiteral("Year 1"));
    EXPECT_EQ(space.updatedAt, utc(t2));
    // QJsonObject equality ignores key order but not extra or missing keys, so this also proves
    // that toJson adds nothing.
    EXPECT_EQ(space.toJson(), courseSpaceJson());

    const RemoteNotebook notebook = RemoteNotebook::fromJson(notebookJson());
    EXPECT_EQ(notebook.courseSpaceId, QStringLiteral("cs-1"));
    EXPECT_EQ(notebook.toJson(), notebookJson());

    QJsonObject bare = courseSpaceJson();
    bare.remove(QStringLiteral("description"));
    EXPECT_EQ(RemoteCourseSpace::fromJson(bare).description, std::nullopt);
    // An absent description stays absent when written; it must not come back as null or as empty
    // text.
    EXPECT_EQ(RemoteCourseSpace::fromJson(bare).toJson(), bare);
    // An explicit null reads the same as a missing key.
    bare.insert(QStringLiteral("description"), QJsonValue::Null);
    EXPECT_EQ(RemoteCourseSpace::fromJson(bare).description, std::nullopt);
}

TEST(RemoteCourseSpace, FailsOnAnythingItDoesNotList)
{
    // Each row breaks one key. An Undefined value means that the key is removed; anything else
    // replaces the valid value. The two createdAt texts show that fractional seconds and a date
    // without a time are both refused, and the numeric description shows that an optional field
    // may be absent or null but not of the wrong type.
    const struct
    {
        const char *key;
        QJsonValue value;
    } cases[] = {
        {"updatedAt", QJsonValue(QJsonValue::Undefined)},
        {"createdAt", QJsonValue(QJsonValue::Null)},
        {"createdAt", QStringLiteral("2025-03-01T09:30:00.250Z")},
        {"createdAt", QStringLiteral("2025-03-01")},
        {"description", 7},
        {"name", QJsonValue(QJsonValue::Null)},
        {"ownerId", 42},
        {"courseSpaceId", QJsonValue(QJsonValue::Undefined)},
    };
    for (const auto &c : cases) {
        QJsonObject space = courseSpaceJson();
        QJsonObject notebook = notebookJson();
        // The same damage goes into both objects, since the two records share these keys and must
        // refuse the same values.
        for (QJsonObject *object : {&space, &notebook}) {
            if (c.value.isUndefined())
                object->remove(QString::fromLatin1(c.key));
            else
                object->insert(QString::fromLatin1(c.key), c.value);
        }
        // A course space has no courseSpaceId, so removing it leaves that object valid. The row is
        // therefore checked on the notebook alone.
        if (QLatin1StringView(c.key) != QLatin1StringView("courseSpaceId")) {
            EXPECT_THROW((void)RemoteCourseSpace::fromJson(space), DecodingError) << c.key;
        }
        EXPECT_THROW((void)RemoteNotebook::fromJson(notebook), DecodingError) << c.key;
    }
    // A one-element array holding a valid object is not unwrapped.
    EXPECT_THROW((void)RemoteCourseSpace::fromJson(QJsonArray{courseSpaceJson()}), DecodingError);
}

TEST(LibraryCounts, MissingCountsAreZeroButMistypedOnesFail)
{
    const LibraryCounts empty = LibraryCounts::fromJson(QJsonObject{});
    EXPECT_EQ(empty, (LibraryCounts{0, 0, 0, std::nullopt}));

    // Null notes and the absent notebooks both become 0, while recordings keeps its 4. The empty
    // alreadyTrashed object gives a present value with three zeros, which is not equal to having
    // none.
    const LibraryCounts nested = LibraryCounts::fromJson(QJsonObject{
        {QStringLiteral("notes"), QJsonValue::Null},
        {QStringLiteral("recordings"), 4},
        {QStringLiteral("alreadyTrashed"), QJsonObject{}},
    });
    EXPECT_EQ(nested, (LibraryCounts{0, 0, 4, LibraryCounts::AlreadyTrashed{0, 0, 0}}));
    // Zeros are written out, so reading an object with few keys and writing it again yields the
    // full set of counts.
    EXPECT_EQ(nested.toJson(), (QJsonObject{
                                   {QStringLiteral("notebooks"), 0},
                                   {QStringLiteral("notes"), 0},
                                   {QStringLiteral("recordings"), 4},
                                   {QStringLiteral("alreadyTrashed"),
                                    QJsonObject{{QStringLiteral("notebooks"), 0},
                                                {QStringLiteral("notes"), 0},
                                                {QStringLiteral("recordings"), 0}}},
                               }));
    // Null removes the nested counts altogether, unlike the empty object above, which yields
    // zeros.
    EXPECT_EQ(LibraryCounts::fromJson(QJsonObject{{QStringLiteral("alreadyTrashed"), QJsonValue::Null}}).alreadyTrashed,
              std::nullopt);

    // Defaults apply to missing or null counts only. Number-like text, a fraction and a boolean
    // fail instead of being converted, and one bad count inside alreadyTrashed fails the whole
    // object.
    const QJsonObject bad[] = {
        {{QStringLiteral("notes"), QStringLiteral("3")}},
        {{QStringLiteral("notebooks"), 1.5}},
        {{QStringLiteral("recordings"), true}},
        {{QStringLiteral("alreadyTrashed"), QStringLiteral("none")}},
        {{QStringLiteral("alreadyTrashed"), QJsonObject{{QStringLiteral("notes"), QStringLiteral("1")}}}},
    };
    for (const QJsonObject &object : bad)
        EXPECT_THROW((void)LibraryCounts::fromJson(object), DecodingError) << Json::serialize(object).constData();
    EXPECT_THROW((void)LibraryCounts::fromJson(QJsonValue(3)), DecodingError);
}

// The counts leave out alreadyTrashed, so the write-back comparison also requires toJson to omit
// it when it is not set.
QJsonObject trashGroupJson()
{
    return QJsonObject{
        {QStringLiteral("trashGroupId"), QStringLiteral("tg-1")},
        {QStringLiteral("rootKind"), QStringLiteral("notebook")},
        {QStringLiteral("rootId"), QStringLiteral("nb-1")},
        {QStringLiteral("state"), QStringLiteral("trashed")},
        {QStringLiteral("trashedAt"), t1},
        {QStringLiteral("purgeAfter"), t2},
        {QStringLiteral("counts"), QJsonObject{{QStringLiteral("notebooks"), 0},
                                               {QStringLiteral("notes"), 3},
                                               {QStringLiteral("recordings"), 2}}},
    };
}

TEST(RemoteTrashGroupResult, ReadsEveryKeyAndWritesThemBack)
{
    const RemoteTrashGroupResult result = RemoteTrashGroupResult::fromJson(trashGroupJson());
    EXPECT_EQ(result.rootKind, LibraryContainerKind::notebook);
    EXPECT_EQ(result.purgeAfter, utc(t2));
    EXPECT_EQ(result.counts.notes, 3);
    EXPECT_EQ(result.toJson(), trashGroupJson());

    // A state text that is not in the list must not cost the whole record: "archiving" reads as
    // unknown and the other fields still decode.
    QJsonObject newState = trashGroupJson();
    newState.insert(QStringLiteral("state"), QStringLiteral("archiving"));
    EXPECT_EQ(RemoteTrashGroupResult::fromJson(newState).state, TrashGroupState::unknown);

    // All seven keys are required. Even state throws when it is missing, because the fallback to
    // unknown needs a text to work on.
    for (const char *key : {"trashGroupId", "rootKind", "rootId", "state", "trashedAt", "purgeAfter", "counts"}) {
        QJsonObject missing = trashGroupJson();
        missing.remove(QString::fromLatin1(key));
        EXPECT_THROW((void)RemoteTrashGroupResult::fromJson(missing), DecodingError) << key;
    }
    QJsonObject badKind = trashGroupJson();
    // The root kind is strict where the state is not, so "folder" fails the record.
    badKind.insert(QStringLiteral("rootKind"), QStringLiteral("folder"));
    EXPECT_THROW((void)RemoteTrashGroupResult::fromJson(badKind), DecodingError);
}

// Has no parent key, so tests can add one in the form they need, and the plain object covers the
// case without a parent.
QJsonObject trashedContainerJson()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("nb-1")},
        {QStringLiteral("kind"), QStringLiteral("notebook")},
        {QStringLiteral("name"), QStringLiteral("Week 3")},
        {QStringLiteral("state"), QStringLiteral("purging")},
        {QStringLiteral("trashedAt"), t1},
        {QStringLiteral("purgeAfter"), t2},
        {QStringLiteral("trashGroupId"), QStringLiteral("tg-1")},
        {QStringLiteral("counts"), QJsonObject{{QStringLiteral("notebooks"), 0},
                                               {QStringLiteral("notes"), 1},
                                               {QStringLiteral("recordings"), 0}}},
    };
}

TEST(RemoteTrashedContainer, ParentReadsInEitherFormAndNeverFailsTheEntry)
{
    // The two optionals are the expected parentId and parentName. An object needs a text id, and a
    // name that is text, null or absent; otherwise both fields are empty. With id "cs-1" and name
    // 5, for example, the valid id is dropped too.
    const struct
    {
        const char *name;
        QJsonValue parent;
        std::optional<QString> id;
        std::optional<QString> parentName;
    } cases[] = {
        {"plain identifier", QStringLiteral("cs-1"), QStringLiteral("cs-1"), std::nullopt},
        {"object with name",
         QJsonObject{{QStringLiteral("id"), QStringLiteral("cs-1")}, {QStringLiteral("name"), QStringLiteral("Bio")}},
         QStringLiteral("cs-1"), QStringLiteral("Bio")},
        {"object without name", QJsonObject{{QStringLiteral("id"), QStringLiteral("cs-1")}}, QStringLiteral("cs-1"),
         std::nullopt},
        {"object with null name",
         QJsonObject{{QStringLiteral("id"), QStringLiteral("cs-1")}, {QStringLiteral("name"), QJsonValue::Null}},
         QStringLiteral("cs-1"), std::nullopt},
        {"object without id", QJsonObject{{QStringLiteral("name"), QStringLiteral("Bio")}}, std::nullopt, std::nullopt},
        {"object with numeric id", QJsonObject{{QStringLiteral("id"), 5}}, std::nullopt, std::nullopt},
        {"object with numeric name",
         QJsonObject{{QStringLiteral("id"), QStringLiteral("cs-1")}, {QStringLiteral("name"), 5}}, std::nullopt,
         std::nullopt},
        {"number", 12, std::nullopt, std::nullopt},
        {"array", QJsonArray{QStringLiteral("cs-1")}, std::nullopt, std::nullopt},
        {"null", QJsonValue(QJsonValue::Null), std::nullopt, std::nullopt},
        {"missing", QJsonValue(QJsonValue::Undefined), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        QJsonObject object = trashedContainerJson();
        // For the "missing" row the key is left out, which the builder already does.
        if (!c.parent.isUndefined())
            object.insert(QStringLiteral("parent"), c.parent);
        const RemoteTrashedContainer container = RemoteTrashedContainer::fromJson(object);
        EXPECT_EQ(container.parentId, c.id) << c.name;
        EXPECT_EQ(container.parentName, c.parentName) << c.name;
        // The remaining fields are compared in each row to show that an unreadable parent affects
        // nothing but the parent.
        EXPECT_EQ(container.name, QStringLiteral("Week 3")) << c.name;
        EXPECT_EQ(container.state, TrashGroupState::purging) << c.name;
        EXPECT_EQ(container.counts.notes, 1) << c.name;
        // Compares records rather than JSON, because an unreadable parent is not written back in
        // its original form.
        EXPECT_EQ(RemoteTrashedContainer::fromJson(container.toJson()), container) << c.name;
    }
}

TEST(RemoteTrashedContainer, WritesParentInTheFormItsFieldsAllow)
{
    RemoteTrashedContainer container = RemoteTrashedContainer::fromJson(trashedContainerJson());
    EXPECT_EQ(container.toJson(), trashedContainerJson());

    // With an id alone, the parent is written as a plain text; adding a name switches it to an
    // object with both keys.
    container.parentId = QStringLiteral("cs-1");
    EXPECT_EQ(container.toJson().value(QStringLiteral("parent")), QJsonValue(QStringLiteral("cs-1")));

    container.parentName = QStringLiteral("Bio");
    EXPECT_EQ(container.toJson().value(QStringLiteral("parent")),
              QJsonValue(QJsonObject{{QStringLiteral("id"), QStringLiteral("cs-1")},
                                     {QStringLiteral("name"), QStringLiteral("Bio")}}));

    // A name without an id has no written form, so the key is omitted and the name is lost on the
    // next read.
    container.parentId.reset();
    const QJsonObject written = container.toJson();
    EXPECT_FALSE(written.contains(QStringLiteral("parent")));
    const RemoteTrashedContainer reread = RemoteTrashedContainer::fromJson(written);
    EXPECT_EQ(reread.parentId, std::nullopt);
    EXPECT_EQ(reread.parentName, std::nullopt);
}

TEST(RemoteTrashedContainer, KindIsStrictStateIsLenientOnlyAboutText)
{
    QJsonObject object = trashedContainerJson();
    object.insert(QStringLiteral("state"), QStringLiteral("quarantined"));
    EXPECT_EQ(RemoteTrashedContainer::fromJson(object).state, TrashGroupState::unknown);

    // Lists what still fails a trashed container: an unlisted kind, a state that is not text,
    // missing or mistyped required fields, and a bad count inside counts.
    const struct
    {
        const char *key;
        QJsonValue value;
    } failing[] = {
        {"kind", QStringLiteral("recording")}, {"kind", QStringLiteral("courseSpace")}, {"state", 3},
        {"state", QJsonValue(QJsonValue::Null)}, {"counts", QJsonValue(QJsonValue::Null)},
        {"counts", QJsonObject{{QStringLiteral("notes"), QStringLiteral("1")}}},
        {"trashedAt", QStringLiteral("yesterday")}, {"trashGroupId", QJsonValue(QJsonValue::Undefined)},
    };
    for (const auto &c : failing) {
        QJsonObject broken = trashedContainerJson();
        // A readable parent is added so that the only damaged part is the key named in the row.
        broken.insert(QStringLiteral("parent"), QStringLiteral("cs-1"));
        if (c.value.isUndefined())
            broken.remove(QString::fromLatin1(c.key));
        else
            broken.insert(QString::fromLatin1(c.key), c.value);
        EXPECT_THROW((void)RemoteTrashedContainer::fromJson(broken), DecodingError) << c.key;
    }
}

TEST(RemoteGroupRestoreResult, OnlyJsonTrueMeansAlreadyRestored)
{
    // Nothing is converted to a boolean: the text "true" and the number 1 both count as false, as
    // do null and a missing key, and none of them throws.
    const struct
    {
        QJsonObject body;
        bool expected;
    } cases[] = {
        {QJsonObject{}, false},
        {QJsonObject{{QStringLiteral("alreadyRestored"), true}}, true},
        {QJsonObject{{QStringLiteral("alreadyRestored"), false}}, false},
        {QJsonObject{{QStringLiteral("alreadyRestored"), QStringLiteral("true")}}, false},
        {QJsonObject{{QStringLiteral("alreadyRestored"), 1}}, false},
        {QJsonObject{{QStringLiteral("alreadyRestored"), QJsonValue::Null}}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoteGroupRestoreResult::fromJson(c.body).alreadyRestored, c.expected)
            << Json::serialize(c.body).constData();
    // The leniency applies inside an object only; an array or a bare true as the body still
    // throws.
    EXPECT_THROW((void)RemoteGroupRestoreResult::fromJson(QJsonArray{}), DecodingError);
    EXPECT_THROW((void)RemoteGroupRestoreResult::fromJson(QJsonValue(true)), DecodingError);
}

TEST(LibraryPurgeOutcome, EqualityComparesThePayloadOnlyWhenPurged)
{
    EXPECT_EQ(LibraryPurgeOutcome::purged(true), LibraryPurgeOutcome::purged(true));
    EXPECT_NE(LibraryPurgeOutcome::purged(true), LibraryPurgeOutcome::purged(false));
    EXPECT_NE(LibraryPurgeOutcome::purged(false), LibraryPurgeOutcome::inProgress());
    // Built directly with a payload of true to show that the flag is ignored for inProgress,
    // whereas purged(true) and purged(false) differ.
    EXPECT_EQ(LibraryPurgeOutcome::inProgress(), (LibraryPurgeOutcome{LibraryPurgeOutcome::Kind::inProgress, true}));
}

} // namespace
