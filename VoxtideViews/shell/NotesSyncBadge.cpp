/*
 * Shows how the notes' sync stands as a symbol and a caption. The constructor builds the row and
 * fills it once; after that a change of the notes area or of the palette schedules a refresh,
 * which reads the badge, the error and the colours anew. No sync state is kept between refreshes.
 */
#include "shell/NotesSyncBadge.h"

#include "kit/LineSymbol.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "notes/NoteSyncBadge.h"
#include "notes/WorkbenchNotesState.h"
#include "style/WorkbenchStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

NotesSyncBadge::NotesSyncBadge(const WorkbenchNotesState &notes, QWidget *parent)
    : QWidget(parent)
    , m_notes(notes)
    , m_symbol(new LineSymbol(this))
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("notes-sync-badge"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(4);
    const QFont caption = textStyleFont(TextStyle::caption);
    m_symbol->setFont(caption);
    m_label->setFont(caption);
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_symbol);
    row->addWidget(m_label);
    connect(&m_notes, &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    refresh();
}

NotesSyncBadge::~NotesSyncBadge() = default;

QString NotesSyncBadge::shortLabel() const
{
    return m_label->text();
}

void NotesSyncBadge::refresh()
{
    const NoteSyncBadge badge = NoteSyncBadge::of(m_notes);
    const std::optional<QString> &error = m_notes.noteSyncError.get();
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    // The error alone decides the colour. The warning colour is used as it is, while the muted
    // shade has to be resolved for the current appearance and contrast.
    const StyleColor color = error ? WorkbenchStyle::warning()
                                   : WorkbenchStyle::notesMutedShade().resolved(environment.appearance(),
                                                                                environment.increasedContrast());
    m_symbol->setSymbol(badge.symbol, 0.8);
    m_symbol->setColor(color);
    if (m_label->text() != badge.shortLabel)
        m_label->setText(badge.shortLabel);
    setTextColor(m_label, ViewEnvironment::color(color));
    // Without an error this is empty, which takes away the tool tip of an earlier failure.
    const QString help = error.value_or(QString());
    if (toolTip() != help)
        setToolTip(help);
    if (accessibleName() != badge.longLabel)
        setAccessibleName(badge.longLabel);
}

void NotesSyncBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours were resolved at the last refresh, so a new palette needs another one.
    if (event->type() == QEvent::PaletteChange)
        m_refresh->schedule();
}
