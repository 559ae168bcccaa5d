// The settings window on an application session over the stand-in: its tabs, each pane in
// both appearances, each preference driven through its control and seen where it takes
// effect (the capture settings, the captions' style, the floating captions window, the
// tray icon's rule), the launch-at-login switch over a desktop that holds it back, and the
// reset behind its confirmation.

#include "AppSessionHarness.h"

#include "app/FakeLoginItemService.h"
#include "audio/AudioSnapshotBuilder.h"
#include "captions/CaptionsPanel.h"
#include "kit/ConfirmationDialog.h"
#include "kit/WorkbenchButton.h"
#include "settings/AudioPane.h"
#include "settings/CaptionsPane.h"
#include "settings/FakeGlobalKeyListener.h"
#include "settings/GeneralPane.h"
#include "settings/GlobalShortcutMonitor.h"
#include "settings/KeyRecorderField.h"
#include "settings/SettingsFormMenuPicker.h"
#include "settings/SettingsFormSwitch.h"
#include "settings/SettingsFormText.h"
#include "settings/SettingsSegmentedPicker.h"
#include "settings/SettingsWindow.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/ScreenshotStage.h"
#include "style/FixedDesktopAppearance.h"

#include <QAccessible>
#include <QDir>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives the settings window over a bootstrapped application session, with fakes for the login
// item, the desktop's appearance and the global key listener. SetUp builds the session, then the
// shortcut monitor, then the window, since each is made from the one before. A test fetches a pane
// with pane(), works its control, and reads the effect from the preferences, the capture settings,
// a captions panel or the login item. Pending events are processed before checks that depend on
// layout or queued work, and shoot() writes pictures of the window along the way.
class SettingsWindowTest : public ::testing::Test, protected AppSessionHarness
{
protected:
    SettingsWindowTest()
        : AppSessionHarness(s("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000004"))
    {
    }

    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body but still run TearDown, which then
        // resets pointers that are still null.
        ASSERT_TRUE(home.isValid());
        // Two microphones with Desk as the default give the audio pane's picker three rows: 0 for
        // the system default, 1 for Desk, 2 for Headset. The preference test picks by these
        // numbers.
        platform.directory.setSnapshot(AudioSnapshotBuilder()
                                           .microphone(1, s("desk"), s("Desk"))
                                           .microphone(2, s("headset"), s("Headset"))
                                           .defaults(s("desk")));
        build({HostedAuthProvider::email});
        runCoro(session->bootstrap());
        // The listener factory captures the fixture, so the monitor must not outlive it. Its
        // listeners are fakes that get the shared log.
        shortcuts = std::make_unique<GlobalShortcutMonitor>(
            session->preferences(),
            GlobalShortcutMonitor::Services{[](ShortcutAction) {},
                                            [] { return false; },
                                            [this] { return std::make_unique<FakeGlobalKeyListener>(listened); },
                                            {}});
        // The context's answers are fixed so that the panes' texts are predictable: microphone
        // access is denied, which the audio pane has to show as "Not allowed", and an address the
        // window wants opened lands in the opened list.
        window = std::make_unique<SettingsWindow>(
            SettingsPaneContext{*session,
                                loginItem,
                                [] { return MainWindowRequest::Target::window(7); },
                                [this](const QUrl &address) { opened.append(address); },
                                [] { return MicrophoneAuthorization::denied; },
                                std::nullopt,
                                *shortcuts,
                                {nullptr, KeyRecorderField::systemHooks()}},
            settingsPaneFactories(), desktop);
        window->show();
        processPendingEvents();
    }

    // The window is made from the monitor, so it goes first, and both go while the harness's
    // session is still alive. Left to the destructor, opened would be destroyed before the window
    // whose callback appends to it, because it is declared later.
    void TearDown() override
    {
        window.reset();
        shortcuts.reset();
    }

    // Shows the pane before handing it out, so that visibility and size are checked on a pane that
    // is laid out. Pane has to be the class that belongs to the enumerator, as in
    // pane<AudioPane>(SettingsPane::audio). The window keeps the view, so the reference is good
    // only while the window lives.
    template <typename Pane>
    [[nodiscard]] Pane &pane(SettingsPane which)
    {
        window->showPane(which);
        processPendingEvents();
        auto *view = qobject_cast<Pane *>(window->paneView(which));
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // The window as a person sees it, written to the screenshots folder.
    void shoot(const QString &name)
    {
        // Events are processed after each switch so that the new appearance is in place before the
        // grab. The desktop keeps the last appearance of the list afterwards, so the rest of a
        // test runs under that one.
        for (const Appearance appearance : appearances) {
            desktop.setAppearance(appearance);
            processPendingEvents();
            const QImage image = window->grab().toImage();
            // QImage::save does not create folders. mkpath also succeeds when the folder is
            // already there, so repeating it for each picture does no harm.
            QDir().mkpath(ScreenshotStage::directory());
            EXPECT_TRUE(image.save(QDir(ScreenshotStage::directory())
                                       .filePath(name + s("-") + QString::fromLatin1(nameOf(appearance)) + s(".png"))));
        }
    }

    // Plays the desktop's part: next decides how it answers the launch-at-login switch, and
    // enabled is the state a test can read, or change behind the window's back.
    FakeLoginItemService loginItem;
    FixedDesktopAppearance desktop;
    std::shared_ptr<FakeGlobalKeyListener::Log> listened = std::make_shared<FakeGlobalKeyListener::Log>();
    std::unique_ptr<GlobalShortcutMonitor> shortcuts;
    std::unique_ptr<SettingsWindow> window;
    QList<QUrl> opened;
};

} // namespace

