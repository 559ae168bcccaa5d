#pragma once

#include "model/RichTextDocument.h"
#include "notes/RichNoteEditorValues.h"
#include "notes/RichTextSelection.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMimeData;
class RichTextReadBack;

// The note editor: a QTextEdit that shows a RichTextDocument through the rich-text mapping
// and reads every edit back into a document. The owner binds a document (setDocument) and
// takes the edited one from documentEdited; the text is rendered afresh only when the
// owner's document differs from the one the text already stands for, so an edit costs one
// read-back and no rendering, and the read-back parses only the blocks the edit touched.
//
// Beside that: paragraph stamps put at the start of each newly written line, link clicks
// routed through the link handling under NoteLinkPolicy, link tool tips and names, the
// accessibility texts, a focus request, height fitting, and pastes that keep only what a
// note can hold. Typing, Return, deletion and paste are QTextEdit's own editing.
// Main thread only.
class RichNoteEditor final : public QTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichNoteEditor)

public:
    explicit RichNoteEditor(QWidget *parent = nullptr);
    ~RichNoteEditor() override;

    // The bound document. Setting one that differs from what the text stands for renders
    // it and keeps the selection as far as the new text allows.
    void setDocument(const RichTextDocument &document);
    [[nodiscard]] const RichTextDocument &noteDocument() const { return m_rendered; }

    // The bound selection; written by the editor on every selection change of the user,
    // applied (clamped) when the document is rendered afresh.
    void setSelection(const RichTextSelection &selection) { m_selection = selection; }
    [[nodiscard]] RichTextSelection selection() const { return m_selection; }

    // While true, the editor takes the keyboard focus once it is shown in a window, then
    // calls `onFocused`.
    void setRequestsFocus(bool requests, std::function<void()> onFocused = {});
    // Asked after each completed edit; no provider or no stamp means no stamping.
    void setParagraphStamp(std::function<std::optional<RichNoteStamp>()> provider);
    // None: links open by NoteLinkPolicy alone.
    void setLinkHandling(std::optional<RichNoteLinkHandling> handling);
    // Also switches on height fitting.
    void setMinimumTextHeight(std::optional<int> height);
    void setTextAccessibility(const std::optional<RichNoteTextAccessibility> &accessibility);
    void setEditable(bool editable);
    [[nodiscard]] bool isEditable() const { return !isReadOnly(); }

    // Follows a link as a click does; whether something handled it.
    bool openLink(const QUrl &url);
    // The named links of the text in order of first appearance: what assistive software is
    // offered as actions (each opens its link).
    [[nodiscard]] const std::vector<std::pair<QString, QUrl>> &linkActions() const { return m_linkActions; }
    // Puts `stamp` at `position`, followed by a space; false when the position is not
    // inside the text or the stamp's link is not a URL.
    bool insertStamp(const RichNoteStamp &stamp, int position);
    // The height the text needs at `width`.
    [[nodiscard]] int fittingHeight(int width);

    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void documentEdited(const RichTextDocument &document);
    void noteSelectionChanged(const RichTextSelection &selection);

protected:
    [[nodiscard]] QMimeData *createMimeDataFromSelection() const override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void textChanged();
    void userSelectionChanged();
    void settle();
    void noteUnsettledChange(int position, int removed, int added);
    void scheduleFocus();
    void recolorLinks();
    [[nodiscard]] QColor linkColor() const;
    [[nodiscard]] bool hasMarkedText() const;
    [[nodiscard]] RichTextSelection currentSelection() const;

    RichTextReadBack *m_readBack = nullptr;
    RichTextDocument m_rendered;
    RichTextSelection m_selection;
    bool m_updating = false;
    QString m_settledText;
    std::vector<std::pair<QString, QUrl>> m_linkActions;
    std::vector<QUrl> m_actionUrls;
    QStringList m_actionHrefs;
    std::optional<std::pair<int, int>> m_unsettledRange; // positions changed since the last settling
    bool m_requestsFocus = false;
    bool m_focusScheduled = false;
    std::function<void()> m_onFocused;
    std::function<std::optional<RichNoteStamp>()> m_paragraphStamp;
    std::optional<RichNoteLinkHandling> m_linkHandling;
    std::optional<int> m_minimumHeight;
    std::optional<RichNoteTextAccessibility> m_accessibility;
    QString m_pressedAnchor;
    QPoint m_pressPosition;
};
