// The audio source menu: what its button says, which rows its menu offers and when, and
// what picking a row does to the model and the capture.

#include "audio/AudioCaptureCoordinator.h"
#include "audio/AudioSourceMenu.h"
#include "kit/MenuPalette.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "support/AccessibleMenus.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/ScreenshotStage.h"
#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <functional>

using namespace WorkbenchTest;
using namespace std::chrono_literals;

namespace {

// A USB microphone and one whose connection is unknown; the USB one is the default.
AudioDeviceSnapshot usbAndLapel()
{
    // The order matters to the tests: rows are compared by position, with Desk Mic before Lapel.
    // Lapel has no bus property, which is why its row carries no connection in parentheses.
    return AudioSnapshotBuilder()
        .microphone(1, s("usb-desk"), s("Desk Mic"), {{s("device.bus"), s("usb")}})
        .microphone(2, s("lapel"), s("Lapel"))
        .defaults(s("usb-desk"));
}

// Shows a real menu widget over a model whose microphones are already listed. Tests change the
// model, call refresh() and then compare the menu's rows or trigger them.
class AudioSourceMenuView : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The devices and displays have to be in place before the model is made and asked to list
        // its microphones, so that the first refresh of the menu already finds them.
        platform.directory.setSnapshot(usbAndLapel());
        platform.windows.displayIDs = {1, 2};
        platform.windows.windowList = {};
        makeModel();
        model->live().refreshMicrophones();
        stage = std::make_unique<ScreenshotStage>(QSize(420, 300));
        menu = new AudioSourceMenu(*model);
        // Where its open menu, which opens at the button's left edge, falls whole within the picture.
        stage->setContent(menu, Qt::AlignTop | Qt::AlignLeft);
        stage->window().show();
        refresh();
    }

    void TearDown() override
    {
        // The stage goes first, because the menu it shows was built on the model that
        // ModelTest::TearDown() takes down. The capture is stopped in between, since a test may
        // have left one running.
        stage.reset();
        if (model)
            model->live().audio().stop();
        ModelTest::TearDown();
    }

    // Pending work is let through first, so the menu is rebuilt from the model's final state and
    // not from one halfway through a change.
    void refresh()
    {
        settle();
        menu->refresh();
    }

    // The menu's rows as "[x] title" or "[ ] title", disabled ones with a "-", section
    // titles as "# title" and dividers as "---".
    [[nodiscard]] QStringList rows() const
    {
        QStringList rows;
        for (const QAction *action : menu->menu()->actions()) {
            QString row;
            // Qt represents a section title as a separator that has text, so the text alone tells
            // a title from a plain divider.
            if (action->isSeparator())
                row = action->text().isEmpty() ? s("---") : s("# ") + action->text();
            else
                row = (action->isCheckable() ? (action->isChecked() ? s("[x] ") : s("[ ] ")) : QString())
                    + action->text() + (action->isEnabled() ? QString() : s(" -"));
            rows.append(row);
        }
        return rows;
    }

    // Matches the whole text, so a row whose title has grown, such as "System audio" with a source
    // name behind it, is no longer found by the short form. Actions are compared in menu order and
    // the first match is returned; a miss fails the test.
    [[nodiscard]] QAction *row(const QString &text) const
    {
        for (QAction *action : menu->menu()->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no row " << text.toStdString();
        return nullptr;
    }

    // The button and, under it, the open menu.
    void shootOpenMenu(const QString &name, Appearance appearance)
    {
        // An open menu is a window of its own and so is not part of the stage's picture. It is
        // opened after the shot and painted into the image at its offset from the stage window.
        QImage image = stage->shoot(name, appearance);
        menu->popup();
        // Lets the menu be shown and laid out before its position is read and it is painted.
        QApplication::processEvents();
        QPainter painter(&image);
        const QPoint at = stage->window().mapFromGlobal(menu->menu()->mapToGlobal(QPoint(0, 0)));
        menu->menu()->render(&painter, at);
        painter.end();
        image.save(QDir(ScreenshotStage::directory())
                       .filePath(name + (appearance == Appearance::dark ? s("-dark.png") : s("-light.png"))));
        // On the one menu surface of the window's menus.
        EXPECT_EQ(menu->menu()->palette().color(QPalette::Window),
                  menuPalette(ViewEnvironment::of(menu)).color(QPalette::Window));
        // Closed again so that the next appearance starts from a picture without an open menu.
        menu->menu()->hide();
    }

    std::unique_ptr<ScreenshotStage> stage;
    AudioSourceMenu *menu = nullptr;
};

