// The recording page in a main window of fakes: its title and title menu, what it does as it
// comes on screen, the playback bar over the fake player, the speed menu, the notices, a time
// stamp's tap, find without captions; with screenshots of each state.
#include "captions/CaptionFindBar.h"
#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageModel.h"
#include "captions/CaptionStageView.h"
#include "kit/WorkbenchButton.h"
#include "model/RemoteRecording.h"
#include "recordings/PlaybackBar.h"
#include "recordings/PlaybackBarControls.h"
#include "recordings/RecordingDetailPage.h"
#include "recordings/RecordingDetailStage.h"
#include "recordings/RecordingRenameSheet.h"
#include "recordings/RecordingTitleButton.h"
#include "shell/WorkbenchBannerColumn.h"
#include "support/AccessibilityEventLog.h"
#include "support/AccessibleMenus.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QKeySequence>
#include <QPainter>

namespace {

using namespace WorkbenchWindowTest;

// The original and the translation of one caption share their times and differ in id, language and
// text: caption 2 gives "s2" and "t2", both from 8000 to 11500 ms.
TranscriptSegment pageSegment(int caption, bool translated)
{
    TranscriptSegment segment;
    segment.id = (translated ? s("t") : s("s")) + QString::number(caption);
    segment.language = translated ? LanguageCode::spanish : LanguageCode::english;
    if (translated)
        segment.targetLanguage = LanguageCode::spanish;
    segment.text = translated ? s("Hoy hablamos de la célula, frase %1.").arg(caption)
                              : s("Today we talk about the cell, sentence %1.").arg(caption);
    // A caption starts every 4 s and lasts 3.5 s, so a row's start time follows from its number;
    // the time stamp test relies on this.
    segment.startMs = qint64(caption) * 4000;
    segment.endMs = segment.startMs + 3500;
    segment.isFinal = true;
    return segment;
}

// Originals and translations alternate, so 3 captions make 6 segments, which the page pairs into 3
// rows. A title of std::nullopt means none at all, which the tests keep apart from a title made of
// spaces.
Recording pageRecording(const QString &id, int captions, std::optional<QString> title = s("Cell biology, week 3"))
{
    Recording recording;
    recording.id = id;
    recording.ownerId = s("local-user");
    // A fixed local date, so a title that falls back on the date can be checked by its "Mar 5"
    // start.
    recording.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    // Three minutes, unlike the fake player's 60 s, so a test can tell the stored duration from
    // the player's.
    recording.durationMs = 180'000;
    recording.sourceLanguage = LanguageCode::english;
    recording.targetLanguages = {LanguageCode::spanish};
    recording.title = std::move(title);
    for (int caption = 0; caption < captions; ++caption) {
        recording.transcriptSegments.append(pageSegment(caption, false));
        recording.transcriptSegments.append(pageSegment(caption, true));
    }
    return recording;
}

// Tests change the model's state through ModelTestAccess, let the window settle, and then read the
// page. Where a change must show on a page that is already open, they also call refreshNow().
class RecordingDetailPageView : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal failure in the base only returns from the base's SetUp, so it has to be looked
        // for here before the window is used.
        if (HasFatalFailure())
            return;
        // Openings are only noted by id, so a test can count them. This opener does not touch the
        // model.
        page().setDetailOpener([this](const Recording &recording) { openedRecordings.append(recording.id); });
        // The window's initial load lists this computer's recordings (none): it must not
        // replace the ones a test shows afterwards.
        ASSERT_TRUE(waitUntil([&] { return window->hasCompletedInitialLoad(); }));
        settle();
    }

    RecordingDetailPage &page() { return *window->recordingDetailPage(); }
    RecordingDetailStage &stage() { return *page().stage(); }
    PlaybackBar &bar() { return *stage().bar(); }

    // Replaces the whole list: a recording left out is one the model no longer lists.
    void showRecordings(std::vector<Recording> recordings)
    {
        ModelTestAccess::state(model().recordings()).recordings.set(std::move(recordings));
        settle();
    }
    // The refresh makes the page current before this returns, so callers can check it straight
    // away. The id may be one that no list holds; that is how the unknown recording is tested.
    void open(const QString &id)
    {
        window->navigation().push(WorkbenchDetail::recording(id));
        settle();
        page().refreshNow();
    }
    // The fake player holds the recording, at `positionMs`, playing or not.
    void load(const QString &id, qint64 positionMs, bool playing)
    {
        // The path is made up from the id, and nothing here writes a file to it.
        model().playback().load(id, QUrl::fromLocalFile(s("/recordings/") + id + s(".m4a")));
        // Playing takes the position with it, while a recording that stays paused is moved by a
        // seek.
        if (playing)
            EXPECT_TRUE(model().playback().play(positionMs));
        else
            model().playback().seek(positionMs);
        settle();
    }

    // In the order of the calls, one entry per call, so a repeated opening shows as a repeated id.
    QStringList openedRecordings;
};

