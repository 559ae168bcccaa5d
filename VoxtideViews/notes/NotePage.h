#pragma once

#include "kit/KeyboardFocus.h"

#include <QString>
#include <QWidget>

class NotesPanel;
class WorkbenchWindow;

// The page the detail column shows for a note: the notes panel on the page background.
// Whenever the navigation puts a note on top, the page asks the window to show that note
// (the note being edited is written first) with the keyboard focus in its text. Main thread
// only; the window outlives it.
class NotePage final : public QWidget, public FocusHome
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotePage)

public:
    explicit NotePage(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~NotePage() override;

    [[nodiscard]] NotesPanel *panel() const { return m_panel; }
    // The note's text.
    [[nodiscard]] QWidget *focusHome() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void navigationChanged();

    WorkbenchWindow &m_window;
    NotesPanel *m_panel;
    QString m_shownNoteID;
};