TEST_F(SettingsWindowTest, ItShowsOneTabPerPaneInTheirOrderAtItsFixedWidth)
{
    QStringList titles;
    for (int index = 0; index < window->tabs().count(); ++index)
        titles.append(window->tabs().tabText(index));
    EXPECT_EQ(titles, (QStringList{s("General"), s("Translation"), s("Audio"), s("Captions"), s("Shortcuts"),
                                   s("Account")}));
    EXPECT_EQ(window->width(), SettingsWindow::windowWidth);
    EXPECT_EQ(fromRawValue<SettingsPane>(u"shortcuts"), SettingsPane::shortcuts);
    EXPECT_EQ(fromRawValue<SettingsPane>(u"Shortcuts"), std::nullopt) << "raw values are lower case";
    // Every tab whole within the window, none cut off at its edge.
    const QTabBar &bar = *window->tabs().tabBar();
    for (int index = 0; index < bar.count(); ++index) {
        // tabRect is in the tab bar's own coordinates, so the corner is mapped to the window
        // before it is compared with the window's rectangle.
        const QRect tab(bar.mapTo(window.get(), bar.tabRect(index).topLeft()), bar.tabRect(index).size());
        EXPECT_TRUE(window->rect().contains(tab))
            << bar.tabText(index).toStdString() << " at " << tab.x() << ", " << tab.width() << " wide";
        // Label and icon side by side are the least a tab needs, with no padding counted; a
        // narrower tab would have to shorten its text.
        EXPECT_GE(tab.width(), bar.fontMetrics().horizontalAdvance(bar.tabText(index)) + bar.iconSize().width())
            << bar.tabText(index).toStdString();
    }

    for (const SettingsPane which : window->panes()) {
        window->showPane(which);
        processPendingEvents();
        QWidget *view = window->paneView(which);
        // As tall as the pane's content at the window's width: all of it, and no blank band
        // under its last card.
        EXPECT_EQ(view->height(), view->hasHeightForWidth() ? view->heightForWidth(view->width())
                                                            : view->sizeHint().height())
            << rawValue(which).toStdString();
        shoot(s("settings-") + rawValue(which));
    }
}

// The window grows and shrinks with the pane it shows, also when the pane's content changes
// while it is open: signing in adds the account's actions under the card.
TEST_F(SettingsWindowTest, ThePaneShownKeepsItsFullHeightWhenItsContentChanges)
{
    window->showPane(SettingsPane::account);
    processPendingEvents();
    QWidget *account = window->paneView(SettingsPane::account);
    ASSERT_NE(account, nullptr);
    const auto needed = [&] {
        // heightForWidth gives -1 for a widget whose height does not depend on its width, hence
        // the fall back to the size hint.
        return account->hasHeightForWidth() ? account->heightForWidth(account->width()) : account->sizeHint().height();
    };
    // Taken before the sign-in as the baseline that the wait below has to exceed.
    const int signedOut = needed();
    signInAsAda();
    // Waits on the height the content asks for, not on the height the pane has. That way a window
    // that fails to grow shows up in the comparison after the wait instead of as a timeout.
    ASSERT_TRUE(waitUntil([&] { return needed() > signedOut; })) << "signed in, the pane holds the account's actions";
    processPendingEvents();
    EXPECT_GE(account->height(), needed()) << "the actions under the card show whole";
    shoot(s("settings-account-signed-in"));
}