TEST(AudioSourceMenuRules, TheSourceIsLockedWhileASessionRecordsAnythingButAMicrophoneOrFinishes)
{
    // The source is locked while recording if the kind is not the microphone or the session is
    // finishing. Finishing counts only together with recording: the tab case with isRecording
    // false and isFinishing true stays unlocked.
    const struct
    {
        bool isRecording;
        AudioInputKind kind;
        bool isFinishing;
        bool locked;
    } cases[] = {
        {false, AudioInputKind::microphone, false, false}, {false, AudioInputKind::system, false, false},
        {false, AudioInputKind::tab, true, false},         {true, AudioInputKind::microphone, false, false},
        {true, AudioInputKind::microphone, true, true},    {true, AudioInputKind::system, false, true},
        {true, AudioInputKind::tab, false, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AudioSourceMenu::isSourceLocked(c.isRecording, c.kind, c.isFinishing), c.locked)
            << c.isRecording << " " << static_cast<int>(c.kind) << " " << c.isFinishing;

    // A known connection follows the name in parentheses, giving "Desk Mic (USB)"; without one the
    // bare name is used. The row carries the device's id beside the title.
    EXPECT_EQ(microphoneOptionRow(MicrophoneDevice{s("usb-1"), s("Desk Mic"), s("USB")}),
              (MicrophoneOptionRow{s("Desk Mic (USB)"), s("usb-1")}));
    EXPECT_EQ(microphoneOptionRow(MicrophoneDevice{s("x"), s("Lapel"), std::nullopt}),
              (MicrophoneOptionRow{s("Lapel"), s("x")}));
}

// Walks one menu through the states of a session by setting the model's values directly, so no
// capture has to run.
TEST_F(AudioSourceMenuView, TheButtonAndItsHelpFollowTheLockedStates)
{
    WorkbenchButton *button = menu->button();
    EXPECT_EQ(button->objectName(), s("audio-source-picker"));
    const struct
    {
        const char *name;
        bool isRecording;
        AudioInputKind kind;
        bool isFinishing;
        bool enabled;
        const char *help;
        const char *symbol;
    } cases[] = {
        {"not recording", false, AudioInputKind::microphone, false, true, "Choose the audio source", "mic"},
        {"recording a microphone", true, AudioInputKind::microphone, false, true, "Choose another microphone", "mic"},
        {"recording system audio", true, AudioInputKind::system, false, false,
         "Stop recording to change the audio source", "speaker.wave.2"},
        {"recording a tab", true, AudioInputKind::tab, false, false, "Stop recording to change the audio source",
         "rectangle.on.rectangle"},
        {"finishing a microphone session", true, AudioInputKind::microphone, true, false,
         "Stop recording to change the audio source", "mic"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Recording is switched off before the kind changes, so each case sets its kind from an
        // idle session and not under the recording left by the case before.
        ModelTestAccess::session(model->live()).isRecording.set(false);
        ModelTestAccess::capture(model->live()).inputKind.set(c.kind);
        ModelTestAccess::session(model->live()).isRecording.set(c.isRecording);
        ModelTestAccess::session(model->live()).isFinishingRecording.set(c.isFinishing);
        refresh();
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(button->toolTip(), s(c.help));
        EXPECT_EQ(button->symbol(), s(c.symbol));
        EXPECT_EQ(button->accessibleName(), s("Audio source: ") + model->live().audioSourceName());
        // While recording the kind cannot change.
        EXPECT_EQ(row(model->live().audioSourceName())->isEnabled(), !c.isRecording);
    }
}

TEST_F(AudioSourceMenuView, ALongSourceNameIsCutInTheMiddleWithinTheWidth)
{
    ModelTestAccess::capture(model->live()).microphoneName.set(s("Studio Condenser Microphone With An Unusually Long Product Name Mk II"));
    refresh();
    const QString shown = menu->button()->text();
    // Prefix, ending and the ellipsis character U+2026 together show that the cut fell in the
    // middle: the kind and the distinguishing end of the name both survive.
    EXPECT_TRUE(shown.startsWith(s("Microphone"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(s("Mk II"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // The limit is checked on the button's wish and on the width the menu widget really got, since
    // a layout could stretch the one without the other.
    EXPECT_LE(menu->button()->sizeHint().width(), AudioSourceMenu::maximumButtonWidth);
    EXPECT_LE(menu->width(), AudioSourceMenu::maximumButtonWidth);
    // The whole name is still spoken.
    EXPECT_EQ(menu->button()->accessibleName(), s("Audio source: ") + model->live().audioSourceName());
}

TEST_F(AudioSourceMenuView, MicrophoneRowsNameTheDefaultAndEachDevice)
{
    // Fixes the positions the later checks rely on: 0 to 3 are the title and the three kinds, 4 is
    // the microphone title, 5 the default row, 6 Desk Mic and 7 Lapel.
    EXPECT_EQ(rows(), (QStringList{s("# Audio source"), s("[x] ") + model->live().audioSourceName(), s("[ ] System audio"),
                                   s("[ ] Browser tab"), s("# Microphone"), s("[x] Default \u2013 Desk Mic (USB)"),
                                   s("[ ] Desk Mic (USB)"), s("[ ] Lapel")}));

    // No default input device: the first row is the system's default.
    ModelTestAccess::capture(model->live()).defaultMicrophoneName.set(std::nullopt);
    refresh();
    EXPECT_EQ(rows().at(5), s("[x] System default"));

    // A pick shows; one of a device no longer listed falls back to the default row.
    row(s("Lapel"))->trigger();
    refresh();
    EXPECT_EQ(model->live().capture().selectedMicrophoneID.get(), s("lapel"));
    EXPECT_EQ(rows().at(7), s("[x] Lapel"));
    // Lapel is dropped from the list while it is still the selected id. With no row left to match
    // that id, the tick moves to the default row at position 5.
    ModelTestAccess::capture(model->live()).microphones.set({MicrophoneDevice{s("usb-desk"), s("Desk Mic"), s("USB")}});
    refresh();
    EXPECT_EQ(rows().at(5), s("[x] System default"));

    // The default row means no particular device.
    row(s("System default"))->trigger();
    // The default is stored as no id at all, so it stays distinct from picking the device that
    // happens to be the default now.
    EXPECT_EQ(model->live().capture().selectedMicrophoneID.get(), std::nullopt);

    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        shootOpenMenu(s("audio-source-menu-microphone"), appearance);
}

TEST_F(AudioSourceMenuView, WhileRecordingAMicrophoneAnotherDeviceTakesOverTheCaptureOnce)
{
    // The capture is started for real on the coordinator, with no device named, and so takes the
    // default one. The recording flag is then set by hand, because the menu reads it from the
    // session.
    runCoro(model->live().audio().start(AudioInputKind::microphone, std::nullopt), 5s);
    ASSERT_TRUE(model->live().audio().capturingMicrophone());
    ASSERT_EQ(model->live().audio().capturingMicrophone()->id, s("usb-desk"));
    ModelTestAccess::session(model->live()).isRecording.set(true);
    refresh();
    // The device in use is the one ticked; the kind waits for the stop.
    EXPECT_EQ(rows().mid(4), (QStringList{s("# Microphone"), s("[ ] Default \u2013 Desk Mic (USB)"),
                                          s("[x] Desk Mic (USB)"), s("[ ] Lapel")}));
    EXPECT_FALSE(row(s("System audio"))->isEnabled());
    // Triggering a disabled action does nothing in Qt, so the kind must still be the microphone
    // afterwards.
    row(s("System audio"))->trigger();
    EXPECT_EQ(model->live().capture().inputKind.get(), AudioInputKind::microphone);

    // Taken before the pick, so that the count afterwards shows just the starts this pick caused.
    const int starts = platform.backend.startCount();
    row(s("Lapel"))->trigger();
    EXPECT_EQ(model->live().capture().selectedMicrophoneID.get(), s("lapel"));
    // The selected id changes at once, but the capture moves to the new device later, so this has
    // to wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->live().audio().capturingMicrophone()->id == s("lapel"); }, 5000));
    // Gives a second, unwanted start time to happen before the count is compared; without it such
    // a start could come after the check and go unnoticed.
    settle();
    EXPECT_EQ(platform.backend.startCount(), starts + 1) << "the capture moves once per pick";
}

TEST_F(AudioSourceMenuView, SystemAudioOffersTheSharedSourcesAndRefreshesThem)
{
    row(s("System audio"))->trigger();
    EXPECT_EQ(model->live().capture().inputKind.get(), AudioInputKind::system);
    // Picking a row counts as an explicit choice of kind, not just a change of the current value.
    EXPECT_TRUE(model->live().capture().hasInputKindOverride());
    refresh();
    // Nothing listed yet: the title, then a divider and the refresh.
    EXPECT_EQ(rows().mid(4), (QStringList{s("# Share audio from"), s("---"), s("Refresh sources")}));

    row(s("Refresh sources"))->trigger();
    // The sources are listed asynchronously, so the rows are compared only after the model has
    // received some.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->live().capture().screenAudioTargets.get().isEmpty(); }, 5000));
    refresh();
    const QList<ScreenAudioTargetInfo> targets = model->live().capture().screenAudioTargets.get();
    // Ends the test early if there are too few, since the second source is picked below.
    ASSERT_GE(targets.size(), 2);
    QStringList expected{s("# Share audio from")};
    // No source has been picked yet, so the first one listed is expected to be ticked.
    for (const ScreenAudioTargetInfo &target : targets)
        expected.append((target.id == targets.first().id ? s("[x] ") : s("[ ] ")) + target.title);
    expected << s("---") << s("Refresh sources");
    EXPECT_EQ(rows().mid(4), expected);
    // The chosen source names the kind's row.
    EXPECT_EQ(rows().at(2), s("[x] System audio \u00B7 ") + targets.first().title);

    // A pick has to reach two places: the selected id in the model's capture state and the target
    // the audio coordinator uses.
    row(targets.at(1).title)->trigger();
    EXPECT_EQ(model->live().capture().selectedScreenAudioTargetID.get(), targets.at(1).id);
    EXPECT_EQ(model->live().audio().screenAudioTarget(), targets.at(1).target);

    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        shootOpenMenu(s("audio-source-menu-system"), appearance);

    // Recording system audio: nothing can change.
    ModelTestAccess::session(model->live()).isRecording.set(true);
    refresh();
    EXPECT_FALSE(menu->button()->isEnabled());
    EXPECT_FALSE(row(targets.first().title)->isEnabled());
    EXPECT_FALSE(row(s("Refresh sources"))->isEnabled());
}

// The cases run on the same menu and build on each other. The third chooses system audio before
// any source is listed, and the fourth then lists the sources, so their order cannot be changed.
TEST_F(AudioSourceMenuView, TheMenuOpensWithTheKeyboardOnTheCurrentChoice)
{
    struct Case
    {
        const char *name;
        std::function<void()> choose;
        // The row the keyboard starts on; empty for the first listed shared source.
        QString row;
    };
    const Case cases[] = {
        {"the default microphone", [] {}, s("Default \u2013 Desk Mic (USB)")},
        {"a picked microphone", [&] { row(s("Lapel"))->trigger(); }, s("Lapel")},
        {"system audio sharing nothing yet", [&] { row(s("System audio"))->trigger(); }, s("System audio")},
        {"system audio sharing a source",
         [&] {
             row(s("Refresh sources"))->trigger();
             ASSERT_TRUE(waitUntil([&] { return !model->live().capture().screenAudioTargets.get().isEmpty(); }));
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        refresh();
        // Worked out after choose() has run, because the title of the first shared source is not
        // known before the list has arrived.
        const QString expected
            = c.row.isEmpty() ? model->live().capture().screenAudioTargets.get().first().title : c.row;
        menu->popup();
        ASSERT_TRUE(waitUntil([&] { return menu->menu()->isVisible(); }));
        QAction *active = menu->menu()->activeAction();
        ASSERT_NE(active, nullptr);
        // A prefix is enough here; the two checks after it make sure the row is the ticked one and
        // can be used.
        EXPECT_TRUE(active->text().startsWith(expected)) << active->text().toStdString();
        EXPECT_TRUE(active->isChecked());
        EXPECT_TRUE(active->isEnabled());
        // A screen reader finds the open menu beside the button, with the keyboard's row.
        QAccessibleInterface *open = openMenuUnder(menu);
        ASSERT_NE(open, nullptr);
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(active);
        EXPECT_TRUE(row->state().focused);
        // The accessible children are expected in the order of the actions, with titles and
        // dividers counted, so that the position a screen reader announces fits the menu.
        EXPECT_EQ(open->indexOfChild(row), menu->menu()->actions().indexOf(active));
        // The menu must be closed and its closing handled before the next case opens it again.
        menu->menu()->hide();
        settle();
    }
}

} // namespace

namespace {

// The menu over a sound server that is connected on first use: nothing is listed until
// the user comes near the button or asks for the menu.
class AudioSourceMenuBeforeListing : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The snapshot is handed over at the first refresh, and unlike in the other fixture no
        // refresh is asked for here. The menu therefore starts with no devices.
        platform.directory.listOnFirstRefresh(usbAndLapel());
        platform.windows.displayIDs = {1, 2};
        makeModel();
        stage = std::make_unique<ScreenshotStage>(QSize(420, 300));
        menu = new AudioSourceMenu(*model);
        stage->setContent(menu, Qt::AlignTop | Qt::AlignRight);
        stage->window().show();
        settle();
        menu->refresh();
    }

    void TearDown() override
    {
        stage.reset();
        ModelTest::TearDown();
    }

    [[nodiscard]] QStringList microphoneRowTitles() const
    {
        QStringList titles;
        // Turned on by the "Microphone" title and off by any other separator, so only the rows
        // between the two are collected.
        bool inMicrophones = false;
        for (const QAction *action : menu->menu()->actions()) {
            if (action->isSeparator())
                inMicrophones = action->text() == s("Microphone");
            else if (inMicrophones)
                titles.append(action->text());
        }
        return titles;
    }

    std::unique_ptr<ScreenshotStage> stage;
    AudioSourceMenu *menu = nullptr;
};

// Each way focus or the pointer reaches the button, as the widget receives it, and whether
// it is the user coming near (which lists the devices) or the window's own doing.
struct MenuApproach
{
    const char *name;
    // A factory and not a stored event, since the test sends a fresh event for each approach and
    // the parameters are copied around as values.
    std::function<std::unique_ptr<QEvent>()> make;
    bool lists;
};

// Takes just the parameter interface: TestWithParam would bring in a second test base class beside
// the one the fixture already has.
class AudioSourceMenuApproach : public AudioSourceMenuBeforeListing, public ::testing::WithParamInterface<MenuApproach>
{
};

TEST_P(AudioSourceMenuApproach, TheButtonShowsThePlaceholderUntilTheUserComesNearAndTheServerIsListed)
{
    EXPECT_FALSE(model->live().audio().hasListedDevices());
    EXPECT_EQ(platform.directory.refreshCount(), 0) << "nothing asks the server at start";
    EXPECT_EQ(model->live().capture().microphoneName.get(), s("Default microphone"));
    const QString placeholder = menu->button()->text();

    // Approaching twice in a row, before any answer has arrived, shows that a listing under way is
    // not asked for again.
    for (int time = 0; time < 2; ++time) {
        std::unique_ptr<QEvent> approach = GetParam().make();
        QCoreApplication::sendEvent(menu->button(), approach.get());
    }
    if (!GetParam().lists) {
        settle();
        EXPECT_EQ(platform.directory.refreshCount(), 0);
        EXPECT_EQ(menu->button()->text(), placeholder);
        return;
    }
    // The request goes out while the event is handled, so it can be counted without waiting. The
    // names arrive later, hence the wait below, and the button takes them over without a refresh()
    // from the test.
    EXPECT_EQ(platform.directory.refreshCount(), 1) << "one listing, however often the user comes near";
    ASSERT_TRUE(waitUntil([&] { return menu->button()->text() == s("Microphone \u00B7 Desk Mic"); }))
        << menu->button()->text().toStdString();
    EXPECT_FALSE(menu->menu()->isVisible()) << "coming near opens nothing";
}

std::function<std::unique_ptr<QEvent>()> focusArriving(Qt::FocusReason reason)
{
    // The reason is captured by value because the lambda runs long after this function has
    // returned.
    return [reason] { return std::unique_ptr<QEvent>(new QFocusEvent(QEvent::FocusIn, reason)); };
}

// Pointer, Tab and Backtab are the user's own moves and ask for the list. Focus that comes with
// window activation or for another reason must leave the server alone and the placeholder in
// place.
INSTANTIATE_TEST_SUITE_P(
    Approaches, AudioSourceMenuApproach,
    ::testing::Values(MenuApproach{"pointer",
                                   [] {
                                       const QPointF inside(4, 4);
                                       return std::unique_ptr<QEvent>(new QEnterEvent(inside, inside, inside));
                                   },
                                   true},
                      MenuApproach{"tab", focusArriving(Qt::TabFocusReason), true},
                      MenuApproach{"backtab", focusArriving(Qt::BacktabFocusReason), true},
                      MenuApproach{"windowActivation", focusArriving(Qt::ActiveWindowFocusReason), false},
                      MenuApproach{"otherFocus", focusArriving(Qt::OtherFocusReason), false}),
    [](const ::testing::TestParamInfo<MenuApproach> &info) { return std::string(info.param.name); });

// Follows a menu request made before the devices are known: it is held back, answered once the
// list arrives, and leaves the list in place for later requests.
TEST_F(AudioSourceMenuBeforeListing, AMenuAskedForBeforeTheListOpensWithTheServersMicrophones)
{
    menu->popup();
    menu->popup(); // a second press while the first waits opens no second menu
    EXPECT_FALSE(menu->menu()->isVisible()) << "no menu without the microphones";
    ASSERT_TRUE(waitUntil([&] { return menu->menu()->isVisible(); }));
    EXPECT_EQ(microphoneRowTitles(),
              (QStringList{s("Default \u2013 Desk Mic (USB)"), s("Desk Mic (USB)"), s("Lapel")}));
    EXPECT_EQ(platform.directory.refreshCount(), 1);
    menu->menu()->hide();
    settle();

    // Listed once: later menus open at once, without asking the server again.
    menu->popup();
    // Checked without a wait, unlike the first time: with the devices known, popup() has to show
    // the menu before it returns.
    EXPECT_TRUE(menu->menu()->isVisible());
    EXPECT_EQ(platform.directory.refreshCount(), 1);
    menu->menu()->hide();
}

} // namespace
