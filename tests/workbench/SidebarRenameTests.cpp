// The sidebar's inline rename of a course or notebook over a real library state and banner:
// what is sent for each typed name, the second commit of one field, Escape, a container gone
// meanwhile, and a name the server refuses, which opens the field again with what was typed.
#include "workbench/SidebarRename.h"

#include "library/WorkbenchLibraryState.h"
#include "support/EventLoopWaits.h"
#include "workbench/SidebarTestSupport.h"
#include "workspace/WorkbenchBannerState.h"

#include <QCoroSignal>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using SidebarTest::courseSpace;
using SidebarTest::notebook;

// Drives a rename the way the sidebar does: begin opens the field, setText types, and commit hands
// the name to serve. Each test can look at the state while the save is pending and then lets
// answerNow finish it.
class SidebarRenameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library.courseSpaces.set({courseSpace(s("c1"), s("Biology"))});
        library.notebooksByCourse.set({{s("c1"), {notebook(s("n1"), s("c1"), s("Lectures"))}}});
    }

    // What the server does with a rename: nothing (it never answers in time for the test to
    // look at the row meanwhile) until answered, then applies it or refuses it.
    QCoro::Task<void> serve(LibraryContainerReference target, QString name, WorkbenchErrorSink errors)
    {
        // Recorded before the first suspension, so a test can check what was sent right after
        // commit, without running the event loop. The parameters are taken by value because the
        // coroutine still uses them after its caller has returned.
        sent.push_back({target, name});
        co_await qCoro(this->answer.get(), &QTimer::timeout);
        // Read when the answer comes, not when the name is sent.
        if (refusal) {
            errors.report(*refusal);
            co_return;
        }
        // Works on a copy and sets the whole list back. Only courses are looked through, so a
        // notebook's rename ends without changing the library.
        auto courses = library.courseSpaces.get();
        for (RemoteCourseSpace &course : courses) {
            if (course.id == target.id)
                course.name = name;
        }
        library.courseSpaces.set(courses);
    }

    // Call it after a commit, when serve is already waiting for the timer. A failed ASSERT leaves
    // only this function, not the test that called it.
    void answerNow()
    {
        answer->start(0);
        // The zero timeout fires only once the event loop runs, which waitUntil sees to. It waits
        // for both ids of the fixture, so the save is over when the test goes on.
        ASSERT_TRUE(waitUntil([&] { return !rename.isSaving(s("c1")) && !rename.isSaving(s("n1")); }));
    }

    struct Sent
    {
        LibraryContainerReference target;
        QString name;
    };

    WorkbenchLibraryState library;
    WorkbenchBannerState banner;
    // Single-shot, because a repeating timer with a zero interval would keep firing. The lambda
    // configures it before rename is constructed.
    std::unique_ptr<QTimer> answer = [] {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        return timer;
    }();
    // Empty means the server applies the name; a text means it refuses with that text.
    std::optional<QString> refusal;
    std::vector<Sent> sent;
    // Declared last, so it is built after the states, the timer and the list it reaches, and
    // destroyed before them.
    SidebarRename rename{library, WorkbenchErrorSink(banner),
                         [this](LibraryContainerReference target, QString name, WorkbenchErrorSink errors) {
                             return serve(std::move(target), std::move(name), std::move(errors));
                         }};
};

// The ids here must match those set in SetUp.
const LibraryContainerReference biology{LibraryContainerKind::courseSpace, QStringLiteral("c1")};
const LibraryContainerReference lectures{LibraryContainerKind::notebook, QStringLiteral("n1")};

TEST_F(SidebarRenameTest, SendsOnlyATrimmedNameThatDiffers)
{
    struct Case
    {
        const char *typed;
        std::optional<const char *> sent;
    };
    // "  Biology  " trims to the present name and the blank ones trim to nothing, so none of them
    // is sent. The last loses its leading blank and its line break and differs.
    const Case cases[] = {
        {"  Biology  ", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {" Cell biology\n", "Cell biology"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        sent.clear();
        rename.begin(biology, s("Biology"));
        rename.setText(QString::fromUtf8(c.typed));
        rename.commit(s("c1"));
        // The field closes whether or not anything was sent.
        EXPECT_FALSE(rename.isRenaming());
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0].name, QString::fromUtf8(*c.sent));
            EXPECT_EQ(sent[0].target, biology);
            // Only a sent name has an answer to wait for; finishing it here leaves no save pending
            // for the next round.
            answerNow();
        }
    }
}