// One page is led through three recordings: one with a title, one whose title is only spaces, and
// one that is in no list.
TEST_F(RecordingDetailPageView, TheTitleIsTheRecordingsAndItsMenuOffersRenameUnlessItIsBeingRecorded)
{
    showRecordings({pageRecording(s("r1"), 2), pageRecording(s("r2"), 2, s("  "))});

    open(s("r1"));
    EXPECT_EQ(page().title(), s("Cell biology, week 3"));
    EXPECT_EQ(page().titleButton()->text(), s("Cell biology, week 3"));
    ASSERT_NE(page().titleButton()->menu(), nullptr);
    EXPECT_TRUE(page().titleButton()->menu()->actions().contains(page().renameAction()));
    EXPECT_TRUE(page().renameAction()->isEnabled());
    EXPECT_EQ(page().titleButton()->focusPolicy(), Qt::StrongFocus) << "reachable by Tab";

    // The recording being recorded cannot take a new name.
    ModelTestAccess::bookkeeping(model().live()).activeRecordingID = s("r1");
    // The id is a plain field written directly, so the page is refreshed by hand after each change
    // to it.
    page().refreshNow();
    EXPECT_FALSE(page().renameAction()->isEnabled());
    ModelTestAccess::bookkeeping(model().live()).activeRecordingID.reset();
    page().refreshNow();
    EXPECT_TRUE(page().renameAction()->isEnabled());

    // A blank title reads as the date.
    open(s("r2"));
    // Only the start is compared, which leaves the rest of the date's format free.
    EXPECT_TRUE(page().title().startsWith(s("Mar 5, "))) << page().title().toStdString();

    // A recording the model does not know: "Recording", no menu.
    open(s("gone"));
    EXPECT_EQ(page().title(), s("Recording"));
    EXPECT_EQ(page().titleButton()->menu(), nullptr);
    // With no menu to open, the title drops out of the Tab order.
    EXPECT_EQ(page().titleButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(stage().unavailableView()->isVisible());
    EXPECT_EQ(bar().reading().content, PlaybackBarReading::Content::unplayable);
}

// Following is read from the window and openings from openedRecordings. The fixture's opener
// leaves the model alone, so the test sets lastOpenedDetailRecordingID itself where a recording
// should count as opened last.
TEST_F(RecordingDetailPageView, ComingOnScreenFollowsAgainAndOpensEachRecordingOnceUnlessItWasOpenedLast)
{
    showRecordings({pageRecording(s("r1"), 2), pageRecording(s("r2"), 2)});
    // Off beforehand, so that the page turning it on can be seen.
    window->setDetailFollowing(false);

    open(s("r1"));
    EXPECT_TRUE(window->macDetailFollowing());
    EXPECT_EQ(openedRecordings, QStringList{s("r1")});
    // Updates of a page on screen open nothing more.
    ModelTestAccess::state(model().recordings()).recordings.set({pageRecording(s("r1"), 3), pageRecording(s("r2"), 2)});
    // r1 has grown from 2 captions to 3, a real change under the open page, and still counts as
    // one opening.
    settle();
    page().refreshNow();
    EXPECT_EQ(openedRecordings, QStringList{s("r1")});

    // Back to the live page and to the recording opened last: nothing is opened again.
    ModelTestAccess::bookkeeping(model().recordings()).lastOpenedDetailRecordingID = s("r1");
    // The page has to leave the screen first; otherwise the next open would not be a new
    // appearance.
    window->navigation().setNavigation(WorkbenchNavigation());
    settle();
    open(s("r1"));
    EXPECT_EQ(openedRecordings, QStringList{s("r1")});

    // Another recording is opened.
    open(s("r2"));
    EXPECT_EQ(openedRecordings, (QStringList{s("r1"), s("r2")}));

    // A recording the model does not know only turns following on.
    window->setDetailFollowing(false);
    open(s("unknown"));
    EXPECT_TRUE(window->macDetailFollowing());
    EXPECT_EQ(openedRecordings.size(), 2);
}

// The bar is read with an empty player, with another recording in the player, and with its own.
TEST_F(RecordingDetailPageView, TheBarShowsTheStoredDurationUntilThePlayerHoldsThisRecording)
{
    showRecordings({pageRecording(s("r1"), 3), pageRecording(s("r2"), 3)});
    open(s("r1"));
    EXPECT_EQ(bar().reading().playLabel, s("Play"));
    EXPECT_EQ(bar().playButton()->accessibleName(), s("Play"));
    EXPECT_FALSE(bar().positionSlider()->isEnabled());
    EXPECT_EQ(bar().positionSlider()->value(), 0);
    // The stored 180'000 ms are 180 s, shown as 03:00.
    EXPECT_EQ(bar().timeLabel()->text(), s("00:00 / 03:00"));

    // Another recording in the player leaves this one's bar as it was.
    load(s("r2"), 30'000, true);
    // r2 is playing, yet the label stays Play: the bar has to look at which recording is loaded,
    // not just at whether something plays.
    EXPECT_EQ(bar().reading().playLabel, s("Play"));
    EXPECT_EQ(stage().captions()->model().rowCount(), 3);

    // This one: the player's duration (the fake's 60 s) and position, and Pause while playing.
    load(s("r1"), 5'000, true);
    EXPECT_TRUE(stage().isPlaybackLoaded());
    EXPECT_EQ(bar().playButton()->accessibleName(), s("Pause"));
    EXPECT_EQ(bar().playButton()->toolTip(), s("Pause"));
    EXPECT_TRUE(bar().positionSlider()->isEnabled());
    // The slider counts in milliseconds, so 60 s is a maximum of 60'000 and 5'000 prints as 00:05.
    EXPECT_EQ(bar().positionSlider()->maximum(), 60'000);
    EXPECT_EQ(bar().positionSlider()->value(), 5'000);
    EXPECT_EQ(bar().timeLabel()->text(), s("00:05 / 01:00"));
    EXPECT_EQ(bar().positionSlider()->valueText(), s("00:05 of 01:00"));
    // The widget's own text and the text a screen reader gets are read by separate routes, so both
    // are checked.
    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(bar().positionSlider());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->text(QAccessible::Name), s("Playback position"));
    EXPECT_EQ(slider->text(QAccessible::Value), s("00:05 of 01:00"));

    // The slider moved by the user seeks; the stage marks the row playing there.
    bar().positionSlider()->setValue(8'250);
    // The slider's new value has to reach the player. 8'250 ms lies within caption 2, which runs
    // from 8'000 to 11'500.
    EXPECT_EQ(model().playback().positionMs(), 8'250);
    settle();
    EXPECT_EQ(stage().captions()->model().rowCount(), 3);
    model().playback().pause();
    settle();
    EXPECT_EQ(bar().playButton()->accessibleName(), s("Play"));
}

// Covers both directions: rates set on the model are read from the button and the menu, then a
// menu item is triggered and read from the model. A rate the menu does not offer, such as 1.1,
// still shows on the button but marks no item.
TEST_F(RecordingDetailPageView, TheSpeedMenuMarksExactlyTheCurrentRateAndChoosingOneSetsIt)
{
    showRecordings({pageRecording(s("r1"), 2)});
    open(s("r1"));
    struct RateCase
    {
        float rate;
        const char *label;
        const char *value;
        int markedItem; // -1: none
    };
    const RateCase cases[] = {
        {1.0f, "1×", "Normal speed", 1},
        {0.75f, "0.75×", "0.75 times speed", 0},
        {2.0f, "2×", "2 times speed", 4},
        {1.1f, "1.1×", "1.1 times speed", -1},
    };
    // The cases share one menu, so each also checks that the previous mark is gone: after item 4
    // for 2×, the 1.1 case must find all five clear.
    for (const RateCase &c : cases) {
        model().playback().setRate(c.rate);
        settle();
        EXPECT_EQ(bar().speedButton()->text(), s(c.label));
        QAccessibleInterface *speed = QAccessible::queryAccessibleInterface(bar().speedButton());
        ASSERT_NE(speed, nullptr);
        EXPECT_EQ(speed->text(QAccessible::Name), s("Playback speed"));
        EXPECT_EQ(speed->text(QAccessible::Value), s(c.value));
        const QList<QAction *> items = bar().speedMenu()->actions();
        ASSERT_EQ(items.size(), 5);
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(bar().speedMenu());
        ASSERT_NE(menu, nullptr);
        // The accessible menu needs one child per action, or child(item) in the loop below could
        // be null.
        ASSERT_EQ(menu->childCount(), 5);
        for (int item = 0; item < items.size(); ++item) {
            // The mark is kept in four places that must agree: the icon, the isCurrentRate
            // property, the action's checked state and the state a screen reader gets.
            EXPECT_EQ(!items[item]->icon().isNull(), item == c.markedItem) << c.label << " item " << item;
            EXPECT_EQ(items[item]->property("isCurrentRate").toBool(), item == c.markedItem);
            // The checkmark is a checked item of one exclusive group to a screen reader.
            EXPECT_TRUE(items[item]->isCheckable());
            ASSERT_NE(items[item]->actionGroup(), nullptr);
            // isExclusive() is also true for the optional policy, which allows no item to be
            // checked, as the 1.1 case needs.
            EXPECT_TRUE(items[item]->actionGroup()->isExclusive());
            EXPECT_EQ(items[item]->isChecked(), item == c.markedItem) << c.label << " item " << item;
            EXPECT_EQ(bool(menu->child(item)->state().checked), item == c.markedItem) << c.label << " item " << item;
        }
    }
    const QStringList labels{s("0.75×"), s("1×"), s("1.25×"), s("1.5×"), s("2×")};
    QStringList shown;
    for (QAction *item : bar().speedMenu()->actions())
        shown.append(item->text());
    EXPECT_EQ(shown, labels);
    // Index 3 is 1.5×, in the order of the labels above.
    bar().speedMenu()->actions()[3]->trigger();
    // 1.5 has an exact float value, so the comparison needs no tolerance.
    EXPECT_EQ(model().playback().rate(), 1.5f);
    settle();
    for (int item = 0; item < 5; ++item)
        EXPECT_EQ(bar().speedMenu()->actions()[item]->isChecked(), item == 3) << item;
}

// Three keys on two buttons make six runs. The menus hang in different places for a screen reader:
// the speed menu under its button, the title menu under the page.
TEST_F(RecordingDetailPageView, TheSpeedAndTitleMenusOpenFromTheKeysAndAreReadUnderTheirControls)
{
    showRecordings({pageRecording(s("r1"), 2)});
    open(s("r1"));
    load(s("r1"), 0, false);
    struct MenuCase
    {
        const char *name;
        QToolButton *button;
        QWidget *host; // what a screen reader finds the open menu under
        QStringList rows;
    };
    const MenuCase menus[] = {
        {"speed", bar().speedButton(), bar().speedButton(),
         {s("0.75\u00d7"), s("1\u00d7"), s("1.25\u00d7"), s("1.5\u00d7"), s("2\u00d7")}},
        {"title", page().titleButton(), &page(), {s("Rename\u2026")}},
    };
    for (const MenuCase &c : menus) {
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Down}) {
            SCOPED_TRACE(std::string(c.name) + " " + QKeySequence(key).toString().toStdString());
            // The key is sent to the button directly, but the focus is set as well, because the
            // end of each run checks that it is still here.
            c.button->setFocus(Qt::TabFocusReason);
            // The menu runs its own event loop: it is read, then closed with Escape, inside it.
            QStringList read;
            bool opened = false;
            // Queued before the key press, because the press does not return until the menu has
            // closed; the timer fires inside the menu's loop, while it is open.
            QTimer::singleShot(0, c.button, [&] {
                QMenu *menu = c.button->menu();
                opened = menu->isVisible();
                if (QAccessibleInterface *open = openMenuUnder(c.host)) {
                    for (int i = 0; i < open->childCount(); ++i)
                        read << open->child(i)->text(QAccessible::Name);
                }
                // Sent even when no menu was found under the host: otherwise the menu would stay
                // open and the key press below would not return. `read` is then empty and fails
                // the comparison.
                QTest::keyClick(menu, Qt::Key_Escape);
            });
            QTest::keyClick(c.button, key);
            EXPECT_TRUE(opened);
            EXPECT_EQ(read, c.rows);
            EXPECT_FALSE(c.button->menu()->isVisible());
            EXPECT_EQ(openMenuUnder(c.host), nullptr);
            // The keyboard stays with the button, for the window as it becomes active again
            // (this platform leaves no window active after a popup).
            EXPECT_EQ(c.button->window()->focusWidget(), c.button);
            // Each run starts from an active window, so the test stops here if the window does not
            // become active again.
            c.button->window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(c.button->window()));
        }
    }
}

// The position reaches a reader in two forms, as the text "00:05 of 01:00" and as a number through
// the value interface. Both come from the slider's milliseconds: 5'000 is read as 5 and 60'000 as
// 60.
TEST_F(RecordingDetailPageView, AScreenReaderHearsThePositionAsATimeThatKeepsUpWhilePlaying)
{
    showRecordings({pageRecording(s("r1"), 3)});
    open(s("r1"));
    load(s("r1"), 5'000, true);
    PlaybackPositionSlider *slider = bar().positionSlider();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description), s("00:05 of 01:00"));
    // The number is whole seconds, which a reader can say, not the slider's milliseconds.
    QAccessibleValueInterface *value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 5);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 60);
    // The step is in seconds too, like the value it changes.
    EXPECT_EQ(value->minimumStepSize().toInt(), 5);

    // As the recording plays on, the reader is told of each new time, and only of new ones.
    AccessibilityEventLog log;
    // The log starts after the load, so the first 00:05 is not in it. 5'400 still reads 00:05, and
    // the four moves reach only two new seconds, so two events are due.
    for (const qint64 position : {5'400, 6'000, 6'900, 7'000}) {
        model().playback().seek(position);
        // Settling inside the loop lets each position reach the slider before the next one
        // replaces it.
        settle();
    }
    QStringList heard;
    for (const AccessibilityEventLog::Entry &entry : log.of(QAccessible::DescriptionChanged, slider))
        heard.append(entry.description);
    EXPECT_EQ(heard, (QStringList{s("00:06 of 01:00"), s("00:07 of 01:00")}));
    EXPECT_EQ(value->currentValue().toInt(), 7);

    // A reader that sets the value moves the recording there.
    value->setCurrentValue(8);
    // The reader's 8 means seconds and has to arrive at the player as 8'000 ms.
    EXPECT_EQ(model().playback().positionMs(), 8'000);
}

// Goes through three states: recording, stopped but not yet done, and idle. Playback and the time
// stamp taps come back only in the last, and they must change together, since a tap is also a way
// to play.
TEST_F(RecordingDetailPageView, ALiveRecordingBlocksPlaybackAndTimeStampsBeforeAnythingElse)
{
    showRecordings({pageRecording(s("r1"), 3)});
    open(s("r1"));
    EXPECT_TRUE(stage().captions()->hasTimestampTaps());
    EXPECT_EQ(bar().reading().content, PlaybackBarReading::Content::controls);

    ModelTestAccess::session(model().live()).isRecording.set(true);
    settle();
    page().refreshNow();
    EXPECT_EQ(bar().reading().content, PlaybackBarReading::Content::blocked);
    EXPECT_EQ(bar().notice()->accessibleName(), s("Playback is off while recording"));
    // The notice takes the controls' place: the play button is hidden, not just disabled.
    EXPECT_FALSE(bar().playButton()->isVisible());
    EXPECT_FALSE(stage().captions()->hasTimestampTaps());

    // Still wrapping up after the session stopped.
    ModelTestAccess::session(model().live()).isRecording.set(false);
    // The stage is idle in both calls, so the last argument alone decides: with 1 the bar stays
    // blocked, with 0 the controls return.
    ModelTestAccess::setLifecycle(model().live(), LiveSessionLifecycle::Stage::idle, 1);
    page().refreshNow();
    EXPECT_EQ(bar().reading().content, PlaybackBarReading::Content::blocked);
    ModelTestAccess::setLifecycle(model().live(), LiveSessionLifecycle::Stage::idle, 0);
    page().refreshNow();
    EXPECT_EQ(bar().reading().content, PlaybackBarReading::Content::controls);
    EXPECT_TRUE(stage().captions()->hasTimestampTaps());
}

// Following is switched off first, so that the tap has something to turn on and the signal is
// sent.
TEST_F(RecordingDetailPageView, ATimeStampTapTurnsFollowingOnBeforeItAsksToPlay)
{
    showRecordings({pageRecording(s("r1"), 3)});
    open(s("r1"));
    window->setDetailFollowing(false);
    // Both signals write to this one list, so it shows their order and not merely that both came.
    QStringList events;
    QObject::connect(&stage(), &RecordingDetailStage::followingChanged, &stage(),
                     [&](bool following) { events.append(following ? s("follow") : s("unfollow")); });
    QObject::connect(&stage(), &RecordingDetailStage::playRequested, &stage(),
                     [&](std::optional<qint64> fromMs) { events.append(s("play %1").arg(fromMs.value_or(-1))); });
    // Row 2 starts at 2 × 4000 = 8000 ms. A request without a position would read "play -1" in the
    // list.
    stage().captions()->playFromRow(2);
    EXPECT_EQ(events, (QStringList{s("follow"), s("play 8000")}));
    EXPECT_TRUE(window->macDetailFollowing());
}

// The find bar is looked up in the window, not in the page, because it has to show even while the
// page has no caption list on screen.
TEST_F(RecordingDetailPageView, WithoutCaptionsAnOpenFindStillShowsItsBarAboveNoCaptions)
{
    showRecordings({pageRecording(s("r1"), 0)});
    open(s("r1"));
    window->showCaptionFind();
    settle();
    EXPECT_TRUE(stage().unavailableView()->isVisible());
    EXPECT_FALSE(stage().captions()->isVisible());
    auto *findBar = window->findChild<CaptionFindBar *>();
    ASSERT_NE(findBar, nullptr);
    EXPECT_TRUE(findBar->isVisible());
    // Both origins are mapped into the window, as the two positions are otherwise relative to
    // different parents; the smaller y is the higher one.
    EXPECT_LT(findBar->mapTo(window.get(), QPoint()).y(), page().mapTo(window.get(), QPoint()).y());

    // Captions arriving replace "No captions".
    showRecordings({pageRecording(s("r1"), 2)});
    page().refreshNow();
    EXPECT_TRUE(stage().captions()->isVisible());
    EXPECT_FALSE(stage().unavailableView()->isVisible());
}

// The text is typed before the page opens and not again afterwards, so a match can only come from
// searching the new rows when they appear.
TEST_F(RecordingDetailPageView, AFindOpenOnAnotherPageSearchesTheRecordingsRowsOnceItShows)
{
    showRecordings({pageRecording(s("r1"), 3)});
    window->showCaptionFind();
    // Typed on the live page, which has no rows: nothing matches there.
    window->updateCaptionFind(s("sentence 1"), {});
    settle();
    EXPECT_TRUE(window->captionFind().matchIDs.empty());

    open(s("r1"));
    const CaptionRowModel &rows = model().recordings().detailCaptionRows();
    // The originals read "sentence 0." to "sentence 2.", so only caption 1 matches. Its
    // translation says "frase 1." and adds no second match.
    ASSERT_EQ(window->captionFind().matchIDs.size(), 1u);
    ASSERT_TRUE(rows.rowOf(window->captionFind().matchIDs.front()).has_value());
    EXPECT_EQ(*rows.rowOf(window->captionFind().matchIDs.front()), 1);
}

// The recording names no target language and has two translations of one sentence, so the live
// page's selected output has to decide between them.
TEST_F(RecordingDetailPageView, ARecordingWithoutOutputsIsPairedForTheSelectedOutput)
{
    Recording recording = pageRecording(s("r1"), 0);
    recording.targetLanguages.clear();
    TranscriptSegment said = pageSegment(0, false);
    // Made like the Spanish translation, then given an id of its own; both would otherwise be "t0"
    // and the last check could not tell them apart.
    TranscriptSegment french = pageSegment(0, true);
    french.id = s("fr0");
    french.language = LanguageCode::french;
    french.targetLanguage = LanguageCode::french;
    TranscriptSegment spanish = pageSegment(0, true);
    // Spanish stands before French, so simply taking the first translation would fail this test.
    recording.transcriptSegments = {said, spanish, french};
    ModelTestAccess::capture(model().live()).selectedOutput.set(LanguageCode::french);
    showRecordings({recording});
    open(s("r1"));
    const std::vector<CaptionTimelinePair> &rows = model().recordings().detailCaptionRows().rows();
    // Three segments make one row: the translation that is not chosen must not open a row of its
    // own.
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].translation.has_value());
    EXPECT_EQ(rows[0].translation->id, s("fr0"));
}

