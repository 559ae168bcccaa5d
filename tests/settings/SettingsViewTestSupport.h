#pragma once

// What the settings view tests read off a form as a person would: the texts on screen and
// whether any wrapped text lost lines.

#include "model/Appearance.h"
#include "support/ScreenshotStage.h"

#include <QLabel>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace SettingsViewTest {

// The texts a person can read in `root`, top to bottom.
inline QStringList visibleTexts(const QWidget &root)
{
    QList<const QLabel *> labels;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            labels.append(label);
    }
    std::stable_sort(labels.begin(), labels.end(), [&root](const QLabel *a, const QLabel *b) {
        return a->mapTo(&root, QPoint(0, 0)).y() < b->mapTo(&root, QPoint(0, 0)).y();
    });
    QStringList texts;
    for (const QLabel *label : labels)
        texts.append(label->text());
    return texts;
}

// A wrapping label shorter than its text needs cuts lines off.
inline void expectNoTextCut(const QWidget &root)
{
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&root) && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
}

} // namespace SettingsViewTest
