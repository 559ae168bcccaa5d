#pragma once

#include "model/AccountRestriction.h"
#include "model/RichTextDocument.h"
#include "notes/RichNoteEditorValues.h"
#include "notes/RichTextSelection.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BorderlessButton;
class LineSymbol;
class PlainTextLabel;
class QLabel;
class QScrollArea;
class RichNoteEditor;

// The quick note of a recording, docked under a page's captions: a 36-point header with the
// note's title, Open and the collapse chevron, and while expanded the note's editor. It
// shows the state it is given and reports every action; the dock (QuickNoteDock) binds it
// to the window's quick-note drafts and the model.
//
// One accessibility container, "Quick note". Main thread only.
class QuickNotePanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickNotePanel)

public:
    static constexpr int headerHeight = 36;

    struct State
    {
        // The quick note's title; none while the recording has no quick note.
        std::optional<QString> title;
        bool isCollapsed = false;
        RichTextDocument document = RichTextDocument::withBlocks(RichTextDocument::emptyBlocks());
        RichTextSelection selection;
        // The panel's height less its header.
        int editorHeight = 0;
        // Open is offered only for an existing quick note.
        bool canOpen = false;
        // What refuses new notes, while the recording has no quick note.
        std::optional<AccountRestriction> newNoteRestriction;
    };

    explicit QuickNotePanel(QWidget *parent = nullptr);
    ~QuickNotePanel() override;

    // "Type to take a note…", or why new notes are refused.
    [[nodiscard]] static QString placeholderText(const std::optional<AccountRestriction> &restriction);

    void setState(const State &state);
    [[nodiscard]] const State &state() const { return m_state; }
    // None on a recording's page: stamps are for the running recording only.
    void setParagraphStamp(std::function<std::optional<RichNoteStamp>()> provider);
    void setLinkHandling(std::optional<RichNoteLinkHandling> handling);

    [[nodiscard]] RichNoteEditor *editor() const { return m_editor; }
    [[nodiscard]] QWidget *editorArea() const;
    [[nodiscard]] BorderlessButton *openButton() const { return m_open; }
    [[nodiscard]] BorderlessButton *collapseButton() const { return m_collapse; }
    [[nodiscard]] QLabel *titleLabel() const;
    [[nodiscard]] QLabel *placeholderLabel() const { return m_placeholder; }

Q_SIGNALS:
    // The chevron asks for the other state.
    void collapseRequested(bool collapsed);
    void openRequested();
    void documentEdited(const RichTextDocument &document);
    void selectionEdited(const RichTextSelection &selection);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshColors();
    void refreshTitle();

    State m_state;
    LineSymbol *m_symbol;
    QLabel *m_heading;
    PlainTextLabel *m_title;
    BorderlessButton *m_open;
    BorderlessButton *m_collapse;
    QScrollArea *m_scroll;
    RichNoteEditor *m_editor;
    QLabel *m_placeholder;
};

// The strip over the panel's top edge that resizes it: a drag asks for the height it
// started from less the drag's vertical travel (up makes the panel taller); assistive
// software and the arrow keys step it by 40 points. "Quick note height", its value in
// whole points. Main thread only.
class QuickNoteResizeHandle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickNoteResizeHandle)

public:
    static constexpr int stripHeight = 8;

    explicit QuickNoteResizeHandle(QWidget *parent = nullptr);
    ~QuickNoteResizeHandle() override;

    // The panel's current height.
    void setPanelHeight(double height);
    [[nodiscard]] double panelHeight() const { return m_height; }
    // "200 points": the height's whole points.
    [[nodiscard]] QString valueText() const;
    // One accessibility step up or down.
    void increment();
    void decrement();

Q_SIGNALS:
    void resizeRequested(double height);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double m_height = 0;
    // While a drag runs: where it began and the panel height then.
    std::optional<double> m_startHeight;
    double m_pressY = 0;
};