// The model holds the id of the awaited recording and the progress separately. The page shows the
// progress only when that id is its own.
TEST_F(RecordingDetailPageView, WhileItsAudioDownloadsThePlayButtonShowsHowFarAndTheSliderStaysStill)
{
    showRecordings({pageRecording(s("r1"), 2)});
    open(s("r1"));
    ModelTestAccess::state(model().recordings()).pendingPlaybackRecordingID.set(s("r1"));
    settle();
    page().refreshNow();
    ASSERT_TRUE(bar().playButton()->download().has_value());
    // Two levels of absence: no download() at all means nothing is being fetched, while a download
    // without a fraction is one whose extent is not known.
    EXPECT_EQ(bar().playButton()->download()->fraction, std::nullopt) << "size unknown";
    EXPECT_EQ(bar().playButton()->accessibleName(), s("Downloading audio"));
    ModelTestAccess::state(model().recordings()).pendingPlaybackDownloadProgress.set(0.4);
    settle();
    page().refreshNow();
    ASSERT_TRUE(bar().playButton()->download().has_value());
    EXPECT_EQ(bar().playButton()->download()->fraction, 0.4);
    EXPECT_FALSE(bar().positionSlider()->isEnabled());

    // Another recording's download is not this one's.
    ModelTestAccess::state(model().recordings()).pendingPlaybackRecordingID.set(s("r2"));
    settle();
    page().refreshNow();
    // The progress is still 0.4 here and only the id has changed, so the id alone must clear the
    // button.
    EXPECT_FALSE(bar().playButton()->download().has_value());
    EXPECT_EQ(bar().playButton()->accessibleName(), s("Play"));
}

