#include "kit/PlainTextLabel.h"
#include "model/APIClientError.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A refusal body reaches the user verbatim through the error text; markup in it
// must stay characters, never become formatting or a live link.
TEST(PlainTextLabel, ShowsARefusalBodyAsTheCharactersItHolds)
{
    const APIClientError error = APIClientError::httpStatus(
        500, QStringLiteral(R"(<a href="https://evil.test">Click to fix your account</a><img src=x>)"));
    PlainTextLabel label(error.errorDescription());

    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_FALSE(label.openExternalLinks());
    EXPECT_EQ(label.text(), error.errorDescription());

    // What a rich-text label would have shown instead: the anchor text only.
    QTextDocument rich;
    rich.setHtml(error.errorDescription());
    EXPECT_NE(rich.toPlainText(), label.text());

    label.setText(QStringLiteral("<b>bold?</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

} // namespace
