#pragma once

// A main window on an application session of fakes, for the window's view tests: the model
// runs on the fake platform in a home of its own, the sign-in manager has no stored session
// and no network (every request it makes is refused), and the window draws on a desktop
// appearance the test sets.

#include "api/ClientUpdateGate.h"
#include "app/AppSession.h"
#include "auth/AuthTransport.h"
#include "auth/HostedAuthManager.h"
#include "auth/FakeAuthClock.h"
#include "auth/OfflineSignIn.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackController.h"
#include "recordings/RecordingStoreTestSupport.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "style/FixedDesktopAppearance.h"
#include "support/EventLoopWaits.h"
#include "support/ScreenshotStage.h"
#include "workspace/FakeWorkbenchPlatform.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"
#include "support/TestStrings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace WorkbenchWindowTest {

using ::s;

// The entry of `menu` titled `title`; a failure naming the entries there, and null, when it
// has none.
inline QAction *entryTitled(const QMenu &menu, const QString &title)
{
    QStringList titles;
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
        titles << action->text();
    }
    ADD_FAILURE() << "no entry " << title.toStdString() << " among " << titles.join(s(", ")).toStdString();
    return nullptr;
}

// Menus open without Qt's fade or scroll while one lives, so that a shot of an open menu
// shows it whole at once; the effect is not what such a test looks at.
class MenusOpenAtOnce
{
public:
    MenusOpenAtOnce()
    {
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
    }
    ~MenusOpenAtOnce()
    {
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, m_animate);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, m_fade);
    }
    Q_DISABLE_COPY_MOVE(MenusOpenAtOnce)

private:
    const bool m_animate = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
    const bool m_fade = QApplication::isEffectEnabled(Qt::UI_FadeMenu);
};

// Everything the model stores lives in the temporary home of the store test.
class WindowTest : public RecordingStoreTest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (HasFatalFailure())
            return;
        defaults = std::make_unique<UserDefaults>(home() + s("/Voxtide/Voxtide.json"));
        noteStore = std::make_unique<LocalNoteStore>(home() + s("/notes"));
        playback = std::make_unique<PlaybackController>(
            [](const QUrl &) { return std::make_shared<FakeAudioPlayer>(60); });

        auto model = std::make_unique<WorkbenchModel>(apiBaseURL(), std::nullopt, std::nullopt,
                                                      HTTPSession(), *noteStore, anonymousOwnerID, playback.get(),
                                                      *defaults, platform);
        SignInDependencies dependencies = OfflineSignIn::dependencies();
        HostedAuthManager::Configuration configuration = OfflineSignIn::configuration();
        prepareSignIn(configuration, dependencies);
        auto auth = std::make_unique<HostedAuthManager>(std::move(configuration), std::move(dependencies), clock);
        session = std::make_unique<AppSession>(std::move(model), std::move(auth),
                                               std::make_unique<AppPreferences>(*defaults));
        window = std::make_unique<WorkbenchView>(*session, desktop, gate);
        window->show();
        settle();
    }

    void TearDown() override
    {
        // The window's initial load runs the session's bootstrap, whose work on the note
        // store's thread must not outlive the store.
        if (window) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
        }
        window.reset();
        session.reset();
        // Lets work the session and the model queued run out before the stores go.
        processPendingEvents();
        playback.reset();
        noteStore.reset();
        defaults.reset();
        StoreTest::TearDown();
    }

    [[nodiscard]] WorkbenchModel &model() { return session->model(); }

    // Where the model's requests go; nothing answers there unless a test says otherwise.
    [[nodiscard]] virtual QUrl apiBaseURL() const { return QUrl(s("http://127.0.0.1:9/api")); }
    // A test's own sign-in set-up: by default one provider and no network.
    virtual void prepareSignIn(HostedAuthManager::Configuration &, SignInDependencies &) {}

    // Lets the window's coalesced refresh and its deliveries run.
    static void settle() { processPendingEvents(); }

    // Shows the window in `appearance`, waits until banners and sheets have come in, and
    // writes what a person sees as `<name>-light.png` or `<name>-dark.png`: the window,
    // and over it, centred as the window system places it, the window-modal dialog when
    // one is up. Returns the image (at twice the window's size).
    QImage shoot(const QString &name, Appearance appearance, QWidget *dialog = nullptr)
    {
        desktop.setAppearance(appearance);
        window->show();
        EXPECT_TRUE(waitForAnimations(*window)) << "banners and sheets coming in";
        QImage image((QSizeF(window->size()) * ScreenshotStage::scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ScreenshotStage::scale);
        image.fill(Qt::transparent);
        window->render(&image);
        if (dialog) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QPoint at((window->width() - dialog->width()) / 2, (window->height() - dialog->height()) / 2);
            // The soft shadow the window system casts under a dialog.
            for (int spread = 16; spread > 0; --spread) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0, 0, 0, 4));
                painter.drawRoundedRect(QRectF(QRect(at, dialog->size())).adjusted(-spread, -spread / 2.0, spread, spread * 1.5),
                                        spread, spread);
            }
            dialog->render(&painter, at);
        }
        const QString file = QDir(ScreenshotStage::directory())
                                 .filePath(name + (appearance == Appearance::dark ? s("-dark.png") : s("-light.png")));
        QDir().mkpath(ScreenshotStage::directory());
        image.save(file);
        return image;
    }

    // shoot(), with the open menus drawn over the window where they are.
    void shootMenus(const QString &name, Appearance appearance, const std::vector<QMenu *> &menus)
    {
        QImage image = shoot(name, appearance);
        QPainter painter(&image);
        for (QMenu *menu : menus)
            menu->render(&painter, window->mapFromGlobal(menu->mapToGlobal(QPoint())));
        painter.end();
        image.save(QDir(ScreenshotStage::directory()).filePath(name + s("-") + s(nameOf(appearance)) + s(".png")));
    }

    const QString anonymousOwnerID = s("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001");
    FakeAuthClock clock{QDateTime::currentDateTimeUtc()};
    FakeWorkbenchPlatform platform;
    FixedDesktopAppearance desktop;
    ClientUpdateGate gate;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalNoteStore> noteStore;
    std::unique_ptr<PlaybackController> playback;
    std::unique_ptr<AppSession> session;
    std::unique_ptr<WorkbenchView> window;
};

// A window whose initial load (this computer's library, empty) has run, so that it cannot
// replace what a test puts in place afterwards.
class LoadedWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return window->hasCompletedInitialLoad(); }));
        settle();
    }
};

} // namespace WorkbenchWindowTest
