/*
 * Hosts the notes panel as a page and turns navigation changes into requests to the window. Each
 * change signal, and the constructor once, runs navigationChanged, which compares the top of the
 * path with the note id it remembers and asks the window only when another note has come up.
 */
#include "notes/NotePage.h"

#include "kit/ViewEnvironment.h"
#include "notes/NotesPanel.h"
#include "notes/RichNoteEditor.h"
#include "shell/WorkbenchWindow.h"
#include "style/WorkbenchStyle.h"
#include "workbench/WorkbenchNavigator.h"

#include <QPainter>
#include <QVBoxLayout>

NotePage::NotePage(WorkbenchWindow &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_panel(new NotesPanel(window, this))
{
    // Qt erases nothing behind an opaque widget, so paintEvent has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Note"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_panel);
    connect(&m_window.navigation(), &WorkbenchNavigator::changed, this, &NotePage::navigationChanged);
    navigationChanged();
}

NotePage::~NotePage() = default;

QWidget *NotePage::focusHome() const
{
    return m_panel->editor();
}

void NotePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(WorkbenchStyle::paperShade()));
}

void NotePage::navigationChanged()
{
    const QList<WorkbenchDetail> &path = m_window.navigation().navigation().path;
    if (path.isEmpty() || path.last().kind != WorkbenchDetail::Kind::note) {
        // Forgetting the id here makes the same note count as new when it comes back on top.
        m_shownNoteID.clear();
        return;
    }
    if (path.last().id == m_shownNoteID)
        return;
    m_shownNoteID = path.last().id;
    // A note opens with the keyboard in its text, not on whatever control of the page
    // (a formatting button) the focus would fall to as the page comes up.
    m_window.setNoteEditorFocusID(m_shownNoteID);
    m_window.showNote(m_shownNoteID);
}
