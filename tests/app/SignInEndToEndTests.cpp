// A new student's road through the application itself: the first launch with nothing
// stored, Record asks for a sign-in, the student signs up by e-mail or signs in through the
// hosted page, and the session starts by itself with the lecture already playing; the
// next launch restores the session from the keyring and records at once.
//
// The test plays the student (xdotool on the private X server), the mailbox (the stand-in
// logs each e-mail code it would have sent) and the browser (the app's "open this page"
// goes to a stand-in for xdg-open, which writes the address down; the test then answers
// the authorize page and hands its "voxtide:" link to a second launch, as the desktop
// does). Screenshots of each step go to the build's screenshot folder.

#include "app/AppEndToEndTest.h"
#include "app/StandInLogTap.h"
#include "support/RunCoro.h"
#include "tools/AuthorizePageForm.h"
#include "tools/HttpExchange.h"

#include "standin/SignInState.h"
#include "standin/StandInState.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

class SignInEndToEnd : public AppEndToEnd::Test
{
protected:
    void SetUp() override
    {
        if (!VOXTIDE_DEVELOPMENT_BUILD)
            GTEST_SKIP() << "only a development build takes the stand-in's sign-in addresses";
        Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!canPlayLectures())
            GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
        ASSERT_NO_FATAL_FAILURE(hearTheLectureThroughTheMicrophone());
        // The system browser: whatever page the app opens is written down for the test. Qt's
        // desktop services run the first xdg-open on the PATH (ahead of $BROWSER).
        ASSERT_TRUE(QDir().mkpath(home.filePath(s("bin"))));
        QFile browser(home.filePath(s("bin/xdg-open")));
        ASSERT_TRUE(browser.open(QIODevice::WriteOnly));
        browser.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + openedPagesFile().toUtf8() + "\"\n");
        browser.close();
        ASSERT_TRUE(browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Sign-in goes to the stand-in, as scripts/run points a development run at it.
    [[nodiscard]] QProcessEnvironment environment() const override
    {
        QProcessEnvironment environment = Test::environment();
        signInThroughTheStandIn(environment);
        environment.insert(s("PATH"), home.filePath(s("bin")) + u':' + environment.value(s("PATH")));
        return environment;
    }

    [[nodiscard]] QString openedPagesFile() const { return home.filePath(s("opened-pages")); }

    // The lecture, playing into the sound server before anything is pressed.
    void playTheLecture()
    {
        lecture = playLecture(s("Cells divide, and proteins fold into the shapes that decide their work."), 90);
        ASSERT_TRUE(lecture) << "espeak-ng, sox or the sound server failed";
    }

    // The same, once it comes; the controls reported with that sheet follow it.
    [[nodiscard]] std::optional<qsizetype> waitForSheet(const QString &text, qsizetype from) const
    {
        std::optional<qsizetype> at;
        (void)spinUntil([&] { return (at = sheetShowing(text, from)).has_value(); });
        return at;
    }

    // Waits until the control is on the sheet (from `from` on) and enabled.
    [[nodiscard]] bool enabled(const QString &id, qsizetype from) const
    {
        return spinUntil([&] {
            const std::optional<Control> found = control(id, from);
            return found && found->enabled;
        });
    }

    // Return in the focused entry starts its step's operation, as the step's primary button does.
    void pressReturn() const { press("Return"); }

    // Captions with translations on the live page, from `from` on.
    [[nodiscard]] bool translatedCaptions(qsizetype from) const
    {
        const std::optional<Captions> stage = captions(from);
        return stage && stage->translated >= 1;
    }

    void shoot(const char *name) const
    {
        EXPECT_TRUE(screenshot(s("e2e-sign-in-") + s(name))) << "screenshot " << name << " failed";
    }

    // The browser's part of the hosted sign-in: the page the app opened, its "Continue", and
    // the "voxtide:" link the service redirects to. Empty on failure (reported).
    [[nodiscard]] QUrl answerAuthorizePage(const QString &provider) const
    {
        QStringList pages;
        if (!spinUntil([&] {
                QFile file(openedPagesFile());
                if (file.open(QIODevice::ReadOnly))
                    pages = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
                return !pages.isEmpty();
            })) {
            ADD_FAILURE() << "the app opened no page in the browser" << diagnostics();
            return {};
        }
        EXPECT_EQ(pages.size(), 1) << pages.join(u'\n').toStdString();
        const QUrl page(pages.front());
        EXPECT_EQ(page.adjusted(QUrl::RemoveQuery), QUrl(backend.origin().toString() + s("/oauth2/authorize")));
        EXPECT_EQ(QUrlQuery(page).queryItemValue(s("identity_provider")), provider);

        const std::unique_ptr<QNetworkAccessManager> manager = loopbackManager();
        const HttpOutcome shown = runCoro(exchange(manager.get(), requestFor(page), "GET"));
        EXPECT_EQ(shown.status, 200) << shown.body.constData();
        QNetworkRequest post = requestFor(page.adjusted(QUrl::RemoveQuery));
        post.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        const HttpOutcome continued = runCoro(exchange(
            manager.get(), post, "POST", AuthorizePageForm::formEncoded(AuthorizePageForm::hiddenFields(shown.body))));
        const QUrl link(QString::fromUtf8(continued.header("Location").value_or(QByteArray())));
        EXPECT_EQ(link.adjusted(QUrl::RemoveQuery), QUrl(s("voxtide://oauth/callback"))) << continued.body.constData();
        return link;
    }

    // The desktop's part: the link opens the app again, and that launch hands it to the
    // running one and ends.
    void openLink(const QUrl &link) const
    {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(s(VOXTIDE_EXECUTABLE), {link.toString(QUrl::FullyEncoded)});
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    }

    // The first launch's start, up to the sign-in sheet that Record opens; where that sheet
    // was reported.
    [[nodiscard]] qsizetype pressRecordSignedOut()
    {
        launch();
        EXPECT_TRUE(spinUntil([&] { return printed("bootstrapped"); })) << diagnostics();
        EXPECT_FALSE(runCoro(tokenStore().load()).has_value()) << "the keyring starts empty";
        // Signed out, the idle stage offers a sign-in instead of its record button: Record is
        // the toolbar's.
        const qsizetype mark = now();
        EXPECT_TRUE(click(s("start-stop-recording"))) << diagnostics();
        const std::optional<qsizetype> sheet = waitForSheet(s("Sign in to start translating."), mark);
        if (!sheet) {
            ADD_FAILURE() << "no sign-in sheet with the reason" << diagnostics();
            return -1;
        }
        EXPECT_TRUE(sheetShowing(s("Sign in or create an account"), mark)) << diagnostics();
        EXPECT_FALSE(recording(mark)) << diagnostics();
        return *sheet;
    }

    // A hosted sign-in from Record: it ends signed in, with the session started by itself.
    void signInThroughHostedPage(bool withScreenshots)
    {
        const qsizetype sheet = pressRecordSignedOut();
        ASSERT_GE(sheet, 0);
        qsizetype mark = now();
        ASSERT_TRUE(click(s("login-provider-google"), sheet)) << diagnostics();
        ASSERT_TRUE(spinUntil([&] { return control(s("sign-in-progress"), mark).has_value(); })) << diagnostics();
        const std::optional<Control> otherProvider = control(s("login-provider-microsoft"), mark);
        ASSERT_TRUE(otherProvider) << diagnostics();
        EXPECT_FALSE(otherProvider->enabled) << "one provider sign-in at a time";
        if (withScreenshots)
            shoot("hosted-1-progress");
        const QUrl link = answerAuthorizePage(s("Google"));
        ASSERT_FALSE(link.isEmpty());
        mark = now();
        ASSERT_NO_FATAL_FAILURE(openLink(link));
        ASSERT_TRUE(spinUntil([&] { return recording(mark); })) << diagnostics();
        EXPECT_TRUE(printed("none")) << "the sheet closed" << diagnostics();
    }

    StandInLogTap log;
};

