#pragma once

// What the red pop-up card tests share: a stage exactly as large as a card in its
// sheet, and what a person would see of a button or a text there.

#include "kit/PlainTextLabel.h"
#include "kit/RedPopupCard.h"
#include "kit/RedPopupSheet.h"
#include "style/StyleColor.h"
#include "support/ScreenshotStage.h"

#include <QAbstractButton>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// A card shown at the sheet's width and the height it asks for there.
template <typename Card>
struct CardStage
{
    Card *card;
    std::unique_ptr<ScreenshotStage> stage;

    explicit CardStage(Card *card)
        : card(card)
        , stage(std::make_unique<ScreenshotStage>(QSize(RedPopupSheet::width, card->heightForWidth(RedPopupSheet::width))))
    {
        stage->setContent(card, Qt::Alignment());
    }
};

// Seen and usable: shown within the window and enabled.
[[nodiscard]] inline bool isUsable(const QAbstractButton *button)
{
    return button->isVisibleTo(button->window()) && button->isEnabled();
}

// The colour a person sees at `point` of `widget`.
[[nodiscard]] inline QColor colorOn(const QImage &image, const QWidget &widget, QPointF point)
{
    return ScreenshotStage::colorAt(image, QPointF(widget.mapTo(widget.window(), point.toPoint())));
}

[[nodiscard]] inline bool isNear(const QColor &seen, StyleColor expected, int tolerance = 3)
{
    return std::abs(seen.red() - qRound(expected.red * 255)) <= tolerance
        && std::abs(seen.green() - qRound(expected.green * 255)) <= tolerance
        && std::abs(seen.blue() - qRound(expected.blue * 255)) <= tolerance;
}

// A label that shows what it holds, character for character, wrapping within the card
// and not cut off.
inline void expectShownAsPlainText(const PlainTextLabel &label, const QString &text)
{
    EXPECT_EQ(label.text(), text);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_TRUE(label.isVisibleTo(label.window()));
    EXPECT_GE(label.height(), label.heightForWidth(label.width())) << text.toStdString();
    EXPECT_LE(label.geometry().right(), RedPopupSheet::width - RedPopupCard::bodyPadding) << text.toStdString();
}

// The header band and the texts of a red pop-up card, as a person sees them.
inline void expectCardShows(const QImage &image, const RedPopupCard &card, const QString &title,
                            const QString &reason, const QString &explanation)
{
    expectShownAsPlainText(*card.titleLabel(), title);
    expectShownAsPlainText(*card.reasonLabel(), reason);
    expectShownAsPlainText(*card.explanationLabel(), explanation);
    // The band spans the card's width in the red of restrictions, in both appearances.
    const QWidget &band = *card.band();
    EXPECT_EQ(band.width(), RedPopupSheet::width);
    const StyleColor red = StyleColor::fromRGB255(196, 31, 41);
    EXPECT_TRUE(isNear(colorOn(image, band, QPointF(2, 2)), red));
    EXPECT_TRUE(isNear(colorOn(image, band, QPointF(band.width() - 3, band.height() - 3)), red));
    EXPECT_EQ(card.titleLabel()->geometry().top(), RedPopupCard::bandVerticalPadding);
}
