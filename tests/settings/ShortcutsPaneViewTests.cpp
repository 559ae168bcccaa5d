// The Shortcuts pane on real preferences and a monitor over a fake listener: recording
// through the keyboard as a person does, conflicts refused with their reason, clearing,
// where the shortcuts work, the recorder's key monitor let go of, and screenshots of the
// pane, a field recording and a conflict.

#include "kit/WorkbenchButton.h"
#include "settings/FakeGlobalKeyListener.h"
#include "settings/GlobalShortcutMonitor.h"
#include "settings/KeyRecorderField.h"
#include "settings/SettingsFormText.h"
#include "settings/SettingsViewTestSupport.h"
#include "settings/ShortcutsPane.h"
#include "SettingsTestSupport.h"
#include "support/ScreenshotStage.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace {

using namespace SettingsViewTest;
using Flags = KeyCombination::ModifierFlags;
// The stored command flag is the Ctrl key here: pressing Ctrl+Shift+K below is expected to be
// saved with command and shift.
constexpr Flags ctrl = Flags::command;

// Builds the pane on a real preferences object and a real monitor, with only the key listener
// faked. Tests drive it with mouse and key events and read the outcome from the preferences, the
// field and the listener's log.
class ShortcutsPaneTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        defaults = openDefaults();
        preferences = std::make_unique<AppPreferences>(*defaults);
        // The lambdas read listenerScope when they are called, not when the monitor is built, so a
        // test can change it later. The factory gives each fake the shared log, through which the
        // tests see listeners come and go.
        monitor = std::make_unique<GlobalShortcutMonitor>(
            *preferences, GlobalShortcutMonitor::Services{
                              [](ShortcutAction) {},
                              [] { return false; },
                              [this] { return std::make_unique<FakeGlobalKeyListener>(log, listenerScope); },
                              [this] { return listenerScope; },
                          });
        monitor->start();
        stage = std::make_unique<ScreenshotStage>(QSize(560, 420));
        pane = new ShortcutsPane(*preferences, *monitor, {nullptr, KeyRecorderField::systemHooks()});
        stage->setContent(pane, Qt::AlignTop);
        stage->window().show();
        QApplication::setActiveWindow(&stage->window());
        // Lets the pending show and layout events run, so that clicks land on widgets already in
        // place.
        QApplication::processEvents();
    }

    KeyRecorderField &field(ShortcutAction action) const { return pane->field(action); }

    // Presses the field's button, then the keys, as a person does.
    void record(ShortcutAction action, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::mouseClick(&field(action).recordButton(), Qt::LeftButton);
        // A failed ASSERT leaves only this helper, not the test that called it; the test's own
        // checks then run on.
        ASSERT_TRUE(field(action).isRecording());
        // The key goes to the window and not to the field, so it is recorded only if the field's
        // key monitor picks it up there.
        QTest::keyClick(&stage->window(), key, modifiers);
        // Running processEvents outside an event loop does not carry out deleteLater. The deferred
        // deletions are sent by hand, or a released listener would still count as alive in the
        // log.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // The order of these members matters because they are destroyed from the bottom up: the stage
    // goes before the monitor its content uses, then the monitor, the preferences and last the
    // defaults file they were built on.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppPreferences> preferences;
    // Shared with the fakes, so it stays valid whichever side goes first. Tests read the number of
    // living listeners, the latest one and the count of access requests from it.
    std::shared_ptr<FakeGlobalKeyListener::Log> log = std::make_shared<FakeGlobalKeyListener::Log>();
    // Serves twice: as the scope expected before any listener exists and as the scope given to
    // each new fake.
    ShortcutScope listenerScope = ShortcutScope::everywhere;
    std::unique_ptr<GlobalShortcutMonitor> monitor;
    std::unique_ptr<ScreenshotStage> stage;
    ShortcutsPane *pane = nullptr;
};

TEST_F(ShortcutsPaneTest, ShowsAFieldPerActionTheNoteAndTheScope)
{
    EXPECT_EQ(visibleTexts(*pane),
              (QStringList{"Show or hide floating captions", "Start or stop recording", "Pause or resume",
                           "Press a field, then type the shortcut. Escape cancels; Delete clears it.",
                           "Works everywhere"}));
    for (const ShortcutAction action : allCases<ShortcutAction>()) {
        EXPECT_EQ(field(action).recordButton().text(), "Record Shortcut");
        // All fields show the same button text while empty, so the accessible name is what tells
        // them apart for a screen reader.
        EXPECT_EQ(field(action).recordButton().accessibleName(), title(action));
        EXPECT_FALSE(field(action).clearButton().isVisibleTo(pane)) << "nothing to clear";
        EXPECT_FALSE(field(action).clearButton().isEnabled());
    }
    EXPECT_FALSE(pane->allowButton().isVisibleTo(pane));
    expectNoTextCut(*pane);
    for (const Appearance appearance : appearances)
        stage->shoot(QStringLiteral("shortcuts-pane"), appearance);
}