TEST_F(SignInEndToEnd, SignsUpByEmailAndTranslatesAtOnce)
{
    const QString address = s("new.student@example.test");
    const QString name = s("Ada Lovelace");
    ASSERT_NO_FATAL_FAILURE(playTheLecture());
    std::optional<qsizetype> step = pressRecordSignedOut();
    ASSERT_GE(*step, 0);
    shoot("1-sheet");

    const QString sheet = sheetWindow();
    ASSERT_FALSE(sheet.isEmpty()) << diagnostics();
    focusWindow(sheet);
    ASSERT_TRUE(click(s("email-sign-in-email"), *step)) << diagnostics();
    type(address);
    shoot("2-address");
    qsizetype mark = now();
    ASSERT_TRUE(click(s("email-sign-in-continue"), *step)) << diagnostics();

    // A new address: a password is made, meeting the checklist. Each step's entry has the
    // keyboard once the step is ready; Return in it starts the step, as its primary button
    // does.
    step = waitForSheet(s("Create a password"), mark);
    ASSERT_TRUE(step) << diagnostics();
    ASSERT_TRUE(enabled(s("email-sign-in-password"), *step)) << diagnostics();
    type(s("Lecture-Notes-2026"));
    shoot("3-create");
    mark = now();
    pressReturn();

    // The code the stand-in would have mailed, typed into the boxes.
    step = waitForSheet(s("We sent a 6-digit code to ") + address + u'.', mark);
    ASSERT_TRUE(step) << diagnostics();
    std::optional<QString> code;
    ASSERT_TRUE(spinUntil([&] { return (code = StandInLogTap::codeFor(address)).has_value(); }))
        << "no code in the stand-in's log";
    ASSERT_TRUE(enabled(s("email-sign-in-code"), *step)) << diagnostics();
    type(*code);
    shoot("4-code");
    mark = now();
    pressReturn();

    // Signed in, the new account is named before the sheet closes.
    step = waitForSheet(s("What should we call you?"), mark);
    ASSERT_TRUE(step) << diagnostics();
    EXPECT_FALSE(recording(mark)) << "the session waits for the name" << diagnostics();
    ASSERT_TRUE(enabled(s("email-sign-in-name"), *step)) << diagnostics();
    type(name);
    shoot("5-name");
    mark = now();
    pressReturn();

    // The sheet closes and the session started by Record runs by itself.
    ASSERT_TRUE(spinUntil([&] { return recording(mark); })) << diagnostics();
    EXPECT_TRUE(output.indexOf("\nnone", mark) >= 0) << "the sheet closed" << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return translatedCaptions(mark); })) << diagnostics();
    shoot("6-captions");

    std::optional<EmailAccount> account;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        account = state.signIn.emailAccounts.value(SignInState::emailKey(address));
    });
    ASSERT_TRUE(account.has_value());
    EXPECT_TRUE(account->confirmed);
    EXPECT_EQ(account->name, name);
    const std::optional<StoredAuthSession> stored = runCoro(tokenStore().load());
    ASSERT_TRUE(stored.has_value()) << "the session is kept in the keyring";
    EXPECT_FALSE(stored->accessToken.isEmpty());
    EXPECT_TRUE(terminate()) << diagnostics();
}