// One button goes through play, download and pause. It must not be swapped or disabled on the way,
// or a keyboard user would lose their place.
TEST_F(RecordingDetailPageView, PlayKeepsTheKeyboardWhileTheAudioItAskedForDownloads)
{
    showRecordings({pageRecording(s("r1"), 2)});
    open(s("r1"));
    // The download is set up through the model and not by a press, so the count expected further
    // down is 0, not 1.
    int plays = 0;
    QObject::connect(&stage(), &RecordingDetailStage::playRequested, &stage(), [&] { ++plays; });
    PlaybackPlayButton *play = bar().playButton();
    play->setFocus(Qt::TabFocusReason);
    // Without the focus at the start, the later checks would say nothing about keeping it.
    ASSERT_EQ(QApplication::focusWidget(), play);

    // The audio downloads for the play request: the button shows it and keeps the focus.
    ModelTestAccess::state(model().recordings()).pendingPlaybackRecordingID.set(s("r1"));
    settle();
    page().refreshNow();
    ASSERT_TRUE(play->download().has_value());
    EXPECT_EQ(QApplication::focusWidget(), play);
    // Qt takes the focus away from a widget that is disabled, so the button stays enabled and
    // ignores the press instead.
    EXPECT_TRUE(play->isEnabled());
    // Pressed again meanwhile, it asks for nothing more.
    QTest::keyClick(play, Qt::Key_Space);
    EXPECT_EQ(plays, 0);

    // The audio is in and plays: the same button, still in focus, now pauses.
    ModelTestAccess::state(model().recordings()).pendingPlaybackRecordingID.set(std::nullopt);
    // Loading and playing by hand stands for the end of the download; the model's own way from one
    // to the other is not run here.
    load(s("r1"), 0, true);
    page().refreshNow();
    EXPECT_FALSE(play->download().has_value());
    EXPECT_EQ(play->accessibleName(), s("Pause"));
    EXPECT_EQ(QApplication::focusWidget(), play);
}

