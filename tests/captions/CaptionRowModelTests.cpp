// The caption row model: what an update costs, what growth pairs again, that its rows are
// always those of pairing the whole transcript, and that its signals tell the views which
// rows changed.
#include "CaptionTestSupport.h"

#include "captions/CaptionRowModel.h"
#include "realtime/TranscriptSegmentList.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>

namespace {

using namespace CaptionTest;

QByteArray segID(int n)
{
    return QByteArrayLiteral("seg-") + QByteArray::number(n);
}

// One caption of a live lecture as the session keeps it: the source at n seconds, then its
// Spanish and French translations, whose ids name it.
void appendCaption(CaptionTranscript &transcript, int n)
{
    const QByteArray id = segID(n);
    transcript.append(source(id.constData(), n * 1000));
    transcript.append(translation((id + ":translation:es").constData(), n * 1000, es));
    transcript.append(translation((id + ":translation:fr").constData(), n * 1000, fr));
}

CaptionTranscript lecture(int captions)
{
    CaptionTranscript transcript;
    for (int n = 0; n < captions; ++n)
        appendCaption(transcript, n);
    return transcript;
}

// The rows after bringing the model up to date, as a view reads them.
const std::vector<CaptionTimelinePair> &pairedRows(CaptionRowModel &model, const CaptionTranscript &transcript,
                                                   std::optional<LanguageCode> output)
{
    model.setTranscript(transcript, output);
    return model.rows();
}

// One row signal of the model: rows first…last inserted, removed or changed, or a reset.
struct RowEvent
{
    enum class Kind { inserted, removed, changed, reset };
    Kind kind = Kind::reset;
    int first = 0;
    int last = 0;