TEST_F(SignInEndToEnd, SignsInThroughTheHostedPage)
{
    ASSERT_NO_FATAL_FAILURE(playTheLecture());
    ASSERT_NO_FATAL_FAILURE(signInThroughHostedPage(true));
    const qsizetype mark = now();
    ASSERT_TRUE(spinUntil([&] { return translatedCaptions(mark); })) << diagnostics();
    shoot("hosted-2-captions");
    EXPECT_TRUE(runCoro(tokenStore().load()).has_value()) << "the session is kept in the keyring";
    EXPECT_TRUE(terminate()) << diagnostics();
}

// The next launch finds the session in the keyring: Record starts at once. The time from
// the press to the first caption on screen is this start's own cost (the stand-in answers
// at once and the lecture is already playing); it is printed, never asserted.
TEST_F(SignInEndToEnd, RestoresTheSessionAndRecordsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(playTheLecture());
    ASSERT_NO_FATAL_FAILURE(signInThroughHostedPage(false));
    qsizetype mark = now();
    ASSERT_TRUE(click(s("start-stop-recording"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return control(s("start-recording"), mark).has_value(); })) << diagnostics();
    ASSERT_TRUE(terminate()) << diagnostics();

    ASSERT_NO_FATAL_FAILURE(launchBootstrapped());
    mark = now();
    ASSERT_TRUE(click(s("start-recording"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return lineAfter("first-caption ", mark).has_value(); })) << diagnostics();
    EXPECT_FALSE(output.indexOf("\nsheet: ", mark) >= 0) << "no sign-in sheet" << diagnostics();
    EXPECT_TRUE(recording(mark)) << diagnostics();

    const std::optional<QByteArray> pressed = lineAfter("pressed start-recording ", mark);
    ASSERT_TRUE(pressed.has_value()) << diagnostics();
    const qint64 elapsed = lineAfter("first-caption ", mark)->toLongLong() - pressed->toLongLong();
    ASSERT_GT(elapsed, 0) << diagnostics();
    const qint64 milliseconds = elapsed / 1'000'000;
    std::cout << "record-to-first-caption-ms " << milliseconds << std::endl;
    RecordProperty("record-to-first-caption-ms", int(milliseconds));
    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