// The recording is loaded first because the slider is disabled until the player holds it, and Tab
// passes over disabled controls.
TEST_F(RecordingDetailPageView, TheBarsControlsFollowOneAnotherByTab)
{
    showRecordings({pageRecording(s("r1"), 2)});
    open(s("r1"));
    load(s("r1"), 0, false);
    bar().playButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(bar().playButton()->hasFocus());
    // The key goes to whatever has the focus, so each step starts where the one before ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bar().positionSlider());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bar().speedButton());
    // Space on the play button toggles, the player holding the recording.
    int toggles = 0;
    QObject::connect(&stage(), &RecordingDetailStage::togglePlayPauseRequested, &stage(), [&] { ++toggles; });
    bar().playButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar().playButton(), Qt::Key_Space);
    EXPECT_EQ(toggles, 1);
}

// The cloud listing comes every ten seconds, its copies without their transcripts: the page
// keeps its captions through it, and the focus stays where the user left it.
TEST_F(RecordingDetailPageView, AListingCycleKeepsTheCaptionsAndTheFocus)
{
    const Recording shown = pageRecording(s("r1"), 3);
    showRecordings({shown});
    open(s("r1"));
    ASSERT_TRUE(stage().captions()->isVisible());
    stage().captions()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(stage().captions()->hasFocus());

    // The cloud's copy repeats the id, creation time and duration of the recording on screen.
    RemoteRecording listed;
    listed.id = shown.id;
    listed.createdAt = shown.createdAt;
    listed.durationMs = shown.durationMs;
    listed.status = s("ended");
    Recording local = shown;
    // The local copy loses its captions too, so the three rows can only come from what the page
    // already had.
    local.transcriptSegments.clear();
    // Run twice, because the second listing starts from the state the first one left behind.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        model().recordings().applyRecordingListing({listed}, {local}, model().account().takeListingNumber());
        settle();
        page().refreshNow();

        EXPECT_TRUE(stage().captions()->isVisible());
        EXPECT_FALSE(stage().unavailableView()->isVisible()) << "\"No captions\" took the captions' place";
        EXPECT_EQ(model().recordings().detailCaptionRows().rows().size(), 3u);
        // Hiding a focused widget moves the focus, so this also catches a brief switch to "No
        // captions" and back, which the visibility checks would miss.
        EXPECT_TRUE(stage().captions()->hasFocus()) << "the focus went to "
                                                    << (QApplication::focusWidget()
                                                            ? QApplication::focusWidget()->accessibleName().toStdString()
                                                            : std::string("nothing"));
    }
}

