/*
 * Checks which links in a note lead to the desktop, which to a recording and which nowhere.
 */
#include "notes/NoteLinkPolicy.h"

#include <gtest/gtest.h>

TEST(NoteLinkPolicy, OnlyWebMailAndRecordingLinksAreFollowed)
{
    using D = NoteLinkPolicy::Destination;
    // The scheme is matched whatever its case. Being a known scheme is not enough: a web link
    // needs a valid host, "mailto:" needs an address, and a voxtide link counts for "recording"
    // but not for "oauth". Unlisted schemes, relative paths and empty text give none.
    const std::pair<const char *, D> cases[] = {
        {"https://example.edu/a", D::desktop},
        {"http://example.edu", D::desktop},
        {"HTTPS://EXAMPLE.EDU", D::desktop},
        {"mailto:someone@example.edu", D::desktop},
        {"voxtide://recording/abc?t=1000", D::recording},
        {"voxtide://oauth/callback?code=1", D::none},
        {"file:///etc/passwd", D::none},
        {"javascript:alert(1)", D::none},
        {"smb://server/share", D::none},
        {"ftp://example.edu", D::none},
        {"x-apple.systempreferences:com.apple", D::none},
        {"https:///no-host", D::none},
        {"mailto:", D::none},
        {"relative/path", D::none},
        {"", D::none},
        {"http://exa mple.edu", D::none},
    };
    for (const auto &[href, destination] : cases)
        EXPECT_EQ(NoteLinkPolicy::destinationOf(QString::fromUtf8(href)), destination) << href;
}
