#pragma once

#include "captions/CaptionStyle.h"
#include "captions/CaptionTimelinePair.h"
#include "model/LanguageCode.h"
#include "shell/LiveSessionPhase.h"

#include <QString>

#include <optional>
#include <span>

struct WorkbenchCommandActions;

// What the floating captions window shows, rebuilt from the model and the preferences on
// every update. The rows are the model's live caption rows, borrowed until they next
// change; equality compares them row by row like every other field.
struct CaptionsPanelState
{
    LiveSessionPhase phase = LiveSessionPhase::idle;
    std::span<const CaptionTimelinePair> pairs; // while recording; else empty
    LanguageCode sourceLanguage = LanguageCode::english;
    LanguageCode targetLanguage = LanguageCode::english;
    QString audioSourceName;
    qint64 elapsedMs = 0;
    std::optional<QString> restrictionHelp; // "<title>: <reason>" of a restriction blocking a start
    CaptionStyle style;
    bool isPinned = false; // effective: the wish to stay on top, once the window is configured
    bool canPin = false;   // the window has been configured
};

// The card's controls, worded and enabled for a state and the actions it acts through:
// the formatting the card's widgets only copy.
struct CaptionsPanelControls
{
    struct Button
    {
        QString title;
        QString symbol;
        QString toolTip;
        QString accessibleName;
        bool isEnabled = true;
        bool isDestructive = false;

        friend bool operator==(const Button &, const Button &) = default;
    };

    Button idleStart;
    // The bar's Start/Stop; replaced by the finishing indicator while finishing.
    bool showsFinishing = false;
    Button startStop;
    Button pause;
    QString elapsedText;
    QString elapsedToolTip;
    QString elapsedAccessibleName;
    Button pin;
    Button close;
    // The caption list as one element for assistive technology.
    QString captionsAccessibleName;

    [[nodiscard]] static CaptionsPanelControls make(const CaptionsPanelState &state,
                                                    const WorkbenchCommandActions &actions);

    static constexpr QStringView finishingText = u"Finishing…";
    static constexpr QStringView finishingToolTip = u"Waiting for the last captions and the AI outline";
};

