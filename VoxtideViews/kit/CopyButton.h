#pragma once

#include "foundation/DelayedCalls.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QVariantAnimation;
class WorkbenchButton;

// A small secondary button that puts a text on the clipboard and confirms it: its label
// turns from "Copy" to "Copied" (both with the copy symbol, stacked so that the button keeps
// the width of the wider one), the screen reader hears "Copied", and the label turns back
// 1.5 s after the last click. The text is asked for at the moment of copying, so a caller
// may build it lazily (the Markdown of an outline, a mind map, a summary).
//
// Main thread only.
class CopyButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CopyButton)

public:
    using TextSource = std::function<QString()>;

    static constexpr int copiedDurationMs = 1500;

    // `help` is the button's tooltip and accessibility label ("Copy the outline as
    // Markdown"). `delayedCalls` times the confirmation and outlives the button; null for
    // Qt's timers.
    CopyButton(const QString &help, TextSource text, DelayedCalls *delayedCalls = nullptr,
               QWidget *parent = nullptr);
    ~CopyButton() override;

    [[nodiscard]] WorkbenchButton &button() const { return *m_button; }

    // How many times this button has copied.
    [[nodiscard]] int copies() const { return m_copies; }
    // Whether the confirmation shows (the label fades towards it).
    [[nodiscard]] bool showsCopied() const { return m_showsCopied; }
    // How far the label has faded from "Copy" (0) to "Copied" (1).
    [[nodiscard]] qreal copiedOpacity() const { return m_copiedOpacity; }

    // For tests: how long the confirmation stays after the last click, from the next click
    // on.
    void setCopiedDuration(int milliseconds);

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // After the text went to the clipboard.
    void copied();

private:
    class Label;

    void copy();
    void setShowsCopied(bool shows);

    WorkbenchButton *m_button = nullptr;
    Label *m_label = nullptr;
    TextSource m_text;
    int m_copies = 0;
    bool m_showsCopied = false;
    qreal m_copiedOpacity = 0;
    std::unique_ptr<DelayedCalls> m_ownDelayedCalls;
    DelayedCalls &m_delayedCalls;
    std::chrono::milliseconds m_copiedDuration{copiedDurationMs};
    // The end of the confirmation of the last click; replacing it cancels the one before.
    std::unique_ptr<DelayedCalls::Pending> m_reset;
    QVariantAnimation *m_fade = nullptr;
};
