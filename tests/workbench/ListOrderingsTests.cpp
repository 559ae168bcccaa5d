#include "workspace/ListOrderings.h"

#include "support/ItemIds.h"

#include <gtest/gtest.h>

namespace {

const QDateTime base = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);

QDateTime at(int seconds)
{
    return base.addSecs(seconds);
}

Recording recording(const QString &id, int createdAt)
{
    Recording r;
    r.id = id;
    r.createdAt = at(createdAt);
    return r;
}

// --- recordings -----------------------------------------------------------------

TEST(RecordingOrder, SameInstantIsOrderedByIdWhateverTheListingOrder)
{
    for (const QStringList &listing : {QStringList{"b", "old", "a", "new"}, QStringList{"new", "a", "old", "b"}}) {
        std::vector<Recording> recordings;
        for (const QString &id : listing)
            recordings.push_back(recording(id, id == u"old" ? 0 : id == u"new" ? 20 : 10));
        sortRecordingsNewestFirst(recordings);
        EXPECT_EQ(idsOf(recordings), (QStringList{"new", "a", "b", "old"})) << listing.join(u',').toStdString();
    }
}

TEST(RecordingOrder, IdsCompareByCodePointsAfterComposition)
{
    // UTF-16 units would put the emoji's surrogates before the full-width letter;
    // code points put U+FF21 first.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString fullWidthA = QStringLiteral("\uFF21");
    std::vector<Recording> recordings{recording(emoji, 0), recording(fullWidthA, 0)};
    sortRecordingsNewestFirst(recordings);
    EXPECT_EQ(idsOf(recordings), (QStringList{fullWidthA, emoji}));

    // A composed and a decomposed "é" are one id: they tie and keep their order.
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    for (const QStringList &listing : {QStringList{composed, decomposed}, QStringList{decomposed, composed}}) {
        std::vector<Recording> tied{recording(listing[0], 0), recording(listing[1], 0), recording("cafe", 0)};
        sortRecordingsNewestFirst(tied);
        EXPECT_EQ(idsOf(tied), (QStringList{"cafe", listing[0], listing[1]}));
    }
}

// --- names ------------------------------------------------------------------------

struct NameCase
{
    const char *name;
    const char *locale;
    QStringList names; // in listing order; each element's id is its position
    QStringList expectedIds;
};

class NameOrder : public testing::TestWithParam<NameCase>
{
};

TEST_P(NameOrder, SortsAsTheUsersLanguageDoesIgnoringCase)
{
    const NameCase &c = GetParam();
    std::vector<RemoteCourseSpace> courseSpaces;
    std::vector<RemoteNotebook> notebooks;
    for (qsizetype i = 0; i < c.names.size(); ++i) {
        courseSpaces.push_back(RemoteCourseSpace{QString::number(i), "u", c.names[i], std::nullopt, base, base});
        notebooks.push_back(RemoteNotebook{QString::number(i), "u", "c", c.names[i], std::nullopt, base, base});
    }
    sortCourseSpacesByName(courseSpaces, QLocale(QString::fromLatin1(c.locale)));
    sortNotebooksByName(notebooks, QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(idsOf(courseSpaces), c.expectedIds);
    EXPECT_EQ(idsOf(notebooks), c.expectedIds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameOrder,
    testing::Values(
        // Names that differ only in case tie and keep their order; one that sorts
        // before both comes first.
        NameCase{"CaseOnlyTies", "en_US", {"biology", "Biology", "BIOLOGY", "Anatomy"}, {"3", "0", "1", "2"}},
        NameCase{"CaseOnlyTiesReversed", "en_US", {"BIOLOGY", "biology"}, {"0", "1"}},
        // Accents still count.
        NameCase{"AccentsCount", "fr_FR", {"Résumé", "resume", "Resume"}, {"1", "2", "0"}},
        // The user's locale decides where a letter goes: Ö is a kind of O in German
        // and a letter after Z in Swedish.
        NameCase{"GermanUmlaut", "de_DE", {"Zoologie", "Ökologie", "Anatomie"}, {"2", "1", "0"}},
        NameCase{"SwedishUmlaut", "sv_SE", {"Zoologie", "Ökologie", "Anatomie"}, {"2", "0", "1"}},
        // Chinese sorts by pinyin (Beijing before Shanghai), not by code point (上 is
        // U+4E0A, 北 U+5317).
        NameCase{"ChinesePinyin", "zh_CN", {"上海大学", "北京大学"}, {"1", "0"}},
        NameCase{"Numbers", "en_US", {"Course 2", "course 10", "Course 1"}, {"2", "1", "0"}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- notes and revisions ------------------------------------------------------------

Note note(const char *id, int updatedAt, std::optional<int> trashedAt = std::nullopt)
{
    Note n;
    n.id = QString::fromLatin1(id);
    n.updatedAt = at(updatedAt);
    if (trashedAt)
        n.trashedAt = at(*trashedAt);
    return n;
}

TEST(NoteOrder, UntrashedNotesComeAfterEveryTrashedNote)
{
    std::vector<Note> notes{note("kept1", 0), note("old", 0, 10), note("kept2", 0), note("newA", 0, 30),
                            note("newB", 0, 30), note("ancient", 0, -1'000'000'000)};
    sortNotesByOptionalDateNewestFirst(notes);
    EXPECT_EQ(idsOf(notes), (QStringList{"newA", "newB", "old", "ancient", "kept1", "kept2"}));
}

TEST(NoteOrder, ByUpdateAndRevisionsNewestFirstWithStableTies)
{
    std::vector<Note> notes{note("a", 5), note("b", 9), note("c", 5), note("d", 1)};
    sortNotesByUpdatedAtNewestFirst(notes);
    EXPECT_EQ(idsOf(notes), (QStringList{"b", "a", "c", "d"}));

    std::vector<NoteRevisionSnapshot> revisions;
    for (const auto &[rowId, recordedAt] : {std::pair{1, 5}, {2, 9}, {3, 5}, {4, 1}})
        revisions.push_back(NoteRevisionSnapshot{rowId, Note{}, "local", std::nullopt, at(recordedAt)});
    sortRevisionsNewestFirst(revisions);
    QList<qint64> order;
    for (const NoteRevisionSnapshot &revision : revisions)
        order.append(revision.id);
    EXPECT_EQ(order, (QList<qint64>{2, 1, 3, 4}));
}

} // namespace