TEST_F(SettingsWindowTest, EveryPreferenceTakesEffectWhereItsTextSays)
{
    AppPreferences &preferences = session->preferences();
    LiveSessionModel &live = session->model().live();
    // Opened before any control is touched, so the checks below show that a panel already on
    // screen follows each change.
    CaptionsPanel panel(*session, desktop);
    panel.show();
    processPendingEvents();
    // Refreshes the panel on the spot, so a style can be read right after a click without waiting
    // for the panel to update by itself.
    const auto captionStyle = [&] {
        panel.refreshNow();
        return panel.shownState().style;
    };

    auto &general = pane<GeneralPane>(SettingsPane::general);
    // A click flips a switch, so each expected value is the opposite of the default: this one
    // starts off, while the menu bar icon and the timestamps start on.
    general.confirmsBeforeStoppingSwitch().click();
    EXPECT_TRUE(preferences.confirmsBeforeStopping()) << "the stop routes read it";
    general.appearancePicker().activated(general.appearancePicker().findText(s("Dark")));
    EXPECT_EQ(preferences.appearance(), AppearanceChoice::dark);
    general.menuBarIconSwitch().click();
    EXPECT_FALSE(preferences.showsMenuBarIcon()) << "the tray icon goes";

    auto &audio = pane<AudioPane>(SettingsPane::audio);
    const QStringList microphones{audio.microphonePicker().itemText(0), audio.microphonePicker().itemText(1),
                                  audio.microphonePicker().itemText(2)};
    EXPECT_EQ(microphones, (QStringList{s("System default – Desk"), s("Desk"), s("Headset")}));
    audio.microphonePicker().activated(2);
    EXPECT_EQ(live.capture().selectedMicrophoneID.get(), s("headset")) << "the next recording's microphone";
    // Row 0 stands for no particular device, so choosing it must remove the stored key and leave
    // the optional empty. An empty string would read as the id of a microphone.
    audio.microphonePicker().activated(0);
    EXPECT_FALSE(defaults->contains(PreferenceKey::selectedMicrophoneID)) << "no empty id is stored";
    EXPECT_EQ(live.capture().selectedMicrophoneID.get(), std::nullopt);
    audio.inputKindPicker().activated(audio.inputKindPicker().findText(s("System audio")));
    EXPECT_EQ(live.capture().inputKind.get(), AudioInputKind::system) << "the next recording's source";
    EXPECT_EQ(audio.accessText().text(), s("Not allowed"));

    auto &captions = pane<CaptionsPane>(SettingsPane::captions);
    const QList<SettingsSegment *> sizes = captions.textSizePicker().segments();
    // Fatal on a wrong count, because sizes[3] is used below.
    ASSERT_EQ(sizes.size(), 4);
    EXPECT_EQ(sizes[3]->text(), s("XL"));
    EXPECT_EQ(sizes[3]->accessibleName(), s("Extra large"));
    const double medium = captionStyle().scale;
    sizes[3]->click();
    EXPECT_GT(captionStyle().scale, medium) << "the captions grow";
    captions.displayModePicker().activated(captions.displayModePicker().findText(s("Translation only")));
    EXPECT_FALSE(captionStyle().showsSource);
    captions.timestampsSwitch().click();
    EXPECT_FALSE(captionStyle().showsTimestamps);
    EXPECT_EQ(captions.opacityPercent().text(), s("92 %"));
    // The slider counts in whole percent and the preference in fractions: 60 is stored as 0.6 and
    // shown as "60 %".
    captions.opacitySlider().setValue(60);
    processPendingEvents();
    EXPECT_DOUBLE_EQ(preferences.captionsPanelOpacity(), 0.6) << "each step is written";
    EXPECT_EQ(captions.opacityPercent().text(), s("60 %"));
    ASSERT_TRUE(panel.appliedSettings());
    EXPECT_DOUBLE_EQ(panel.appliedSettings()->opacity, 0.6) << "the floating window follows";
    captions.onAllWorkspacesSwitch().click();
    EXPECT_FALSE(panel.appliedSettings()->onAllSpaces);
    captions.remembersPositionSwitch().click();
    EXPECT_FALSE(preferences.captionsPanelRemembersPosition()) << "the frame memory reads it";
    EXPECT_EQ(captions.onAllWorkspacesSwitch().accessibleName(), s("Floating panel: show on all workspaces"));

    // A screen reader's toggle flips a switch as a click does, and the preference follows.
    QAccessibleInterface *timestamps = QAccessible::queryAccessibleInterface(&captions.timestampsSwitch());
    ASSERT_NE(timestamps, nullptr);
    ASSERT_NE(timestamps->actionInterface(), nullptr);
    // Off because of the click further up, so the toggle has to turn it on again. state() is asked
    // anew after the action, since it returns a value and not a live view.
    EXPECT_FALSE(timestamps->state().checked);
    timestamps->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(captionStyle().showsTimestamps) << "the toggle reached the preference";
    EXPECT_TRUE(timestamps->state().checked);
}

