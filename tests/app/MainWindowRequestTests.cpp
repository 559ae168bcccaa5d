/*
 * Checks the rules of a window request as a plain value: which window ids its target accepts, when
 * two requests are equal, and which presentations convert to a library handoff. The tests share no
 * state, so their order does not matter.
 */
#include "app/MainWindowRequest.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Target = MainWindowRequest::Target;

TEST(MainWindowRequest, ATargetMatchesItsOwnWindowOrAnyWindowThatDidNotExistYet)
{
    struct Case
    {
        const char *name;
        Target target;
        int window;
        bool matches;
    };
    // The ids given to newWindow are the ones it refuses: with {3, 5}, 3 fails and 9 matches,
    // while an empty list refuses nothing, so even 3 matches.
    const Case cases[] = {
        {"the named window", Target::window(7), 7, true},
        {"another window", Target::window(7), 8, false},
        {"an excluded window", Target::newWindow({3, 5}), 3, false},
        {"a window opened after the request", Target::newWindow({3, 5}), 9, true},
        {"any window when none existed", Target::newWindow({}), 3, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.target.matches(c.window), c.matches) << c.name;
}

TEST(MainWindowRequest, EqualityComparesThePresentationWithItsReasonAndTheTarget)
{
    using P = MainWindowPresentation;
    const MainWindowRequest signIn{P::signIn(SignInReason::account), Target::window(1)};
    EXPECT_EQ(signIn, (MainWindowRequest{P::signIn(SignInReason::account), Target::window(1)}));
    EXPECT_NE(signIn, (MainWindowRequest{P::signIn(SignInReason::startTranslation), Target::window(1)}));
    EXPECT_NE(signIn, (MainWindowRequest{P::signIn(SignInReason::account), Target::window(2)}));
    // The same id 1 is wanted on one side and excluded on the other, so equality must also tell
    // the two kinds of target apart.
    EXPECT_NE(signIn, (MainWindowRequest{P::signIn(SignInReason::account), Target::newWindow({1})}));
    // Excluded ids compare without regard to order.
    EXPECT_EQ((MainWindowRequest{P::stopRecording(), Target::newWindow({1, 2})}),
              (MainWindowRequest{P::stopRecording(), Target::newWindow({2, 1})}));
}

TEST(MainWindowRequest, EveryPresentationButStoppingIsRoutedAsAHandoff)
{
    using P = MainWindowPresentation;
    // The sign-in reason has to survive the conversion.
    EXPECT_EQ(P::signIn(SignInReason::startTranslation).libraryHandoff(),
              LibraryHandoff::signIn(SignInReason::startTranslation));
    EXPECT_EQ(P::emailPreferences().libraryHandoff(), LibraryHandoff::emailPreferences());
    EXPECT_EQ(P::deleteAccount().libraryHandoff(), LibraryHandoff::deleteAccount());
    // Stopping has no handoff, so callers must handle the empty result.
    EXPECT_EQ(P::stopRecording().libraryHandoff(), std::nullopt);
}

} // namespace