// --- the rename sheet -------------------------------------------------------------------

TEST_F(RecordingDetailPageView, TheRenameSheetSavesOnlyANameThatKeepsTheRuleAndDiffers)
{
    // `closes` tells whether save() hides the sheet, and `saved` is what the callback received.
    // std::nullopt there means that the callback never ran, so a sheet can close without a rename.
    struct SaveCase
    {
        const char *typed;
        bool saveEnabled;
        bool closes;
        std::optional<QString> saved;
    };
    // One character more than the 80 that the hint allows.
    const QString eightyOne = QString(81, QChar(u'x'));
    const SaveCase cases[] = {
        {"  Optics II \n", true, true, s("Optics II")},
        {"Optics", true, true, std::nullopt},     // the name it opened with: no rename
        {"  Optics  ", true, true, std::nullopt}, // the same once trimmed
        {"", true, true, s("")},              // empty: the title goes back to the service or date
        {"Line\nbreak", false, false, std::nullopt},
        {"tab\there", false, false, std::nullopt},
    };
    for (const SaveCase &c : cases) {
        std::optional<QString> saved;
        // Each case gets its own sheet, because a successful save closes it. "Optics" is the name
        // the typed text is compared with.
        RecordingRenameSheet sheet(window.get(), s("Optics"), [&](const QString &name) { saved = name; });
        sheet.show();
        sheet.field()->setText(s(c.typed));
        EXPECT_EQ(sheet.saveButton()->isEnabled(), c.saveEnabled) << c.typed;
        EXPECT_EQ(sheet.hint()->text(), c.saveEnabled ? s("Leave it empty to use Tovi's name or the date.")
                                                      : s("A recording name can be up to 80 characters, without line breaks."));
        // Called directly and not through the button, so save() has to refuse a bad name itself
        // even though the button is disabled.
        sheet.save();
        EXPECT_EQ(!sheet.isVisible(), c.closes) << c.typed;
        EXPECT_EQ(saved, c.saved) << c.typed;
    }
    // Too long by one: refused, the same message.
    RecordingRenameSheet sheet(window.get(), s("Optics"), [](const QString &) { ADD_FAILURE() << "saved"; });
    sheet.show();
    sheet.field()->setText(eightyOne);
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    // The callback fails the test if it runs, so the refusal is checked twice: no name is passed
    // on and the sheet stays open.
    sheet.save();
    EXPECT_TRUE(sheet.isVisible());
}