TEST_F(SettingsWindowTest, LaunchAtLoginFollowsWhatTheDesktopReportsAndRequiresTheTrayIcon)
{
    AppPreferences &preferences = session->preferences();
    auto &general = pane<GeneralPane>(SettingsPane::general);

    loginItem.next = FakeLoginItemService::Answer::holdsBack;
    general.launchAtLoginSwitch().click();
    processPendingEvents();
    // The click asked for on, but the desktop held it back, so the switch must fall back to off
    // instead of showing what was asked.
    EXPECT_FALSE(general.launchAtLoginSwitch().isChecked());
    EXPECT_FALSE(preferences.launchAtLogin()) << "the preference follows the desktop";
    // isVisibleTo asks whether the button would show whenever the pane does, so the answer does
    // not depend on the window being on screen.
    EXPECT_TRUE(general.openLoginItemsButton().isVisibleTo(&general));
    shoot(s("settings-general-login-item-held-back"));
    general.openLoginItemsButton().click();
    EXPECT_EQ(opened, QList<QUrl>{loginItem.settingsURL()});

    // The switch is off again after the refusal, so the same click repeats the request, and this
    // time the desktop grants it.
    loginItem.next = FakeLoginItemService::Answer::takes;
    general.launchAtLoginSwitch().click();
    processPendingEvents();
    EXPECT_TRUE(preferences.launchAtLogin());
    EXPECT_FALSE(general.openLoginItemsButton().isVisibleTo(&general));
    // While the app launches at login the tray icon is required, so its switch is locked in the on
    // position, and it is freed once the login item is off.
    EXPECT_FALSE(general.menuBarIconSwitch().isEnabled());
    EXPECT_TRUE(general.menuBarIconSwitch().isChecked());
    shoot(s("settings-general-launch-at-login"));

    // Switched off in the desktop's own settings while the window was open.
    loginItem.enabled = false;
    // Setting the fake's field notifies nobody, so the pane is told to read the login item again.
    general.refreshLoginItem();
    EXPECT_FALSE(general.launchAtLoginSwitch().isChecked());
    EXPECT_FALSE(preferences.launchAtLogin());
    EXPECT_TRUE(general.menuBarIconSwitch().isEnabled());
}

TEST_F(SettingsWindowTest, ResetAsksFirstThenReturnsEverySettingAndSwitchesTheLoginItemOff)
{
    AppPreferences &preferences = session->preferences();
    auto &general = pane<GeneralPane>(SettingsPane::general);
    // The settings are changed by three routes, a pane's switch, the preferences and the live
    // model, so the reset has to reach beyond the pane's own controls.
    general.launchAtLoginSwitch().click();
    preferences.setTextSize(CaptionTextSize::xl);
    preferences.setAppearance(AppearanceChoice::dark);
    session->model().live().selectInputKind(AudioInputKind::system);
    ASSERT_TRUE(loginItem.enabled);

    general.resetButton().click();
    ASSERT_TRUE(general.resetConfirmation());
    ConfirmationDialog &ask = *general.resetConfirmation();
    EXPECT_EQ(ask.title(), s("Reset all settings?"));
    // The clicks below go by position, 0 for Reset and 1 for Cancel, so count and labels are
    // checked first.
    ASSERT_EQ(ask.buttons().size(), 2u);
    EXPECT_EQ(ask.buttons()[0]->text(), s("Reset"));
    EXPECT_EQ(ask.buttons()[1]->text(), s("Cancel"));
    ask.buttons()[1]->click();
    processPendingEvents();
    EXPECT_EQ(preferences.textSize(), CaptionTextSize::xl) << "Cancel changes nothing";
    EXPECT_TRUE(loginItem.enabled);

    general.resetButton().click();
    // Fetched again for the second round, because the reference taken above belongs to the dialog
    // that Cancel answered.
    ASSERT_TRUE(general.resetConfirmation());
    general.resetConfirmation()->buttons()[0]->click();
    processPendingEvents();
    EXPECT_EQ(preferences.textSize(), CaptionTextSize::m);
    EXPECT_EQ(preferences.appearance(), AppearanceChoice::system);
    // The login item, the stored preference and the switch are checked one by one, since a reset
    // could clear one and leave another on.
    EXPECT_FALSE(loginItem.enabled) << "the login item is unregistered";
    EXPECT_FALSE(preferences.launchAtLogin());
    EXPECT_FALSE(general.launchAtLoginSwitch().isChecked());
    EXPECT_EQ(session->model().live().capture().inputKind.get(), AudioInputKind::microphone)
        << "the main window drops its own choice of source";
}
