// What each server event does to the controller's published state.
#include "RealtimeTestSupport.h"
#include "support/LogCapture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace RealtimeTest;

// Text and language are left out of the object when they are not given, which is a different case
// from sending them empty. The end time is written even when it is 0.
QJsonObject segmentEvent(const char *type, const char *id, std::optional<const char *> text, qint64 startMs,
                         qint64 endMs = 0, std::optional<const char *> language = std::nullopt)
{
    QJsonObject json{{QStringLiteral("type"), QString::fromUtf8(type)},
                     {QStringLiteral("segmentId"), QString::fromUtf8(id)},
                     {QStringLiteral("startMs"), startMs},
                     {QStringLiteral("endMs"), endMs}};
    if (text)
        json.insert(QStringLiteral("text"), QString::fromUtf8(*text));
    if (language)
        json.insert(QStringLiteral("language"), QString::fromUtf8(*language));
    return json;
}

// Starts each test from a connected session on a fake socket. Its handle() gives an event straight
// to the controller, while h.receive() brings it in through the socket; tests about what happens
// on arrival need the second way.
class EventDispatch : public ::testing::Test
{
protected:
    void SetUp() override { h.connectReady(); }
    void handle(const QJsonObject &json) { h.controller.handle(event(json)); }
    // Lists the ids in stored order, so one comparison checks both which segments exist and how
    // they are sorted.
    std::vector<QString> ids() const
    {
        std::vector<QString> result;
        for (const TranscriptSegment &s : h.controller.transcriptSegments())
            result.push_back(s.id);
        return result;
    }

    Harness h;
};

TEST_F(EventDispatch, SourceSegmentsLandInOrderAndTheNewestStaysShown)
{
    // Without a language and without a shown segment: English.
    handle(segmentEvent("source.transcript.delta", "a", "hello", 1000, 1500));
    ASSERT_TRUE(h.controller.sourceTranscript());
    // The message named no language and nothing was shown before it, so the last fallback applies.
    EXPECT_EQ(h.controller.sourceTranscript()->language, LanguageCode::english);
    EXPECT_FALSE(h.controller.sourceTranscript()->isFinal);
    // Without a language later: the shown segment's language.
    handle(segmentEvent("source.transcript.delta", "a0", "hola", 1000, 1200, "es"));
    handle(segmentEvent("source.transcript.delta", "z", "x", 3000));
    EXPECT_EQ(h.controller.sourceTranscript()->id, u"z");
    EXPECT_EQ(h.controller.sourceTranscript()->language, LanguageCode::spanish);

    // B starts before the shown one: stored in order, not shown.
    handle(segmentEvent("source.transcript.delta", "b", "earlier", 500));
    // Sorted by start and then by id: b at 500, a and a0 at 1000, z at 3000. The order of arrival
    // was a, a0, z, b.
    EXPECT_EQ(ids(), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("a0"),
                                           QStringLiteral("z")}));
    EXPECT_EQ(h.controller.sourceTranscript()->id, u"z");
    // Same start as the shown one: shown only when its id sorts after.
    handle(segmentEvent("source.transcript.delta", "y", "same start, smaller id", 3000));
    EXPECT_EQ(h.controller.sourceTranscript()->id, u"z");
    handle(segmentEvent("source.transcript.delta", "zz", "same start, larger id", 3000));
    EXPECT_EQ(h.controller.sourceTranscript()->id, u"zz");
    EXPECT_EQ(ids().back(), u"zz");

    // An update that moves a segment later re-sorts the list.
    handle(segmentEvent("source.transcript.delta", "b", "moved", 3500));
    EXPECT_EQ(ids(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("a0"), QStringLiteral("y"),
                                           QStringLiteral("z"), QStringLiteral("zz"), QStringLiteral("b")}));
    EXPECT_EQ(h.controller.sourceTranscript()->id, u"b");
}

TEST_F(EventDispatch, BlankFirstDeltaStoresNothing)
{
    // Spaces and a line break count as no text. Storing them would put an empty caption on the
    // screen.
    handle(segmentEvent("source.transcript.delta", "a", "  \n ", 100));
    EXPECT_TRUE(h.controller.transcriptSegments().empty());
    EXPECT_FALSE(h.controller.sourceTranscript());
    // A missing text is treated like a blank one when the segment is not known yet.
    handle(segmentEvent("source.transcript.delta", "a", std::nullopt, 100));
    EXPECT_TRUE(h.controller.transcriptSegments().empty());
    // The two dropped messages left no trace of the id, so the segment starts normally once words
    // arrive.
    handle(segmentEvent("source.transcript.delta", "a", "words", 100));
    ASSERT_EQ(h.controller.transcriptSegments().size(), 1u);
    EXPECT_EQ(h.controller.sourceTranscript()->text, u"words");
}