    friend bool operator==(const RowEvent &, const RowEvent &) = default;
    friend std::ostream &operator<<(std::ostream &out, const RowEvent &event)
    {
        static const char *const names[] = {"inserted", "removed", "changed", "reset"};
        return out << names[int(event.kind)] << ' ' << event.first << '-' << event.last;
    }
};

// The model's row signals as a view receives them, and a copy of the rows kept only from
// them: if the signals tell every change, the copy stays equal to the rows.
struct RowEventLog
{
    explicit RowEventLog(const CaptionRowModel &model)
        : mirrored(model.rows())
    {
        using K = RowEvent::Kind;
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
            events.push_back({K::inserted, first, last});
            mirrored.insert(mirrored.begin() + first, model.rows().begin() + first, model.rows().begin() + last + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex &, int first, int last) {
            events.push_back({K::removed, first, last});
            mirrored.erase(mirrored.begin() + first, mirrored.begin() + last + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             events.push_back({K::changed, topLeft.row(), bottomRight.row()});
                             std::copy(model.rows().begin() + topLeft.row(),
                                       model.rows().begin() + bottomRight.row() + 1,
                                       mirrored.begin() + topLeft.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
            events.push_back({K::reset, 0, int(model.rows().size()) - 1});
            mirrored = model.rows();
        });
        QObject::connect(&model, &CaptionRowModel::rowsAboutToUpdate, [this] { ++updatesBegun; });
        QObject::connect(&model, &CaptionRowModel::rowsUpdated, [this] { ++updatesEnded; });
    }

    // The events since the last call.
    std::vector<RowEvent> take() { return std::exchange(events, {}); }

    std::vector<RowEvent> events;
    std::vector<CaptionTimelinePair> mirrored;
    int updatesBegun = 0;
    int updatesEnded = 0;
};

void expectWholePairing(const std::vector<CaptionTimelinePair> &rows, const CaptionTranscript &transcript,
                        std::optional<LanguageCode> output)
{
    EXPECT_EQ(rowIDs(rows), rowIDs(CaptionTimelinePair::pairs(transcript.segments(), output)));
    EXPECT_EQ(rows, CaptionTimelinePair::pairs(transcript.segments(), output));
}

TEST(CaptionRowModel, AnUnchangedTranscriptIsAnIdentityCheck)
{
    const CaptionTranscript transcript = lecture(40);
    CaptionRowModel model;
    RowEventLog log(model);
    model.setTranscript(transcript, es);
    EXPECT_EQ(model.counters().computeCount, 1);
    EXPECT_EQ(model.counters().wholeTranscriptPairings, 1);
    EXPECT_EQ(log.take(), (std::vector<RowEvent>{{RowEvent::Kind::inserted, 0, 39}}));
    const qint64 paired = model.counters().pairedSegments;

    model.setTranscript(transcript, es);
    EXPECT_EQ(model.counters().identityHits, 1);
    EXPECT_EQ(model.counters().computeCount, 1);
    EXPECT_EQ(model.counters().pairedSegments, paired);
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(log.updatesBegun, 1) << "an update that changes nothing is not announced";

    // A copy holds the same segments under the same revision.
    const CaptionTranscript copy = transcript;
    model.setTranscript(copy, es);
    EXPECT_EQ(model.counters().identityHits, 2);
    EXPECT_EQ(model.counters().computeCount, 1);
    EXPECT_TRUE(log.take().empty());
}

TEST(CaptionRowModel, GrowthPairsOnlyTheUnsettledRowsAndSaysWhichRowsChanged)
{
    using K = RowEvent::Kind;
    CaptionTranscript transcript = lecture(40);
    CaptionRowModel model;
    model.setTranscript(transcript, es);
    // All but the last 16 rows settled, each with its three segments, except that the last
    // French one is left for the next row's walk to step over.
    EXPECT_EQ(model.settledRowCount(), 24);
    EXPECT_EQ(model.settledSegmentCount(), 71);

    RowEventLog log(model);
    const qint64 pairedBefore = model.counters().pairedSegments;
    transcript.append(source(segID(40).constData(), 40000));
    expectWholePairing(pairedRows(model, transcript, es), transcript, es);
    EXPECT_EQ(model.counters().computeCount, 2);
    EXPECT_EQ(model.counters().wholeTranscriptPairings, 1);
    EXPECT_EQ(model.counters().pairedSegments - pairedBefore, 121 - 71);
    EXPECT_EQ(log.take(), (std::vector<RowEvent>{{K::inserted, 40, 40}})); // one row appended
    EXPECT_EQ(model.settledRowCount(), 25);

    transcript.append(translation((segID(40) + ":translation:es").constData(), 40000, es));
    expectWholePairing(pairedRows(model, transcript, es), transcript, es);
    EXPECT_EQ(log.take(), (std::vector<RowEvent>{{K::changed, 40, 40}})); // the last row changed

    transcript.append(translation((segID(40) + ":translation:fr").constData(), 40000, fr));
    expectWholePairing(pairedRows(model, transcript, es), transcript, es);
    EXPECT_TRUE(log.take().empty()); // another language: no row changed
    EXPECT_EQ(model.counters().wholeTranscriptPairings, 1);
    EXPECT_EQ(log.updatesBegun, 2);
    EXPECT_EQ(log.updatesEnded, 2);
}

TEST(CaptionRowModel, WhatPairsTheWholeTranscriptAgain)
{
    struct Case
    {
        const char *name;
        std::function<void(CaptionTranscript &)> change;
        std::optional<LanguageCode> output;
        bool pairsWhole;
    };
    const auto segment = [](CaptionTranscript &t, qsizetype index) { return t.segments()[size_t(index)]; };
    const Case cases[] = {
        {"nothing, another output", [](CaptionTranscript &) {}, fr, true},
        {"nothing, no output", [](CaptionTranscript &) {}, std::nullopt, true},
        {"a settled segment edited",
         [&](CaptionTranscript &t) {
             TranscriptSegment edited = segment(t, 3);
             edited.text = QStringLiteral("corrected");
             t.replace(3, edited);
         },
         es, true},
        {"cut into the settled part", [](CaptionTranscript &t) { t.truncate(60); }, es, true},
        {"an unsettled translation without a link",
         [](CaptionTranscript &t) { t.append(translation("seg-40-es", 40000, es)); }, es, true},
        {"an unsettled translation whose source has settled",
         [](CaptionTranscript &t) { t.append(translation("seg-2:translation:late", 40000, es)); }, es, true},
        {"a new caption that sorts before the settled rows",
         [](CaptionTranscript &t) { t.append(source("early", 500)); }, es, true},
        {"a new caption at the end", [](CaptionTranscript &t) { appendCaption(t, 40); }, es, false},
        {"a translation into another language", [](CaptionTranscript &t) { t.append(translation("x", 3, fr)); }, es,
         false},
        {"cut back, settled part kept", [](CaptionTranscript &t) { t.truncate(100); }, es, false},
        {"an unsettled segment edited",
         [&](CaptionTranscript &t) {
             TranscriptSegment edited = segment(t, 110);
             edited.text = QStringLiteral("corrected");
             t.replace(110, edited);
         },
         es, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaptionTranscript transcript = lecture(40);
        CaptionRowModel model;
        model.setTranscript(transcript, es);
        ASSERT_EQ(model.settledSegmentCount(), 71);
        c.change(transcript);
        expectWholePairing(pairedRows(model, transcript, c.output), transcript, c.output);
        EXPECT_EQ(model.counters().computeCount, 2);
        EXPECT_EQ(model.counters().wholeTranscriptPairings, c.pairsWhole ? 2 : 1);
    }
}

TEST(CaptionRowModel, ShortTranscriptsSettleNothing)
{
    // Linked translations: each growth pairs its tail, which is the whole transcript.
    // Unlinked ones: each growth pairs the whole transcript. The rows are the same.
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        CaptionTranscript transcript;
        CaptionRowModel model;
        for (int n = 0; n < 16; ++n) {
            transcript.append(source(segID(n).constData(), n * 1000));
            transcript.append(translation((segID(n) + (linked ? ":translation:es" : "-es")).constData(), n * 1000));
            expectWholePairing(pairedRows(model, transcript, es), transcript, es);
            EXPECT_EQ(model.settledRowCount(), 0);
        }
        EXPECT_EQ(model.counters().computeCount, 16);
        EXPECT_EQ(model.counters().wholeTranscriptPairings, linked ? 1 : 16);
    }
}

TEST(CaptionRowModel, ANoOutputReadNeverReuses)
{
    const CaptionTranscript transcript = lecture(3);
    CaptionRowModel model;
    model.setTranscript(transcript, std::nullopt);
    expectWholePairing(pairedRows(model, transcript, std::nullopt), transcript, std::nullopt);
    EXPECT_EQ(model.counters().wholeTranscriptPairings, 2);
    EXPECT_EQ(model.counters().identityHits, 0);
}

TEST(CaptionRowModel, AReaderFarBehindPairsEverythingAgain)
{
    CaptionTranscript transcript = lecture(40);
    CaptionRowModel model;
    model.setTranscript(transcript, es);
    for (int n = 40; n < 400; ++n)
        appendCaption(transcript, n); // more changes than the transcript remembers
    expectWholePairing(pairedRows(model, transcript, es), transcript, es);
    EXPECT_EQ(model.counters().wholeTranscriptPairings, 2);
}

TEST(CaptionRowModel, TwoTranscriptsNeverPassForEachOther)
{
    CaptionTranscript a = lecture(30);
    CaptionTranscript b = a;
    CaptionRowModel model;
    model.setTranscript(a, es);
    // Each changes differently from their shared past; the cache read a's change.
    TranscriptSegment edited = a.segments()[0];
    edited.text = QStringLiteral("only in a");
    a.replace(0, edited);
    model.setTranscript(a, es);
    b.append(source("only-in-b", 99000));
    expectWholePairing(pairedRows(model, b, es), b, es);
    EXPECT_EQ(model.counters().wholeTranscriptPairings, 3);
}

// A live session in fast motion: captions arrive, their translations follow a little
// later, and recent ones are corrected; with disruptions, the odd caption also starts with
// no known time and the odd translation does not name its source. After every event the
// model's rows are those of pairing the whole transcript, and its row signals alone turn
// a view's copy of the old rows into the new ones.
TEST(CaptionRowModel, FollowsALiveSessionExactly)
{
    for (const bool disrupted : {false, true}) {
        SCOPED_TRACE(disrupted ? "with disruptions" : "orderly");
        std::mt19937 random(7);
        TranscriptSegmentList live;
        CaptionTranscript transcript;
        CaptionRowModel model;
        RowEventLog log(model);
        int next = 0;
        for (int step = 0; step < 3000; ++step) {
            const unsigned roll = random() % 100;
            TranscriptSegment segment;
            if (roll < 40 || next == 0) {
                const bool untimed = disrupted && roll % 37 == 0;
                segment = source(segID(next).constData(), untimed ? 0 : next * 1500 + qint64(random() % 400));
                ++next;
            } else if (roll < 85) {
                // A translation of one of the newest captions, into either language (or a
                // new version of one).
                const int n = next - 1 - int(random() % unsigned(std::min(next, 4)));
                const LanguageCode target = random() % 2 ? es : fr;
                const QByteArray id = segID(n) + (target == es ? ":translation:es" : ":translation:fr");
                segment = translation(id.constData(), n * 1500 + qint64(random() % 400), target);
            } else if (roll < 97 || !disrupted) {
                // A correction of a recent segment.
                const qsizetype size = transcript.size();
                segment = transcript.segments()[size_t(size - 1 - qsizetype(random() % std::min<qsizetype>(size, 10)))];
                segment.text += QStringLiteral(" more");
            } else {
                segment = translation((segID(next) + "-es").constData(), qint64(random() % unsigned(next + 1)) * 1500);
            }
            const std::optional<TranscriptSegmentList::Upserted> upserted = live.upsert(segment);
            ASSERT_TRUE(upserted);
            transcript.apply(upserted->change, live.segments());
            ASSERT_EQ(std::vector(transcript.segments().begin(), transcript.segments().end()), live.segments());

            const std::vector<CaptionTimelinePair> &rows = pairedRows(model, transcript, es);
            ASSERT_EQ(rows, CaptionTimelinePair::pairs(transcript.segments(), es)) << "step " << step;
            ASSERT_EQ(log.mirrored, rows) << "step " << step;
            ASSERT_EQ(log.updatesBegun, log.updatesEnded);
            for (const RowEvent &event : log.take())
                ASSERT_NE(event.kind, RowEvent::Kind::reset) << "step " << step << ": one output throughout";
        }
        // An orderly session pairs only its newest rows once it is under way.
        if (!disrupted) {
            EXPECT_EQ(model.counters().wholeTranscriptPairings, 1);
        }
    }
}

// What each kind of change of a live transcript tells the views: the rows it changed and
// nothing else, bracketed once; a reset only for rows of another output.
TEST(CaptionRowModel, EachChangeReachesTheViewsAsTheRowsItChanged)
{
    using K = RowEvent::Kind;
    const auto edited = [](CaptionTranscript &t, qsizetype index) {
        TranscriptSegment segment = t.segments()[size_t(index)];
        segment.text = QStringLiteral("corrected");
        t.replace(index, segment);
    };
    struct Case
    {
        const char *name;
        std::function<void(CaptionTranscript &)> change;
        LanguageCode output;
        std::vector<RowEvent> expected;
    };
    // 40 captions, each a source and its Spanish and French translations (3 segments);
    // caption 35 still waits for its Spanish one, so the later captions' segments stand one
    // place earlier.
    const qsizetype waiting = 35 * 3 + 1;
    const qsizetype lastSource = 39 * 3 - 1;
    const Case cases[] = {
        {"a caption appended", [](CaptionTranscript &t) { t.append(source(segID(40).constData(), 40000)); }, es,
         {{K::inserted, 40, 40}}},
        {"the last caption's text changed", [&](CaptionTranscript &t) { edited(t, lastSource); }, es,
         {{K::changed, 39, 39}}},
        {"a translation for an earlier row",
         [&](CaptionTranscript &t) { t.append(translation((segID(35) + ":translation:es").constData(), 35000, es)); },
         es, {{K::changed, 35, 35}}},
        {"a settled caption corrected", [&](CaptionTranscript &t) { edited(t, 1 * 3); }, es, {{K::changed, 1, 1}}},
        {"the newest captions taken back", [](CaptionTranscript &t) { t.truncate(38 * 3 - 1); }, es,
         {{K::removed, 38, 39}}},
        {"the output switched", [](CaptionTranscript &) {}, fr, {{K::reset, 0, 39}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaptionTranscript transcript = lecture(40);
        std::vector<TranscriptSegment> segments(transcript.segments().begin(), transcript.segments().end());
        segments.erase(segments.begin() + waiting);
        transcript.assign(std::move(segments));
        CaptionRowModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setTranscript(transcript, es);
        RowEventLog log(model);

        c.change(transcript);
        expectWholePairing(pairedRows(model, transcript, c.output), transcript, c.output);
        EXPECT_EQ(log.take(), c.expected);
        EXPECT_EQ(log.mirrored, model.rows());
        EXPECT_EQ(log.updatesBegun, 1);
        EXPECT_EQ(log.updatesEnded, 1);
    }
}

TEST(CaptionRowModel, RowsPairedElsewhereChangeOnlyWhereTheyDiffer)
{
    using K = RowEvent::Kind;
    const CaptionTranscript transcript = lecture(10);
    std::vector<CaptionTimelinePair> rows = CaptionTimelinePair::pairs(transcript.segments(), es);
    CaptionRowModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    RowEventLog log(model);
    model.setRows(rows);
    EXPECT_EQ(log.take(), (std::vector<RowEvent>{{K::inserted, 0, 9}}));

    rows[4].translation.reset();
    model.setRows(rows);
    EXPECT_EQ(log.take(), (std::vector<RowEvent>{{K::changed, 4, 4}}));
    EXPECT_EQ(model.rowOf(rows[7].id), 7);

    rows.resize(6);
    model.setRows(rows);
    EXPECT_EQ(log.take(), (std::vector<RowEvent>{{K::removed, 6, 9}}));
    EXPECT_EQ(model.rowOf(rows[5].id), 5);
    EXPECT_FALSE(model.rowOf(QString::fromUtf8(segID(7))));
    EXPECT_EQ(log.mirrored, rows);

    // A transcript after rows taken as they are is paired whole, and still told row by row.
    model.setTranscript(transcript, es);
    EXPECT_EQ(log.take(), (std::vector<RowEvent>{{K::changed, 4, 4}, {K::inserted, 6, 9}}));
    EXPECT_EQ(model.index(2).data(CaptionRowModel::pairIDRole).toString(), QString::fromUtf8(segID(2)));
    EXPECT_EQ(model.index(2).data(Qt::DisplayRole).toString(), rows[2].translation->text);
}

} // namespace