TEST_F(SidebarRenameTest, ASecondCommitOrEscapeSendsNothing)
{
    rename.begin(lectures, s("Lectures"));
    rename.setText(s("Labs"));
    rename.commit(s("n1"));
    rename.commit(s("n1")); // the focus leaving after Return
    EXPECT_EQ(sent.size(), 1u);
    answerNow();

    rename.begin(lectures, s("Lectures"));
    rename.setText(s("Seminars"));
    // Drops the typed name, so neither of the two commits that follow finds an open field. The
    // count stays at the 1 from the first half.
    rename.cancel();
    rename.commit(s("n1"));
    rename.commitPending();
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_FALSE(rename.isRenaming());
}

TEST_F(SidebarRenameTest, APendingRenameCommitsUnlessItsContainerIsGone)
{
    rename.begin(lectures, s("Lectures"));
    rename.setText(s("Labs"));
    // Takes no id, unlike commit: it applies to whichever field is open.
    rename.commitPending();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, lectures);
    answerNow();

    rename.begin(biology, s("Biology"));
    rename.setText(s("Zoology"));
    // Removes the course while its field is open, so the typed name has nowhere to go and the
    // field just closes.
    library.courseSpaces.set({});
    rename.commitPending();
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_FALSE(rename.isRenaming());
}

TEST_F(SidebarRenameTest, ARefusedNameOpensTheFieldAgainWithWhatWasTyped)
{
    refusal = s("Unable to rename: A course with that name already exists.");
    rename.begin(biology, s("Biology"));
    rename.setText(s(" Chemistry "));
    rename.commit(s("c1"));
    // Until the server answers, the row shows the name the server holds.
    EXPECT_FALSE(rename.isRenaming());
    // Saving is tracked by container id, apart from the open field, which is already closed at
    // this point.
    EXPECT_TRUE(rename.isSaving(s("c1")));
    EXPECT_EQ(library.courseSpaces.get()[0].name, s("Biology"));
    answerNow();

    ASSERT_TRUE(rename.field().has_value());
    EXPECT_EQ(rename.field()->container, biology);
    // The blanks are still there: the field gets back the raw text, not a trimmed name.
    EXPECT_EQ(rename.field()->text, s(" Chemistry "));
    EXPECT_EQ(rename.field()->error, refusal);
    // The same refusal shows in two places, at the field and in the banner.
    EXPECT_EQ(banner.bannerError.get(), refusal);
    EXPECT_EQ(library.courseSpaces.get()[0].name, s("Biology"));

    // Typing clears the error; the corrected name goes through.
    refusal.reset();
    rename.setText(s("Chemistry 2"));
    EXPECT_FALSE(rename.field()->error.has_value());
    rename.commit(s("c1"));
    answerNow();
    EXPECT_FALSE(rename.isRenaming());
    EXPECT_EQ(library.courseSpaces.get()[0].name, s("Chemistry 2"));
}

TEST_F(SidebarRenameTest, ARefusalLeavesAFieldOpenedMeanwhileAlone)
{
    refusal = s("Unable to rename: offline");
    rename.begin(biology, s("Biology"));
    rename.setText(s("Chemistry"));
    rename.commit(s("c1"));
    // Opened while c1 is still being saved, so the refusal arrives with another field open. That
    // field stays on the notebook, and the refusal is still reported in the banner.
    rename.begin(lectures, s("Lectures"));
    answerNow();
    ASSERT_TRUE(rename.field().has_value());
    EXPECT_EQ(rename.field()->container, lectures);
    EXPECT_EQ(banner.bannerError.get(), refusal);
}

} // namespace