TEST_F(EventDispatch, FinalityComesFromTheTypeOrTheFlag)
{
    struct Case
    {
        const char *type;
        std::optional<bool> flag;
        bool final;
    };
    // Either sign is enough: a delta with the flag set is final, and a final type stays final even
    // when its flag says false.
    const Case cases[] = {
        {"source.transcript.delta", std::nullopt, false},
        {"source.transcript.delta", true, true},
        {"source.transcript.final", false, true},
        {"source.transcript.final", std::nullopt, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The counter rises here, before the start time is computed, so the cases become f0 at 100
        // up to f3 at 400. Each starts later than the one before and is therefore the one shown
        // when it is checked.
        const QByteArray id = "f" + QByteArray::number(n++);
        QJsonObject json = segmentEvent(c.type, id.constData(), "text", 100 * n);
        if (c.flag)
            json.insert(QStringLiteral("isFinal"), *c.flag);
        handle(json);
        EXPECT_EQ(h.controller.sourceTranscript()->isFinal, c.final) << c.type;
    }
    // A final segment is not made partial again.
    handle(segmentEvent("source.transcript.delta", "f3", "again", 400));
    EXPECT_TRUE(h.controller.sourceTranscript()->isFinal);
}

TEST_F(EventDispatch, TranslationsNeedALanguageAndAreShownPerLanguage)
{
    // There is no fallback for translations as there is for source text, because without a
    // language it is unknown which translation this belongs to.
    handle(segmentEvent("translation.transcript.final", "t1", "sans langue", 100));
    EXPECT_TRUE(h.controller.translations().empty());
    EXPECT_TRUE(h.controller.transcriptSegments().empty());

    handle(segmentEvent("translation.transcript.delta", "t1", "bonjour", 100, 0, "fr"));
    handle(segmentEvent("translation.transcript.final", "t2", "hallo", 100, 0, "de"));
    // Starts at 50, before t1 at 100, so it is stored without replacing t1 as the French
    // translation shown. The German one is judged separately.
    handle(segmentEvent("translation.transcript.final", "t0", "plus tôt", 50, 0, "fr"));
    ASSERT_EQ(h.controller.translations().size(), 2u);
    const TranscriptSegment &french = h.controller.translations().at(LanguageCode::french);
    EXPECT_EQ(french.id, u"t1");
    EXPECT_EQ(french.targetLanguage, LanguageCode::french);
    EXPECT_EQ(french.language, LanguageCode::french);
    EXPECT_EQ(h.controller.translations().at(LanguageCode::german).id, u"t2");
    // Translations share the stored list with source segments but must not appear as the source
    // transcript.
    EXPECT_FALSE(h.controller.sourceTranscript());
    // All three are stored, including t0, which is not shown. The map above holds one entry for
    // each language.
    EXPECT_EQ(h.controller.transcriptSegments().size(), 3u);
}

TEST_F(EventDispatch, EnhancedCaptionRewordsOnlyAFinishedTranslation)
{
    handle(segmentEvent("translation.transcript.delta", "t1", "brouillon", 100, 0, "fr"));
    handle(segmentEvent("source.transcript.final", "s1", "source", 50));
    // Sends a rewording for one segment and language. The calls below vary one condition at a
    // time, so each rejection has its own cause.
    const auto enhance = [this](const char *id, const char *language, const char *text) {
        handle(QJsonObject{{QStringLiteral("type"), QStringLiteral("caption.enhanced")},
                           {QStringLiteral("segmentId"), QString::fromUtf8(id)},
                           {QStringLiteral("language"), QString::fromUtf8(language)},
                           {QStringLiteral("text"), QString::fromUtf8(text)}});
    };
    enhance("t1", "fr", "mieux");        // not final yet
    enhance("s1", "en", "better source"); // a source segment has no target language
    EXPECT_EQ(h.controller.translations().at(LanguageCode::french).text, u"brouillon");
    EXPECT_EQ(h.controller.sourceTranscript()->text, u"source");

    // Makes t1 final and gives it an end time, which the accepted rewording must leave as it is.
    handle(segmentEvent("translation.transcript.final", "t1", "final", 100, 900, "fr"));
    enhance("t1", "de", "falsch");       // another language
    enhance("t1", "fr", "   ");          // blank
    enhance("missing", "fr", "nothing");
    EXPECT_EQ(h.controller.translations().at(LanguageCode::french).text, u"final");

    // Connected after the rejected attempts and before the accepted one, so the recorded changes
    // belong to that one alone.
    std::vector<TranscriptSegmentsChange> changes;
    QObject::connect(&h.controller, &RealtimeSessionController::transcriptSegmentsChanged, &h.controller,
                     [&changes](const TranscriptSegmentsChange &c) { changes.push_back(c); });
    enhance("t1", "fr", "  version soignée \n");
    const TranscriptSegment &shown = h.controller.translations().at(LanguageCode::french);
    // The surrounding spaces and the line break are trimmed before the text is stored.
    EXPECT_EQ(shown.text, u"version soignée");
    EXPECT_EQ(shown.endMs, 900);
    EXPECT_TRUE(shown.isFinal);
    // s1 starts at 50 and t1 at 100, so t1 is at index 1. The list and the map of shown
    // translations each hold the segment, and both must receive the new wording.
    EXPECT_EQ(h.controller.transcriptSegments()[1], shown);
    ASSERT_EQ(changes.size(), 1u);
    // Listeners are told of an update in place, not of an insertion, so a view can refresh the one
    // row.
    EXPECT_EQ(changes[0], (TranscriptSegmentsChange{TranscriptSegmentsChange::Kind::updated, 1, 1}));
}

TEST_F(EventDispatch, SummaryIsReplacedWholeAndFinalWhenTheTypeSaysSo)
{
    const auto summary = [this](const char *type, QJsonObject extra) {
        extra.insert(QStringLiteral("type"), QString::fromUtf8(type));
        handle(extra);
    };
    // Blank text is no summary even with a valid language; the next call has text but no language.
    // Neither may create one.
    summary("assistant.summary.delta",
            {{QStringLiteral("text"), QStringLiteral("  ")}, {QStringLiteral("language"), "fr"}});
    summary("assistant.summary.delta", {{QStringLiteral("summary"), QStringLiteral("no language")}});
    EXPECT_FALSE(h.controller.liveSummary());

    // Moves the clock away from the moment of connecting, so that the time stored in the summary
    // can be recognised as its time of arrival.
    h.now = h.now.addSecs(3);
    // Both language fields are present and disagree: targetLanguage wins over language, which
    // gives German. The text is stored trimmed.
    summary("assistant.summary.delta", {{QStringLiteral("text"), QStringLiteral(" Premier ")},
                                        {QStringLiteral("language"), "fr"}, {QStringLiteral("targetLanguage"), "de"}});
    ASSERT_TRUE(h.controller.liveSummary());
    EXPECT_EQ(*h.controller.liveSummary(), (LiveTranslationSummary{LanguageCode::german, QStringLiteral("Premier"),
                                                                    false, h.now}));
    // When both are given, "summary" is taken and "text" ignored. Without a targetLanguage the
    // plain language decides, so the summary changes from German to French.
    summary("assistant.summary.delta", {{QStringLiteral("summary"), QStringLiteral("Second")},
                                        {QStringLiteral("text"), QStringLiteral("ignored")},
                                        {QStringLiteral("language"), "fr"}});
    EXPECT_EQ(h.controller.liveSummary()->text, u"Second");
    EXPECT_EQ(h.controller.liveSummary()->targetLanguage, LanguageCode::french);
    // This type counts as final by itself, so the false flag sent with it has no effect.
    summary("recording.summary.updated", {{QStringLiteral("summary"), QStringLiteral("Whole")},
                                          {QStringLiteral("language"), "fr"}, {QStringLiteral("isFinal"), false}});
    EXPECT_TRUE(h.controller.liveSummary()->isFinal);
    summary("assistant.summary.final",
            {{QStringLiteral("summary"), QStringLiteral("End")}, {QStringLiteral("language"), "fr"}});
    EXPECT_TRUE(h.controller.liveSummary()->isFinal);
}

TEST_F(EventDispatch, OlderOutlineBatchesOfTheSameLanguageAreDropped)
{
    // The single point has the same id each time, so its text is what tells which of the outlines
    // was accepted.
    const auto outline = [this](const char *language, std::optional<int> batch, const char *point) {
        QJsonObject json{{QStringLiteral("type"), QStringLiteral("recording.outline.updated")},
                         {QStringLiteral("targetLanguage"), QString::fromUtf8(language)},
                         {QStringLiteral("points"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("p1")},
                                                 {QStringLiteral("text"), QString::fromUtf8(point)},
                                                 {QStringLiteral("startMs"), 0}}}}};
        if (batch)
            json.insert(QStringLiteral("batchSequence"), *batch);
        handle(json);
    };
    // Reads through the optional outline and its first point, so it may be called only once an
    // outline has been accepted.
    const auto shownPoint = [this] { return h.controller.liveOutline()->points().at(0).text; };
    outline("fr", 5, "five");
    // Batch 3 comes after batch 5 of the same language and is dropped, as it would bring back an
    // older outline.
    outline("fr", 3, "three");
    EXPECT_EQ(shownPoint(), u"five");
    // An equal number is accepted: only a smaller one is treated as out of date.
    outline("fr", 5, "five again");
    EXPECT_EQ(shownPoint(), u"five again");
    // Batch 1 is below 5, but the numbers are compared within one language only, so the German
    // outline replaces the French one.
    outline("de", 1, "other language");
    EXPECT_EQ(shownPoint(), u"other language");
    // Without a number there is nothing to compare, so the outline is taken as it comes.
    outline("de", std::nullopt, "no batch");
    EXPECT_EQ(shownPoint(), u"no batch");
    // An event with neither language nor points must leave the shown outline alone instead of
    // clearing it.
    handle(QJsonObject{{QStringLiteral("type"), QStringLiteral("recording.outline.updated")}});
    EXPECT_EQ(shownPoint(), u"no batch");
}