TEST_F(ShortcutsPaneTest, ARecordedShortcutIsSavedShownAndHeardByTheMonitor)
{
    record(ShortcutAction::toggleRecording, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    // Virtual key 40 is K. The pane has to translate the Qt key and modifiers into this stored
    // form.
    const KeyCombination ctrlShiftK{40, ctrl | Flags::shift};
    EXPECT_EQ(preferences->shortcuts(), (ShortcutTable{{ShortcutAction::toggleRecording, ctrlShiftK}}));
    EXPECT_FALSE(field(ShortcutAction::toggleRecording).isRecording());
    EXPECT_EQ(field(ShortcutAction::toggleRecording).recordButton().text(), "Ctrl+Shift+K");
    EXPECT_TRUE(field(ShortcutAction::toggleRecording).clearButton().isVisibleTo(pane));
    // A listener exists once a shortcut is bound. The check also guards the dereference that
    // follows.
    ASSERT_NE(log->latest, nullptr);
    EXPECT_EQ(log->latest->combinations(), QList{ctrlShiftK});
    for (const Appearance appearance : appearances)
        stage->shoot(QStringLiteral("shortcuts-pane-bound"), appearance);

    // A bare letter is refused and the field keeps waiting; Escape then keeps the shortcut.
    QTest::mouseClick(&field(ShortcutAction::toggleRecording).recordButton(), Qt::LeftButton);
    // The old listener is released with a deferred deletion, so the count is still 1 straight
    // after the click and drops to 0 once the deletion is sent below.
    EXPECT_EQ(log->alive, 1) << "the listener is let go of only after this turn";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(log->alive, 0) << "the keys being recorded are not grabbed meanwhile";
    EXPECT_EQ(field(ShortcutAction::toggleRecording).recordButton().text(), "Type shortcut…");
    EXPECT_EQ(field(ShortcutAction::toggleRecording).recordButton().accessibleDescription(),
              "Recording. Type the shortcut. Press Escape to cancel");
    for (const Appearance appearance : appearances)
        stage->shoot(QStringLiteral("shortcuts-pane-recording"), appearance);
    // Sent without the record helper, since the field is already recording and a click on its
    // button would be a second action.
    QTest::keyClick(&stage->window(), Qt::Key_A);
    EXPECT_TRUE(field(ShortcutAction::toggleRecording).isRecording());
    QTest::keyClick(&stage->window(), Qt::Key_Escape);
    EXPECT_FALSE(field(ShortcutAction::toggleRecording).isRecording());
    EXPECT_EQ(preferences->shortcuts().value(ShortcutAction::toggleRecording), ctrlShiftK);
    // Cancelling brings a listener back for the shortcut that was kept: the count went from 1 to 0
    // while recording and is 1 again.
    EXPECT_EQ(log->alive, 1);

    // Delete clears it, and the clear button does too.
    record(ShortcutAction::toggleRecording, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(preferences->shortcuts().isEmpty());
    record(ShortcutAction::togglePause, Qt::Key_F5, Qt::NoModifier);
    QTest::mouseClick(&field(ShortcutAction::togglePause).clearButton(), Qt::LeftButton);
    EXPECT_TRUE(preferences->shortcuts().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With no shortcut left there is nothing to listen for, so no listener stays alive.
    EXPECT_EQ(log->alive, 0);
}

TEST_F(ShortcutsPaneTest, AConflictIsRefusedWithItsReasonUntilTheFieldTakesAnother)
{
    // Ctrl+R belongs to the menus. The press ends the recording, but the field returns to its
    // empty text and shows the reason beside it.
    record(ShortcutAction::toggleRecording, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(preferences->shortcuts().isEmpty());
    EXPECT_EQ(field(ShortcutAction::toggleRecording).recordButton().text(), "Record Shortcut");
    EXPECT_TRUE(field(ShortcutAction::toggleRecording).conflictText().isVisibleTo(pane));
    EXPECT_EQ(field(ShortcutAction::toggleRecording).conflictText().text(), "Used by Voxtide's menus");

    // Ctrl+F5 is free the first time and is saved for pausing, which makes the same press a
    // conflict for the second field.
    record(ShortcutAction::togglePause, Qt::Key_F5, Qt::ControlModifier);
    record(ShortcutAction::toggleCaptionsPanel, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(field(ShortcutAction::toggleCaptionsPanel).conflictText().text(), "Already used by Pause or resume");
    expectNoTextCut(*pane);
    for (const Appearance appearance : appearances)
        stage->shoot(QStringLiteral("shortcuts-pane-conflict"), appearance);

    // The conflict goes when the other shortcut is cleared, though nothing was saved.
    QTest::mouseClick(&field(ShortcutAction::togglePause).clearButton(), Qt::LeftButton);
    // The message goes without a new press in this field, so it has to follow changes to the saved
    // shortcuts.
    EXPECT_FALSE(field(ShortcutAction::toggleCaptionsPanel).conflictText().isVisibleTo(pane));
    EXPECT_TRUE(preferences->shortcuts().isEmpty());

    // A free combination is saved and takes the message away.
    record(ShortcutAction::toggleRecording, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(field(ShortcutAction::toggleRecording).conflictText().isVisibleTo(pane));
    // Key 15 is R. Adding Alt is enough to make the refused Ctrl+R another combination.
    EXPECT_EQ(preferences->shortcuts().value(ShortcutAction::toggleRecording),
              (KeyCombination{15, ctrl | Flags::option}));
}

TEST_F(ShortcutsPaneTest, ARecordingEndsWithoutAChangeWhenThePaneGoesOrAnotherFieldStarts)
{
    QTest::mouseClick(&field(ShortcutAction::toggleRecording).recordButton(), Qt::LeftButton);
    QTest::mouseClick(&field(ShortcutAction::togglePause).recordButton(), Qt::LeftButton);
    // Only one field records at a time: starting the second ends the first and saves nothing for
    // it.
    EXPECT_FALSE(field(ShortcutAction::toggleRecording).isRecording());
    EXPECT_TRUE(field(ShortcutAction::togglePause).isRecording());
    pane->hide();
    // Hiding the pane ends the recording too, or keys would go on being taken by a field no one
    // can see.
    EXPECT_FALSE(KeyRecorderSession::isAnyFieldRecording());
    pane->show();

    // The pane goes while recording: its key monitor goes with it, and a key pressed
    // afterwards reaches the window as usual.
    QTest::mouseClick(&field(ShortcutAction::togglePause).recordButton(), Qt::LeftButton);
    ASSERT_TRUE(KeyRecorderSession::isAnyFieldRecording());
    // Deleted while a field is still recording. The pointer is cleared next so that nothing later
    // in the fixture uses the dead pane.
    delete pane;
    pane = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(KeyRecorderSession::isAnyFieldRecording());
    // Ctrl+F5 would be a free shortcut, so a recorder still at work would have saved it. An empty
    // table shows that none was.
    QTest::keyClick(&stage->window(), Qt::Key_F5, Qt::ControlModifier);
    EXPECT_TRUE(preferences->shortcuts().isEmpty());
}

TEST_F(ShortcutsPaneTest, TheScopeFollowsTheDesktopAndOffersToAskAgainWhereItRefused)
{
    struct Case
    {
        ShortcutScope scope;
        const char *text;
        bool offersAllow;
    };
    const Case cases[] = {
        {ShortcutScope::everywhere, "Works everywhere", false},
        {ShortcutScope::frontmostOnly, "Works while Voxtide is frontmost.", false},
        {ShortcutScope::frontmostUntilAllowed,
         "Works while Voxtide is frontmost. Allow input monitoring to use it in other apps.", true},
    };
    // Before a shortcut is bound, the desktop's expected scope; then the listener's.
    for (const Case &c : cases) {
        listenerScope = c.scope;
        // Changing the fixture's variable notifies no one, so the signal is emitted by hand. No
        // shortcut is bound yet, and the pane therefore shows the expected scope.
        Q_EMIT monitor->scopeChanged();
        EXPECT_EQ(pane->scopeText().text(), c.text);
        EXPECT_EQ(pane->allowButton().isVisibleTo(pane), c.offersAllow) << c.text;
    }
    preferences->setShortcuts({{ShortcutAction::togglePause, KeyCombination{96, {}}}});
    ASSERT_NE(log->latest, nullptr);
    // The fixture's scope is still frontmostUntilAllowed from the last case, so the text can turn
    // to everywhere only by following the listener itself.
    log->latest->setScope(ShortcutScope::everywhere);
    EXPECT_EQ(pane->scopeText().text(), "Works everywhere");
    log->latest->setScope(ShortcutScope::frontmostUntilAllowed);
    for (const Appearance appearance : appearances)
        stage->shoot(QStringLiteral("shortcuts-pane-refused"), appearance);
    QTest::mouseClick(&pane->allowButton(), Qt::LeftButton);
    // One click passes exactly one request on to the listener.
    EXPECT_EQ(log->accessRequests, 1);
}

} // namespace
