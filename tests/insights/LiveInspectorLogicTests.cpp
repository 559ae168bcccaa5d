// The logic under the live inspector: the outline's rows and how a new outline changes them,
// the follow rule of the outline's scroll view, and which content the inspector column shows.

#include "insights/LiveOutlineFixtures.h"
#include "insights/LiveOutlineFollowing.h"
#include "insights/LiveOutlineRowModel.h"
#include "model/Note.h"
#include "shell/InspectorChoice.h"
#include "support/TestStrings.h"
#include "workbench/WorkbenchNavigation.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

namespace fixture = OutlineFixture;
using fixture::lecturePoints;
using fixture::lectureTerms;
using Kind = LiveOutlineRow::Kind;
using Scroll = LiveOutlineFollowing::Scroll;

// Reduces the model to the kind of its rows in order, so one comparison checks both the sequence
// and the number of rows.
std::vector<Kind> kinds(const LiveOutlineRowModel &model)
{
    std::vector<Kind> out;
    for (const LiveOutlineRow &row : model.rows())
        out.push_back(row.kind);
    return out;
}

TEST(LiveOutlineRowModelTest, ParagraphsBecomeHeaderProseAndTaggedRowsThenTheTerms)
{
    LiveOutlineRowModel model;
    // The tester watches the model's signals and aborts the run on an inconsistent one. It is
    // attached before setOutline so that the first filling of the model is checked as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Four points make two paragraphs, because "d" is the one that brings a heading. Within the
    // first, the untagged "a" and "c" merge into one prose row that stands above the tagged "b",
    // although "c" starts after "b".
    model.setOutline(fixture::outline({fixture::point(s("a"), -500, LiveOutlineLevel::note, s("  First.  ")),
                              fixture::point(s("b"), 2'000, LiveOutlineLevel::high, s("Exam next week")),
                              fixture::point(s("c"), 4'000, LiveOutlineLevel::note, s("Second.")),
                              fixture::point(s("d"), 7'530'000, LiveOutlineLevel::high, s("Late"), s("Wrap-up"))},
                             lectureTerms()));
    EXPECT_EQ(kinds(model), (std::vector{Kind::paragraphHeader, Kind::prose, Kind::point, Kind::paragraphHeader,
                                         Kind::point, Kind::termsHeading, Kind::term, Kind::term}));
    EXPECT_EQ(model.row(0).text, s("1."));
    // The start of -500 ms is shown as 00:00. The range ends where the next paragraph starts:
    // 7'530'000 ms is 7530 s, which is 125 minutes and 30 seconds, and the minutes do not roll
    // over into hours.
    EXPECT_EQ(model.row(0).detail, s("00:00 – 125:30"));
    EXPECT_EQ(model.row(1).text, s("First. Second.")); // trimmed, joined with a space in English
    EXPECT_EQ(model.row(2).detail, s("[00:02]"));
    EXPECT_EQ(model.row(3).text, s("2. Wrap-up"));
    // No paragraph follows this one, so its header has a start and no end.
    EXPECT_EQ(model.row(3).detail, s("125:30"));
    EXPECT_EQ(model.row(4).detail, s("[125:30]"));
    // Rows 0 to 4 belong to the paragraphs, so this count is also the index of the terms heading,
    // row 5.
    EXPECT_EQ(model.paragraphRowCount(), 5);
    EXPECT_EQ(model.row(7).text, s("Enthalpie (enthalpy)"));
    // The spoken text joins tag, time and point with commas and leaves out the brackets that the
    // visible time has.
    EXPECT_EQ(model.index(2).data(Qt::AccessibleTextRole).toString(), model.row(2).tag + s(", 00:02, Exam next week"));
    // The gap depends on what comes next: 4 inside a paragraph, 12 where a paragraph ends, 8 under
    // the terms heading and 0 after the last row, which has nothing to be kept apart from.
    EXPECT_EQ(model.spacingAfter(0), 4);
    EXPECT_EQ(model.spacingAfter(2), 12); // before the next paragraph
    EXPECT_EQ(model.spacingAfter(4), 12); // before the terms
    EXPECT_EQ(model.spacingAfter(5), 8);
    EXPECT_EQ(model.spacingAfter(7), 0);

    // Sentence links resolve within their paragraph only.
    EXPECT_EQ(model.pointForLink(0, QUrl(s("outline-point:1")))->id, s("c"));
    // The number in a link counts the sentences of that row's paragraph, here "a" as 0 and "c" as
    // 1; the tagged "b" is not counted. Number 2 is past the end and gives nothing, rather than
    // running on to "d" in the next paragraph.
    EXPECT_FALSE(model.pointForLink(0, QUrl(s("outline-point:2"))));
    // The scheme has to match too: another scheme resolves to nothing even though its path ends in
    // a number that would be a valid sentence.
    EXPECT_FALSE(model.pointForLink(0, QUrl(s("https://example.com/0"))));
}

TEST(LiveOutlineRowModelTest, ChineseProseJoinsWithoutSpacesAndRiskOutlinesCarryALegend)
{
    LiveOutlineRowModel model;
    model.setOutline(fixture::outline({fixture::point(s("a"), 0, LiveOutlineLevel::note, s("第一句。")),
                              fixture::point(s("b"), 1'000, LiveOutlineLevel::note, s("第二句。"))},
                             {}, LanguageCode::mandarin));
    // The outline's language chooses the joiner. The same two-sentence shape in the English test
    // above gets a space between its sentences.
    EXPECT_EQ(model.row(1).text, s("第一句。第二句。"));
    EXPECT_EQ(LiveOutlineRowModel::riskLegend(LiveOutlineTagMeaning::risk,
                                              LiveOutlineWording(LiveOutlineWording::Script::traditional)),
              s("高風險 = 風險最嚴重"));
    // An outline whose tags mean importance has no legend at all, which is nullopt and not an
    // empty string.
    EXPECT_EQ(LiveOutlineRowModel::riskLegend(LiveOutlineTagMeaning::importance, model.wording()), std::nullopt);
}

TEST(LiveOutlineRowModelTest, ThePointPlayingMarksItsRowOrItsSentenceAndSelectableTextsFollowTheJump)
{
    LiveOutlineRowModel model;
    // The points "a" and "c" share the prose row 1 as sentences 0 and 1, while "b" has row 2 to
    // itself. The single term adds rows 3 and 4.
    model.setOutline(fixture::outline({fixture::point(s("a"), 0, LiveOutlineLevel::note, s(" First. ")),
                                       fixture::point(s("b"), 2'000, LiveOutlineLevel::high, s("Exam next week")),
                                       fixture::point(s("c"), 4'000, LiveOutlineLevel::note, s("Second."))},
                                      {LiveOutlineTerm{s("entropy"), s("Entropie"), s("Disorder."), {}}}));
    // The row numbers used below hold only for this layout, so a different one ends the test here.
    ASSERT_EQ(kinds(model), (std::vector{Kind::paragraphHeader, Kind::prose, Kind::point, Kind::termsHeading,
                                         Kind::term}));
    const struct
    {
        const char *current;
        int row;                            // the row marked, -1 none
        // An index among the prose's sentences, not among the outline's points: "c" is the third
        // point but sentence 1.
        std::optional<qsizetype> sentence; // of the prose
    } cases[] = {{"a", 1, 0}, {"c", 1, 1}, {"b", 2, std::nullopt}, {"gone", -1, std::nullopt}};
    // The cases run one after another on the same model, so each also shows that the mark set by
    // the case before it has gone. The unknown id "gone" comes last and must clear the mark from
    // "b".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.current);
        model.setCurrentPointID(s(c.current));
        // Every row is compared, not just the expected one, so a second row left marked fails as
        // well.
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.isCurrent(row), row == c.row) << row;
        EXPECT_EQ(model.currentSentence(1), c.sentence);
        EXPECT_EQ(model.currentSentence(2), std::nullopt) << "a point row has no sentences";
    }

    using Texts = std::vector<std::optional<QString>>;
    // Collects what a reader could select in each row. The flag tells whether points can be jumped
    // to, and the prose row is the one whose answer depends on it.
    const auto selectable = [&](bool hasJump) {
        Texts texts;
        for (const LiveOutlineRow &row : model.rows())
            texts.push_back(LiveOutlineRowModel::selectableText(row, hasJump));
        return texts;
    };
    // While jumping is possible the prose gives no selectable text, but tagged points and terms
    // still do. Headers and the terms heading give none in either state. A term is copied as its
    // name line, a line break and its definition.
    EXPECT_EQ(selectable(true), (Texts{std::nullopt, std::nullopt, s("Exam next week"), std::nullopt,
                                       s("Entropie (entropy)\nDisorder.")}));
    EXPECT_EQ(selectable(false), (Texts{std::nullopt, s("First. Second."), s("Exam next week"), std::nullopt,
                                        s("Entropie (entropy)\nDisorder.")}));
}

TEST(LiveOutlineRowModelTest, ANewPointChangesOnlyTheRowsItTouches)
{
    LiveOutlineRowModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<LiveOutlinePoint> points = lecturePoints(500);
    model.setOutline(fixture::outline(points, lectureTerms()));
    const qsizetype before = model.rowCount();
    // The spies are attached after the first outline is in place, so they count only what the two
    // later outlines change.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // An untagged point joins the last paragraph's prose: one row changes.
    points.push_back(fixture::point(s("new-1"), 500 * 15'000, LiveOutlineLevel::note));
    model.setOutline(fixture::outline(points, lectureTerms()));
    EXPECT_EQ(model.rowCount(), before);
    EXPECT_EQ(inserted.count(), 0);
    // Exactly one signal, and in the next check its first and last row are the same, so a single
    // row is repainted although the outline holds 501 points.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), changed[0][1].toModelIndex().row());

    // A tagged one adds its row before the terms.
    changed.clear();
    points.push_back(fixture::point(s("new-2"), 501 * 15'000, LiveOutlineLevel::high));
    model.setOutline(fixture::outline(points, lectureTerms()));
    ASSERT_EQ(inserted.count(), 1);
    // The count is read after the insertion and already includes the new row. Count minus one is
    // therefore the last paragraph row, directly above the terms heading. First and last inserted
    // row are equal, so one row was added.
    EXPECT_EQ(inserted[0][1].toInt(), model.paragraphRowCount() - 1);
    EXPECT_EQ(inserted[0][2].toInt(), model.paragraphRowCount() - 1);
    // No neighbouring row is announced as changed, and nothing is removed or reset. A reset would
    // make a view drop its positions and lay everything out again.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
}

TEST(LiveOutlineFollowingTest, ReaderScrollingStopsAndResumesFollowingAgainstThePointsBottom)
{
    // The three numbers are the offset, the content's height and the viewport's height. 600 + 400
    // = 1000, so the view stands exactly at the end.
    const CaptionScrollPosition atEnd{600, 1000, 400};
    LiveOutlineFollowing following;
    EXPECT_TRUE(following.isFollowingNewest());
    // The first appearance goes to the newest point at once, without an animated scroll.
    EXPECT_EQ(following.appeared(), Scroll::immediate);

    // Without a measured bottom the caption list's rule: up by more than a point stops it.
    EXPECT_EQ(following.geometryChanged(atEnd, {599.5, 1000, 400}), Scroll::none);
    EXPECT_TRUE(following.isFollowingNewest());
    EXPECT_EQ(following.geometryChanged(atEnd, {500, 1000, 400}), Scroll::none);
    EXPECT_FALSE(following.isFollowingNewest());

    // A point arrives unseen; a revision of it raises nothing more.
    const LiveOutlinePoint first = fixture::point(s("p1"), 0);
    // The ids differ, p1 before and p2 now, and that is what makes it a new point. Since the view
    // is not following, it asks for no scroll and raises the badge instead.
    EXPECT_EQ(following.lastPointChanged(first, fixture::point(s("p2"), 1'000)), Scroll::none);
    EXPECT_TRUE(following.showsNewPoints());

    // Terms below: the points end at 800. Back down until their bottom shows: following.
    following.setNewestBottom(800);
    // At offset 399 the view's lower edge is at 399 + 400 = 799, one short of the points' bottom
    // at 800, and that counts as reached. At 300 the edge was at 700. The animated scroll returned
    // here closes what is left.
    EXPECT_EQ(following.geometryChanged({300, 1000, 400}, {399, 1000, 400}), Scroll::animated);
    EXPECT_TRUE(following.isFollowingNewest());
    // Following again also clears the unseen mark, since the newest point is about to be in view.
    EXPECT_FALSE(following.hasUnseenPoints());

    // The points end at 500 now (terms grew): at 600 they lie wholly above the view, which
    // is not following, however it got there.
    following.setNewestBottom(500);
    // The view now spans 600 to 1000, the very end of the content, where the caption list's rule
    // would call it following. Measured against the points' bottom at 500 it is not.
    EXPECT_EQ(following.geometryChanged({399, 1000, 400}, {600, 1000, 400}), Scroll::none);
    EXPECT_FALSE(following.isFollowingNewest());

    // The view's own scroll never changes the decision.
    following.setScrollPhase(CaptionScrollPhase::animating);
    // Geometry changes during the animating phase are ignored, so the phase has to be set before
    // the first of them arrives and put back to idle afterwards.
    EXPECT_EQ(following.geometryChanged({600, 1000, 400}, {10, 1000, 400}), Scroll::none);
    EXPECT_FALSE(following.isFollowingNewest());
    following.setScrollPhase(CaptionScrollPhase::idle);

    // "New points" follows again and scrolls.
    EXPECT_EQ(following.setFollowingNewest(true), Scroll::animated);
    // The id stays p1, so this is a revision and not a new point. While following it still asks
    // for a scroll, as does a change of the finishing state.
    EXPECT_EQ(following.lastPointChanged(first, fixture::point(s("p1"), 0, LiveOutlineLevel::note, s("revised"))),
              Scroll::animated);
    EXPECT_EQ(following.finishingChanged(), Scroll::animated);
}

TEST(LiveOutlineFollowingTest, ARevisedPointWhileNotFollowingRaisesNoBadge)
{
    LiveOutlineFollowing following;
    (void)following.setFollowingNewest(false);
    // Both sides carry the id p1. The text and nothing else differs, so there is no new point for
    // the reader to be told about.
    EXPECT_EQ(following.lastPointChanged(fixture::point(s("p1"), 0), fixture::point(s("p1"), 0, LiveOutlineLevel::note, s("better"))),
              Scroll::none);
    EXPECT_FALSE(following.showsNewPoints());
    // The last point going away altogether is no news either.
    EXPECT_EQ(following.lastPointChanged(fixture::point(s("p1"), 0), std::nullopt), Scroll::none);
    EXPECT_FALSE(following.showsNewPoints());
}

TEST(LiveOutlineFollowingTest, TheNewestOffsetKeepsTheTermsBelowTheViewport)
{
    const CaptionScrollPosition position{0, 1000, 400};
    // Without terms the points' bottom of 800 plays no part and the offset is the content's end,
    // 1000 - 400 = 600.
    EXPECT_EQ(LiveOutlineFollowing::newestOffset(position, false, 800), 600);
    // With terms the points' bottom is lined up with the viewport's bottom: 800 - 400 = 400.
    EXPECT_EQ(LiveOutlineFollowing::newestOffset(position, true, 800), 400);
    // Points shorter than the viewport would give 100 - 400 = -300, which is held at 0, the top.
    EXPECT_EQ(LiveOutlineFollowing::newestOffset(position, true, 100), 0);
}

// A note with just its id filled in, since the cases below tell notes apart by id.
Note noteWithID(const char *id)
{
    Note made;
    made.id = s(id);
    return made;
}

TEST(InspectorChoiceTest, TheColumnFollowsTheDetailColumn)
{
    using K = InspectorChoice::Kind;
    // The single note "n1" is the whole list, so the id "gone" used below matches nothing.
    const std::vector<Note> notes{noteWithID("n1")};
    const auto navigation = [](WorkbenchRoute route, QList<WorkbenchDetail> path, const char *search) {
        WorkbenchNavigation made;
        made.route = std::move(route);
        made.path = std::move(path);
        made.searchText = s(search);
        return made;
    };
    // The last entry of the path decides: in the first case a recording lies over a note on the
    // live route, and the recording is shown. With an empty path the route decides, unless a
    // search is on. A search text of blanks alone counts as no search.
    const struct
    {
        const char *name;
        WorkbenchNavigation navigation;
        InspectorChoice expected;
    } cases[] = {
        {"a recording on top", navigation(WorkbenchRoute::live(), {WorkbenchDetail::note(s("n1")), WorkbenchDetail::recording(s("r9"))}, ""),
         {K::recording, s("r9")}},
        {"a note that exists", navigation(WorkbenchRoute::allNotes(), {WorkbenchDetail::note(s("n1"))}, ""), {K::note, s("n1")}},
        {"a note in the trash", navigation(WorkbenchRoute::allNotes(), {WorkbenchDetail::note(s("gone"))}, ""),
         {K::noteNotFound, s("gone")}},
        {"the live page", navigation(WorkbenchRoute::live(), {}, "  "), {K::live, {}}},
        {"a search over the live page", navigation(WorkbenchRoute::live(), {}, "entropy"), {K::nothing, {}}},
        {"a library list", navigation(WorkbenchRoute::allRecordings(), {}, ""), {K::nothing, {}}},
        {"the trash", navigation(WorkbenchRoute::recentlyDeleted(), {}, ""), {K::nothing, {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison covers the id as well as the kind, so a note that is not found still says
        // which one was asked for.
        EXPECT_EQ(InspectorChoice::of(c.navigation, notes), c.expected);
    }
}

TEST(InspectorChoiceTest, TheLivePartIsEmptyOnceIdleElseOutlineThenSummary)
{
    const LiveOutline held = fixture::outline({fixture::point(s("a"), 0)});
    const LiveTranslationSummary summary{LanguageCode::english, s("So far."), false, QDateTime::currentDateTimeUtc()};
    // Idle wins over content: both an outline and a summary are at hand and neither is shown.
    EXPECT_TRUE(liveInspectorContent(LiveSessionPhase::idle, held, summary).isEmpty());
    // With both at hand the outline comes first, and it stays while the stop is finishing.
    EXPECT_EQ(liveInspectorContent(LiveSessionPhase::finishing, held, summary), LiveInspectorContent::outline(held));
    EXPECT_EQ(liveInspectorContent(LiveSessionPhase::capturing, std::nullopt, summary),
              LiveInspectorContent::summary(summary));
    // A running session can be empty too, as long as neither has arrived.
    EXPECT_TRUE(liveInspectorContent(LiveSessionPhase::paused, std::nullopt, std::nullopt).isEmpty());
}

} // namespace