TEST_F(EventDispatch, TargetProblemsShowAndClearInWireCodeOrder)
{
    const auto target = [this](const char *type, const char *language, std::optional<const char *> message) {
        QJsonObject json{{QStringLiteral("type"), QString::fromUtf8(type)},
                         {QStringLiteral("language"), QString::fromUtf8(language)}};
        if (message)
            json.insert(QStringLiteral("message"), QString::fromUtf8(*message));
        handle(json);
    };
    // Each new problem takes over lastError, so German is shown after French. When German starts,
    // the French problem is still open and comes back.
    target("target.unavailable", "fr", "French is unavailable");
    target("target.unavailable", "de", "German is unavailable");
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("German is unavailable"));
    target("target.started", "de", std::nullopt);
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("French is unavailable"));
    target("target.started", "fr", std::nullopt);
    EXPECT_FALSE(h.controller.lastError());

    // The next problem is the one whose wire code sorts first: "ar" < "de" < "zh-CN".
    target("target.unavailable", "zh-CN", std::nullopt);
    target("target.unavailable", "ar", "Arabic");
    target("target.unavailable", "de", "German");
    target("target.unavailable", "es", "Spanish");
    // "es" arrived last and was the one shown. Its replacement is "ar" by code order, and not
    // "de", which arrived after "ar".
    target("target.started", "es", std::nullopt);
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("Arabic"));
    // Clearing a problem that is not the one shown leaves lastError alone.
    target("target.started", "de", std::nullopt);
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("Arabic"));
    // With "de" already gone, only "zh-CN" is left, and it shows the general text because it came
    // without a message.
    target("target.started", "ar", std::nullopt);
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("Translation target unavailable"));
    target("target.started", "ko", std::nullopt); // never unavailable: nothing
    EXPECT_EQ(h.controller.lastError(), QStringLiteral("Translation target unavailable"));
}