// Uses two sheets, since Return closes the first and leaves nothing for Escape to close.
TEST_F(RecordingDetailPageView, ReturnSavesAndEscapeClosesTheRenameSheet)
{
    std::optional<QString> saved;
    RecordingRenameSheet sheet(window.get(), s("Optics"), [&](const QString &name) { saved = name; });
    sheet.show();
    // The sheet gives the field the focus by itself. The wait is there because a window may become
    // active only some time after show().
    ASSERT_TRUE(waitUntil([&] { return sheet.field()->hasFocus(); }));
    EXPECT_EQ(sheet.width(), RecordingRenameSheet::sheetWidth);
    EXPECT_EQ(sheet.field()->accessibleName(), s("Recording name"));
    EXPECT_EQ(sheet.field()->placeholderText(), s("Name"));
    // Selected first, so the typing replaces "Optics" instead of adding to it.
    sheet.field()->selectAll();
    QTest::keyClicks(sheet.field(), s("Thermodynamics"));
    QTest::keyClick(sheet.field(), Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(saved, s("Thermodynamics"));

    // Without this the first sheet's name would still be here and the last check would fail for
    // the wrong reason.
    saved.reset();
    RecordingRenameSheet second(window.get(), s("Optics"), [&](const QString &name) { saved = name; });
    second.show();
    QTest::keyClicks(second.field(), s(" II"));
    QTest::keyClick(second.field(), Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
    // The text was changed before Escape, so nothing being saved is not down to an unchanged name.
    EXPECT_EQ(saved, std::nullopt);
}

// r2 has no title, so its sheet opens with the date text that stands in for one, this time checked
// as far as the year.
TEST_F(RecordingDetailPageView, RenameInTheTitleMenuOpensTheSheetWithTheRecordingsName)
{
    showRecordings({pageRecording(s("r1"), 2), pageRecording(s("r2"), 2, std::nullopt)});
    open(s("r1"));
    page().renameAction()->trigger();
    ASSERT_NE(page().renameSheet(), nullptr);
    EXPECT_EQ(page().renameSheet()->name(), s("Cell biology, week 3"));
    EXPECT_EQ(page().renameSheet()->windowModality(), Qt::WindowModal);
    page().renameSheet()->reject();
    // The page may let go of the sheet only after reject() has returned. Without the wait, the
    // next check could find the old sheet.
    ASSERT_TRUE(waitUntil([&] { return page().renameSheet() == nullptr; }));

    open(s("r2"));
    page().renameAction()->trigger();
    ASSERT_NE(page().renameSheet(), nullptr);
    EXPECT_TRUE(page().renameSheet()->name().startsWith(s("Mar 5, 2026, "))) << page().renameSheet()->name().toStdString();
    page().renameSheet()->reject();
}

// --- screenshots ----------------------------------------------------------------------

TEST_F(RecordingDetailPageView, Screenshots)
{
    MenusOpenAtOnce menus;
    // A fixed size keeps the images comparable from one run to the next.
    window->resize(1180, 760);
    showRecordings({pageRecording(s("r1"), 30), pageRecording(s("r0"), 0, s("Seminar without captions"))});
    open(s("r1"));
    // Takes one image per appearance and runs the check right after each shot. `check` may be an
    // empty function, hence the test before the call.
    const auto shootBoth = [&](const char *name, const std::function<void(const QImage &, Appearance)> &check) {
        for (const Appearance appearance : appearances) {
            const QImage image = shoot(s(name), appearance);
            // The bar is as wide as its content asks: no notice or time is cut short.
            EXPECT_GE(bar().width(), bar().sizeHint().width()) << name;
            if (check)
                check(image, appearance);
        }
    };

    load(s("r1"), 14'000, true);
    model().playback().pause();
    // Sought again after the pause, so the label reads 00:14 whatever the position did while
    // playing.
    model().playback().seek(14'000);
    settle();
    shootBoth("recording-page-paused", [&](const QImage &, Appearance) {
        EXPECT_TRUE(bar().isVisible());
        EXPECT_EQ(bar().timeLabel()->text(), s("00:14 / 01:00"));
        EXPECT_EQ(bar().playButton()->accessibleName(), s("Play"));
    });
    EXPECT_TRUE(model().playback().play());
    settle();
    shootBoth("recording-page-playing", [&](const QImage &, Appearance) {
        EXPECT_EQ(bar().playButton()->accessibleName(), s("Pause"));
    });
    // The speed menu open above its button, the current rate ticked.
    model().playback().setRate(1.5f);
    settle();
    // The menu is a popup with a window of its own, so it is opened by hand and painted into the
    // image of the page.
    for (const Appearance appearance : appearances) {
        QImage image = shoot(s("recording-page-speed-menu"), appearance);
        QMenu *menu = bar().speedMenu();
        // Lifted by the menu's full height, so its bottom edge meets the top of the button.
        const QPoint above = bar().speedButton()->mapToGlobal(QPoint(0, -menu->sizeHint().height()));
        menu->popup(above);
        // Lets the popup be laid out and shown before its geometry is used and it is rendered.
        QApplication::processEvents();
        QPainter painter(&image);
        // Converted from screen to window coordinates, so the menu lands in the image where it
        // stands on screen.
        menu->render(&painter, window->mapFromGlobal(menu->mapToGlobal(QPoint())));
        // The painter has to let go of the image before it is saved and its pixels are read.
        painter.end();
        image.save(QDir(ScreenshotStage::directory())
                       .filePath(s("recording-page-speed-menu-") + s(nameOf(appearance)) + s(".png")));
        // The menu in the page's appearance, its checkmark in the text colour on it.
        const QRect item = menu->actionGeometry(menu->actions().at(3));
        // Action 3 is 1.5×, the rate set above, so this is the row that carries the mark.
        const QPoint itemOrigin = window->mapFromGlobal(menu->mapToGlobal(item.topLeft()));
        const bool dark = appearance == Appearance::dark;
        // 4 px in from the right edge and 2 px below the top lies clear of the label and the mark,
        // so this is the plain fill. Red alone stands for the brightness: under 80 counts as dark,
        // over 200 as light.
        const int fill = ScreenshotStage::colorAt(image, QPointF(itemOrigin) + QPointF(item.width() - 4, 2)).red();
        EXPECT_TRUE(dark ? fill < 80 : fill > 200) << fill;
        // The mark is looked for in a square as high as the row, at its left end. It must be
        // brighter than 200 on dark and darker than 60 on light.
        const int mark = ScreenshotStage::strongestInk(image, QRectF(itemOrigin, QSizeF(item.height(), item.height())), dark);
        EXPECT_TRUE(dark ? mark > 200 : mark < 60) << mark;
        // Hidden before the next appearance is shot, which opens the menu again at its own place.
        menu->hide();
        EXPECT_TRUE(menu->actions().at(3)->isChecked());
    }
    model().playback().setRate(1.0f);
    settle();
    // The player lets go of r1 first, because the next images show a page whose audio has not
    // arrived yet.
    model().playback().stop();
    ModelTestAccess::state(model().recordings()).pendingPlaybackRecordingID.set(s("r1"));
    ModelTestAccess::state(model().recordings()).pendingPlaybackDownloadProgress.set(0.35);
    settle();
    page().refreshNow();
    shootBoth("recording-page-downloading", [&](const QImage &, Appearance) {
        EXPECT_EQ(bar().playButton()->accessibleName(), s("Downloading audio"));
    });
    // Both download fields are cleared, so the next images show the effect of the live recording
    // alone.
    ModelTestAccess::state(model().recordings()).pendingPlaybackRecordingID.set(std::nullopt);
    ModelTestAccess::state(model().recordings()).pendingPlaybackDownloadProgress.set(std::nullopt);
    ModelTestAccess::session(model().live()).isRecording.set(true);
    settle();
    page().refreshNow();
    shootBoth("recording-page-blocked", [&](const QImage &, Appearance) {
        EXPECT_TRUE(bar().notice()->isVisible());
        EXPECT_EQ(bar().notice()->accessibleName(), s("Playback is off while recording"));
    });
    // Ended before the next page opens, or its bar would show the notice as well.
    ModelTestAccess::session(model().live()).isRecording.set(false);
    settle();
    open(s("r0"));
    shootBoth("recording-page-no-captions", [&](const QImage &, Appearance) {
        EXPECT_TRUE(stage().unavailableView()->isVisible());
    });

    // The rename sheet over the page, with a name that keeps the rule and one too long.
    open(s("r1"));
    // Called directly here; the way through the title menu has its own test.
    page().presentRenameSheet();
    ASSERT_NE(page().renameSheet(), nullptr);
    RecordingRenameSheet *sheet = page().renameSheet();
    // One sheet serves both appearances, so each round first puts the valid name back in place of
    // the long one.
    for (const Appearance appearance : appearances) {
        sheet->field()->setText(s("Cell biology, week 3"));
        shoot(s("recording-rename-sheet-valid"), appearance, sheet);
        EXPECT_TRUE(sheet->saveButton()->isEnabled());
        // 90 characters, 10 over the limit.
        sheet->field()->setText(QString(90, QChar(u'a')));
        shoot(s("recording-rename-sheet-too-long"), appearance, sheet);
        EXPECT_FALSE(sheet->saveButton()->isEnabled());
    }
    sheet->reject();
}

// The bar's notice for audio this computer cannot play, on the stage alone (the model
// decides playability; the stage shows what it is told).
TEST(RecordingDetailStageView, UnplayableScreenshot)
{
    // A controller asks this function for its player; the fake's length is 60 s, but nothing is
    // loaded in this test.
    PlaybackController playback([](const QUrl &) { return std::make_shared<FakeAudioPlayer>(60); });
    CaptionRowModel rows;
    std::vector<TranscriptSegment> segments;
    for (int caption = 0; caption < 12; ++caption) {
        segments.push_back(pageSegment(caption, false));
        segments.push_back(pageSegment(caption, true));
    }
    // There is no model here to fill the rows, so they are built by hand: 12 captions, each paired
    // with its Spanish translation.
    rows.setTranscript(CaptionTranscript(std::move(segments)), LanguageCode::spanish);
    // Declared after `playback` and `rows`, so it is destroyed before them; the stage it shows
    // works with both.
    ScreenshotStage screenshot(QSize(900, 560));
    auto *stage = new RecordingDetailStage(playback);
    stage->setRowModel(&rows);
    RecordingDetailStage::State state;
    state.recordingID = s("r1");
    state.recordingDurationMs = 60'000;
    // This field alone brings up the notice. The id and the duration are those of an ordinary
    // recording.
    state.isPlayable = false;
    stage->setState(state);
    screenshot.setContent(stage, Qt::Alignment());
    for (const Appearance appearance : appearances) {
        const QImage image = screenshot.shoot(s("recording-stage-unplayable"), appearance);
        // The stage has to fill the 560 px it is given and not shrink to its content.
        EXPECT_GT(stage->height(), 500);
        // The notice is drawn in the secondary grey over the bar, on the page's own colour.
        const QRect notice(stage->bar()->notice()->mapTo(&screenshot.window(), QPoint()),
                           stage->bar()->notice()->size());
        const bool dark = appearance == Appearance::dark;
        // Looser limits than for the menu's checkmark, since grey text is less strong than the
        // text colour: above 80 on dark, below 180 on light.
        EXPECT_TRUE(dark ? ScreenshotStage::strongestInk(image, notice, true) > 80
                         : ScreenshotStage::strongestInk(image, notice, false) < 180);
        // A point close to the corner shows the bare background, which is black in the dark
        // appearance only.
        EXPECT_EQ(isBlack(ScreenshotStage::colorAt(image, QPointF(4, 4))), dark);
        EXPECT_EQ(stage->bar()->notice()->accessibleName(), s("This recording can't be played on this computer yet"));
        // The captions are still set, but their time stamps take no taps, as there is nothing they
        // could play.
        EXPECT_FALSE(stage->captions()->hasTimestampTaps());
    }
}

} // namespace
