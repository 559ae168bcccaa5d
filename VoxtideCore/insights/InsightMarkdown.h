#pragma once

#include "captions/CaptionTimelinePair.h"
#include "insights/LiveOutlineWording.h"
#include "model/LanguageCode.h"
#include "model/LiveOutline.h"
#include "model/RecordingInsightResult.h"

#include <QList>
#include <QString>

#include <span>

// The Markdown of a recording's insights, its live outline and its transcript: the one
// source of these texts for the exports, the copies and the copy buttons. Pure functions;
// the texts are taken as the service wrote them, neither trimmed nor escaped.

// The "[mm:ss]" stamps of the references in order, joined with a space; "" for none.
[[nodiscard]] QString referenceStamps(const QList<RecordingInsightReference> &references);

// Title heading at `headingLevel`, subtitle, overview, topics and the numbered sections
// with their bodies and stamps, one level below the title; blocks apart by an empty line.
[[nodiscard]] QString summaryMarkdown(const RecordingInsightResult &result, int headingLevel);

// A "Mind map" heading at `headingLevel` over the map's nodes as a nested list, every node
// once, depth first from the root; the heading alone for a map without nodes.
[[nodiscard]] QString mindMapMarkdown(const RecordingInsightResult &result, int headingLevel);

// "3. Heading [01:00 – 02:30]" for the paragraph numbered `number`; the heading when it has one.
[[nodiscard]] QString markdownHeading(const LiveOutlineParagraph &paragraph, int number);

// The level's chip when it has one, the point's stamp and its text, apart by spaces.
[[nodiscard]] QString markdownLine(const LiveOutlinePoint &point, LiveOutlineTagMeaning meaning,
                                   LiveOutlineWording wording);

// "## AI outline", each paragraph under its numbered heading (prose of its plain points,
// then a list of its flagged ones), and the terms, when there are any.
[[nodiscard]] QString outlineMarkdown(const LiveOutline &outline, LiveOutlineWording wording);

// "## Transcript · <language>" over one list item per caption row, its translation indented
// under its source; "No captions." without rows.
[[nodiscard]] QString transcriptMarkdown(std::span<const CaptionTimelinePair> pairs, LanguageCode language);