TEST_F(EventDispatch, PersistenceFailuresTellWhetherTheSaveWillBeRetried)
{
    struct Case
    {
        std::optional<bool> retryable;
        const char *text;
    };
    // Only an explicit false means that the save is given up. A missing flag reads the same as
    // true, so the user is told of a delay.
    const Case cases[] = {
        {false, "A subtitle could not be saved to the cloud. The local recording is safe."},
        {true, "A subtitle save was delayed. The local recording is safe and will be reconciled when the connection "
               "recovers."},
        {std::nullopt, "A subtitle save was delayed. The local recording is safe and will be reconciled when the "
                       "connection recovers."},
    };
    for (const Case &c : cases) {
        QJsonObject json{{QStringLiteral("type"), QStringLiteral("transcript.persistence.failed")}};
        if (c.retryable)
            json.insert(QStringLiteral("retryable"), *c.retryable);
        handle(json);
        EXPECT_EQ(h.controller.lastError(), QString::fromUtf8(c.text));
    }
}

// A caption of a megabyte from the service is dropped where it arrives, with a line in the
// log, and the session goes on with the captions around it.
TEST_F(EventDispatch, ACaptionBeyondAnyRealOneIsDroppedAndLogged)
{
    LogCapture log;
    // These three go in through the socket, because the length limit applies where a message
    // arrives.
    h.receive(segmentEvent("source.transcript.final", "a", "Good morning", 0, 900));
    // Built without text first, because the text is a QString of 1,048,576 characters and the
    // helper takes only C strings.
    QJsonObject huge = segmentEvent("source.transcript.final", "b", std::nullopt, 1000, 1900);
    huge.insert(QStringLiteral("text"), QString(1024 * 1024, u'x'));
    h.receive(huge);
    h.receive(segmentEvent("source.transcript.final", "c", "Today: enzymes", 2000, 2900));

    // The captions on both sides are stored and the session still accepts messages, so the drop
    // concerns that one message alone.
    EXPECT_EQ(ids(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(h.controller.sourceTranscript()->id, u"c");
    const QStringList lines = log.messages().filter(QStringLiteral("a server message was dropped"));
    ASSERT_EQ(lines.size(), 1) << log.messages().join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("com.voxtide.realtime "))) << lines.first().toStdString();
    // The line must name the limit, so that a reader of the log can see why the message was
    // dropped.
    EXPECT_TRUE(lines.first().contains(QString::number(RealtimeEvent::maximumTextLength)))
        << lines.first().toStdString();
    // A line below 1000 characters cannot contain the dropped text, which has more than a million.
    EXPECT_LT(lines.first().size(), 1000) << "the log repeats the text";
}

TEST(TranscriptSegmentList, StaysInSegmentOrderWhateverTheUpdates)
{
    // Random updates against a list sorted from scratch after each one.
    TranscriptSegmentList list;
    // Holds the expected content by id and says nothing about order; the order is worked out at
    // the end.
    std::map<QString, TranscriptSegment> reference;
    // A fixed seed and plain unsigned arithmetic, which wraps at 32 bits, give the same updates on
    // each platform and run.
    quint32 seed = 12345;
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        // The lowest 8 bits are shifted away because in a generator of this kind they repeat after
        // short periods. The result is from 0 to bound - 1.
        return (seed >> 8) % bound;
    };
    for (int i = 0; i < 3000; ++i) {
        // 3000 updates over 200 ids give about 15 for each, so most steps change a known segment
        // and do not add one.
        const QString id = QStringLiteral("s%1").arg(next(200));
        // There are only 50 possible starts, 0 to 4900 in steps of 100, so many segments share one
        // and the order depends on the id. About one text in ten is empty and one update in four
        // is final.
        TranscriptSegment update{id, LanguageCode::english, next(10) == 0 ? QString() : QStringLiteral("t%1").arg(i),
                                 qint64(next(50)) * 100, qint64(next(50)) * 100 + 50, next(4) == 0, std::nullopt};
        const auto stored = list.upsert(update);
        const auto known = reference.find(id);
        if (known == reference.end()) {
            // An unknown id with no text must not be stored. The loop skips the remaining checks
            // because there is no stored segment to compare.
            if (update.text.trimmed().isEmpty()) {
                EXPECT_FALSE(stored);
                continue;
            }
            reference.emplace(id, update);
        } else {
            // The reference uses the same merging as the segments themselves, so this test is
            // about position and lookup, not about the merge rules.
            known->second = known->second.merging(update);
        }
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->segment, reference.at(id));
        // The reported index must be the position after any move, since listeners use it to find
        // the segment in the new list.
        EXPECT_EQ(list.segments()[size_t(stored->change.index)], stored->segment);
    }
    std::vector<TranscriptSegment> expected;
    for (const auto &[id, segment] : reference)
        expected.push_back(segment);
    // The map yields the segments by id, so they still have to be sorted. Ids are unique here,
    // which means that ordering ties by id leaves one possible result.
    std::sort(expected.begin(), expected.end(), TranscriptSegmentList::ordersBefore);
    EXPECT_EQ(list.segments(), expected);
    // Each id must still lead to its current position after all the insertions and moves, or a
    // later update would change the wrong segment.
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_EQ(list.indexOf(list.segments()[size_t(i)].id), i);
}

} // namespace
