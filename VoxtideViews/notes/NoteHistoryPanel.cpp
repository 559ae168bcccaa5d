/*
 * Lists the saved revisions of the shown note and restores the one chosen. Each change of the
 * notes state schedules a refresh, which copies the history into the list model, picks the page to
 * show and checks whether the note itself has changed; if so, the history is loaded again after a
 * delay, or at the next show when the panel is hidden. The rows are painted by a delegate, not
 * made of widgets, so painting, measuring and hit testing share the same geometry helpers. A key,
 * a click and a screen reader's action all emit restoreRequested, which ends in the panel's
 * restore.
 */
#include "notes/NoteHistoryPanel.h"

#include "kit/AccessibleItemViewList.h"
#include "kit/AccessibleViewRow.h"
#include "kit/FinishingIndicator.h"
#include "kit/KeyboardFocus.h"
#include "kit/LineLimitedText.h"
#include "kit/LineSymbol.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "notes/NoteViewParts.h"
#include "notes/NotesModel.h"
#include "style/WorkbenchStyle.h"
#include "workbench/WorkbenchModel.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One string for the painted word, the measured width and the accessible action's name, which
// doAction compares with it.
const QString restoreTitle = QStringLiteral("Restore");

QFont fontOf(TextStyle style, bool semibold = false)
{
    QFont font = textStyleFont(style);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// The row's text wrapped into `width`, at most four lines; the last line ends in "…" when
// more would follow.
struct WrappedText
{
    QStringList lines;
    int height = 0;
};

// The height counts whole line spacings, the same step paint moves down by for each line: three
// lines at a spacing of 15 give 45. Text that yields no lines has a height of 0.
WrappedText wrapText(const QString &text, const QFont &font, int width)
{
    WrappedText wrapped;
    wrapped.lines = lineLimitedLines(text, font, width, NoteHistoryRowsView::textLines);
    wrapped.height = static_cast<int>(wrapped.lines.size()) * QFontMetrics(font).lineSpacing();
    return wrapped;
}

// Measures and paints one row. Everything paint draws must be counted in cardHeight with the same
// fonts and gaps, or text would run out of its card and the restore rectangle would miss the
// painted word.
class NoteHistoryDelegate final : public QStyledItemDelegate
{
public:
    explicit NoteHistoryDelegate(NoteHistoryRowsView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The option may come without a width, for instance before a layout; the viewport's width
        // is then what the row will get. The width matters because the height depends on how the
        // text wraps.
        const int width = option.rect.width() > 0 ? option.rect.width() : m_view->viewport()->width();
        return QSize(width, cardHeight(m_view->historyModel().entry(index.row()), width)
                                + NoteHistoryRowsView::rowSpacing);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const NoteRevisionSnapshot &entry = m_view->historyModel().entry(index.row());
        const ViewEnvironment &environment = ViewEnvironment::of(m_view);
        const bool dark = environment.isDark();
        // The row's bottom strip is the gap to the next card. It belongs to the row's height but
        // is left unpainted.
        const QRect card = option.rect.adjusted(0, 0, 0, -NoteHistoryRowsView::rowSpacing);
        // The view paints all its rows with one painter, so the pen, font and hints set here are
        // put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter->fillPath(shape, dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
        painter->setPen(QPen(dark ? QColor(255, 255, 255, 61) : QColor(0, 0, 0, 56), 1));
        painter->drawPath(shape);
        // Just the current row of a focused view gets the ring, as there is no selection to show
        // where the keyboard is.
        if (m_view->hasFocus() && m_view->currentIndex() == index)
            paintKeyboardFocusRing(*painter, QRectF(card), 8);

        const QRect inner = card.adjusted(NoteHistoryRowsView::rowPadding, NoteHistoryRowsView::rowPadding,
                                          -NoteHistoryRowsView::rowPadding, -NoteHistoryRowsView::rowPadding);
        const QColor primary = environment.labelColor(ViewEnvironment::LabelLevel::primary);
        const QColor muted = environment.color(WorkbenchStyle::mutedShade());
        int y = inner.top();

        const QFont revision = fontOf(TextStyle::subheadline, true);
        const int firstHeight = QFontMetrics(revision).height();
        painter->setFont(revision);
        painter->setPen(primary);
        painter->drawText(QRect(inner.left(), y, inner.width(), firstHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          NoteHistoryListModel::revisionText(entry));
        painter->setFont(fontOf(TextStyle::caption));
        painter->setPen(muted);
        // In the same rectangle as the revision, aligned to the other edge, so both share the
        // first line.
        painter->drawText(QRect(inner.left(), y, inner.width(), firstHeight), Qt::AlignRight | Qt::AlignVCenter,
                          noteVersionTimeText(entry.recordedAt));
        y += firstHeight + NoteHistoryRowsView::lineSpacing;

        const QFont body = fontOf(TextStyle::caption);
        const WrappedText text = wrapText(NoteHistoryListModel::bodyText(entry), body, inner.width());
        painter->setFont(body);
        painter->setPen(environment.labelColor(ViewEnvironment::LabelLevel::secondary));
        // The lines are drawn one by one as wrapped, not as a block, so that Qt does not wrap them
        // again in another way than they were measured.
        const int step = QFontMetrics(body).lineSpacing();
        for (const QString &line : text.lines) {
            painter->drawText(QRect(inner.left(), y, inner.width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += step;
        }
        y += NoteHistoryRowsView::lineSpacing;

        const int lastHeight = lastLineHeight();
        painter->setFont(fontOf(TextStyle::caption2));
        painter->setPen(muted);
        painter->drawText(QRect(inner.left(), y, inner.width(), lastHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          NoteHistoryListModel::originText(entry));
        painter->setFont(fontOf(TextStyle::caption, true));
        painter->setPen(primary);
        // y is now the top of the last line, the value restoreRect finds from the bottom of the
        // card instead.
        painter->drawText(restoreRectIn(inner, y), Qt::AlignRight | Qt::AlignVCenter, restoreTitle);
        painter->restore();
    }

    // The card's height for a row `width` wide.
    [[nodiscard]] static int cardHeight(const NoteRevisionSnapshot &entry, int width)
    {
        // The text wraps inside the padding on both sides, so the wrapping must use this width and
        // not the row's.
        const int inner = width - 2 * NoteHistoryRowsView::rowPadding;
        // Adds up in the order paint goes down the card: padding, first line, gap, wrapped text,
        // gap, last line, padding. The gap between rows is not included; sizeHint adds it.
        return 2 * NoteHistoryRowsView::rowPadding + QFontMetrics(fontOf(TextStyle::subheadline, true)).height()
               + NoteHistoryRowsView::lineSpacing
               + wrapText(NoteHistoryListModel::bodyText(entry), fontOf(TextStyle::caption), inner).height
               + NoteHistoryRowsView::lineSpacing + lastLineHeight();
    }
    [[nodiscard]] static int lastLineHeight()
    {
        // The origin and the restore word differ in font but share this line, so the taller of the
        // two decides.
        return std::max(QFontMetrics(fontOf(TextStyle::caption2)).height(),
                        QFontMetrics(fontOf(TextStyle::caption, true)).height());
    }
    // "Restore" at the trailing edge of the last line, whose top is `y`.
    [[nodiscard]] static QRect restoreRectIn(const QRect &inner, int y)
    {
        // The 8 extra pixels widen the area that takes a click; the word is right-aligned, so they
        // lie before it.
        const int width = QFontMetrics(fontOf(TextStyle::caption, true)).horizontalAdvance(restoreTitle) + 8;
        // QRect::right() is the last pixel inside, hence the + 1: an inner rectangle from 10, 200
        // wide, has its right at 209, and a width of 60 then starts at 150 and ends at 209.
        return QRect(inner.right() - width + 1, y, width, lastLineHeight());
    }

private:
    NoteHistoryRowsView *m_view;
};

// One revision to a screen reader: its number and time as name, its text and origin as
// description, and its one action, "Restore".
class NoteHistoryRowAccessible final : public AccessibleViewRow<AccessibleListItem, NoteHistoryRowsView>,
                                       public QAccessibleActionInterface
{
public:
    using AccessibleViewRow::AccessibleViewRow;

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        // A screen reader may hold on to a row after the list was reset, so the row is checked
        // before its entry is read.
        if (!isValid())
            return {};
        const NoteRevisionSnapshot &entry = view()->historyModel().entry(row());
        if (t == QAccessible::Name)
            return NoteHistoryListModel::revisionText(entry) + QStringLiteral(", ") + noteVersionTimeText(entry.recordedAt);
        if (t == QAccessible::Description)
            return NoteHistoryListModel::bodyText(entry) + QStringLiteral(". ") + NoteHistoryListModel::originText(entry);
        return {};
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid();
        state.focusable = true;
        // The view keeps the real focus; a row counts as focused when it is the current one of a
        // focused view.
        state.focused = isValid() && view()->hasFocus() && view()->currentIndex().row() == row();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the caller gets a void pointer and reads it as the action interface,
        // which sits at another address within the object than the other base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override { return {restoreTitle}; }
    [[nodiscard]] QString localizedActionName(const QString &name) const override { return name; }
    [[nodiscard]] QString localizedActionDescription(const QString &name) const override { return name; }
    // Emits the same signal as a key or a click, so a restore from a screen reader takes the same
    // path and checks.
    void doAction(const QString &name) override
    {
        if (isValid() && name == restoreTitle)
            Q_EMIT view()->restoreRequested(row());
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// Qt asks the installed factories with the class name of an object. A null answer for other
// classes lets it go on to the next factory, and the widget check comes before the cast, which is
// unchecked.
QAccessibleInterface *historyRowsFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("NoteHistoryRowsView") && object && object->isWidgetType()) {
        auto *rows = static_cast<NoteHistoryRowsView *>(object);
        return new AccessibleItemViewList(rows, [rows](int row) { return new NoteHistoryRowAccessible(rows, row); });
    }
    return nullptr;
}

} // namespace

// --- the list ------------------------------------------------------------------------------

int NoteHistoryListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant NoteHistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const NoteRevisionSnapshot &row = entry(index.row());
    // The same words as the row's accessible name, so both ways of reading a row agree.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return revisionText(row) + QStringLiteral(", ") + noteVersionTimeText(row.recordedAt);
    if (role == Qt::AccessibleDescriptionRole)
        return bodyText(row);
    return {};
}

void NoteHistoryListModel::setEntries(const std::vector<NoteRevisionSnapshot> &entries)
{
    // Refreshes come for any change of the notes state. Without this test each would reset the
    // model and send the current row back to the first.
    if (entries == m_entries)
        return;
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

QString NoteHistoryListModel::revisionText(const NoteRevisionSnapshot &entry)
{
    return QStringLiteral("Revision ") + QString::number(entry.note.revision);
}

QString NoteHistoryListModel::bodyText(const NoteRevisionSnapshot &entry)
{
    return entry.note.plainText.isEmpty() ? QStringLiteral("Empty note") : entry.note.plainText;
}

QString NoteHistoryListModel::originText(const NoteRevisionSnapshot &entry)
{
    // A copy, because replace works in place and the entry is const: an origin "a_b" becomes "a
    // b".
    QString origin = entry.origin;
    return origin.replace(u'_', u' ');
}

// --- the rows ------------------------------------------------------------------------------

NoteHistoryRowsView::NoteHistoryRowsView(NoteHistoryListModel &model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    // A function-local static, so the factory is installed once however many views are made, and
    // before this view is named below.
    static const bool installed = [] {
        QAccessible::installFactory(historyRowsFactory);
        return true;
    }();
    (void)installed;
    // The model first: naming the list tells the accessibility layer, which then makes the
    // list's interface, and that interface follows the rows of the model the view has.
    setModel(&model);
    setObjectName(QStringLiteral("noteHistoryRows"));
    setAccessibleName(QStringLiteral("History"));
    setItemDelegate(new NoteHistoryDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // Lays the rows out again when the width changes, which is needed because their heights depend
    // on it.
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    // The last row ends in its own gap of rowSpacing, so the bottom margin is smaller by that much
    // and the space below the last card comes to the same padding as elsewhere.
    setViewportMargins(NoteHistoryPanel::padding, NoteHistoryPanel::padding, NoteHistoryPanel::padding,
                       NoteHistoryPanel::padding - rowSpacing);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Connected after setModel, so it runs after the view's own handling of the reset, which
    // clears the current index. Return and Space then have a row to act on without an arrow key
    // first; an empty list is left with none.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model.rowCount() > 0)
            setCurrentIndex(m_model.index(0));
    });
}

NoteHistoryRowsView::~NoteHistoryRowsView() = default;

QRect NoteHistoryRowsView::restoreRect(int row) const
{
    const QRect area = visualRect(m_model.index(row));
    const QRect card = area.adjusted(rowPadding, rowPadding, -rowPadding, -rowPadding - rowSpacing);
    return NoteHistoryDelegate::restoreRectIn(card, card.bottom() + 1 - NoteHistoryDelegate::lastLineHeight());
}

void NoteHistoryRowsView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Without a current row these keys fall through to the base class, as all others do.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
        Q_EMIT restoreRequested(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void NoteHistoryRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The word is only painted, so a click on it is found by comparing the point with its
    // rectangle; elsewhere on the card the list handles the release as usual.
    if (event->button() == Qt::LeftButton && index.isValid()
        && restoreRect(index.row()).contains(event->position().toPoint())) {
        Q_EMIT restoreRequested(index.row());
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

// --- the panel -----------------------------------------------------------------------------

NoteHistoryPanel::NoteHistoryPanel(WorkbenchModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_rows(new NoteHistoryRowsView(m_list))
    , m_loading(new FinishingIndicator(QStringLiteral("Loading history…")))
    , m_body(new QStackedWidget(this))
    , m_refresh(new RefreshScheduler(this, [this] { refresh(); }))
{
    setObjectName(QStringLiteral("noteHistory"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(new NotesDivider(this));

    m_loading->setFont(textStyleFont(TextStyle::caption));
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(m_loading, 0, Qt::AlignCenter);
    m_empty = new QWidget;
    auto *emptyLayout = new QVBoxLayout(m_empty);
    auto *emptyText = new NotesMutedLabel(QStringLiteral("No saved revisions yet."), TextStyle::caption, m_empty);
    emptyText->setObjectName(QStringLiteral("noteHistoryEmpty"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyText, 0, Qt::AlignCenter);
    // The loading page must stay first: refresh selects it by index 0, the others by pointer.
    m_body->addWidget(loading);
    m_body->addWidget(m_rows);
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    connect(m_rows, &NoteHistoryRowsView::restoreRequested, this, &NoteHistoryPanel::restore);
    // Goes through the scheduler rather than straight to refresh, as the state may report several
    // changes in a row.
    connect(&model.notes().state(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    // Last, when all three pages exist, so the panel starts out matching what the state already
    // holds.
    refresh();
}

NoteHistoryPanel::~NoteHistoryPanel() = default;

QWidget *NoteHistoryPanel::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(10);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    auto *symbol = new LineSymbol(header);
    symbol->setSymbol(QStringLiteral("clock.arrow.circlepath"), 0.8);
    symbol->setFont(textStyleFont(TextStyle::headline));
    symbol->setColor(std::nullopt);
    auto *label = new QLabel(QStringLiteral("History"), header);
    label->setFont(textStyleFont(TextStyle::headline));
    label->setAccessibleName(QStringLiteral("History"));
    title->addWidget(symbol);
    title->addWidget(label);
    row->addLayout(title);
    row->addStretch(1);
    return header;
}

// Moves the panel to another note. The waiting reload and the stale mark belong to the note before
// and are dropped, and the new note's version is noted first, so that the next refresh does not
// take it for a change. The load is not quiet, so the loading page replaces the old note's rows.
void NoteHistoryPanel::showNote(const QString &noteID)
{
    if (noteID == m_noteID)
        return;
    m_noteID = noteID;
    m_pendingReload.reset();
    m_stale = false;
    m_seen = versionOf(noteID);
    load(false);
}

// A summary of what makes the history worth reading again: the note's revision and time and the
// ids of its conflicts. An empty id, or a note not in the list and without conflicts, gives the
// default version. Conflicts are gathered even when the note is not found.
NoteHistoryPanel::NoteVersion NoteHistoryPanel::versionOf(const QString &noteID) const
{
    NoteVersion version;
    if (noteID.isEmpty())
        return version;
    const WorkbenchNotesState &state = m_model.notes().state();
    for (const Note &note : state.notes.get()) {
        if (note.id == noteID) {
            version = NoteVersion{true, note.revision, note.updatedAt, {}};
            break;
        }
    }
    for (const NoteConflictSnapshot &conflict : state.noteConflicts.get()) {
        if (conflict.noteId == noteID)
            version.conflictIDs.append(conflict.id);
    }
    return version;
}

// Runs at every refresh and acts only when the version differs from the one last seen. It is noted
// at once, so one change starts one wait however many refreshes follow.
void NoteHistoryPanel::followShownNote()
{
    if (m_noteID.isEmpty())
        return;
    const NoteVersion now = versionOf(m_noteID);
    if (now == m_seen)
        return;
    m_seen = now;
    // Nobody sees a hidden panel, so the reload is put off to showEvent; many changes while hidden
    // then cost a single load.
    if (!isVisible()) {
        m_pendingReload.reset();
        m_stale = true;
        return;
    }
    // Every change starts the wait again, so that typing reloads once, after it.
    m_pendingReload = m_calls->schedule(reloadDelay, [this] {
        // The panel may have been hidden during the wait, so this is asked again.
        if (isVisible())
            load(true);
        else
            m_stale = true;
    });
}

// Loads the history of the shown note as the state has it now; when the note is not in the list,
// nothing starts. A quiet load keeps the rows on screen while it runs.
void NoteHistoryPanel::load(bool quiet)
{
    for (const Note &note : m_model.notes().state().notes.get()) {
        if (note.id == m_noteID) {
            // Set before the load begins, because a refresh while it is running reads it to choose
            // the page.
            m_quietLoad = quiet;
            QCoro::connect(m_model.notes().loadNoteHistory(note), this, [this] {
                m_quietLoad = false;
                // Chooses the page again with the flag cleared.
                m_refresh->schedule();
            });
            return;
        }
    }
}

// Makes up for a change missed while hidden. Without one, showing the panel again loads nothing.
void NoteHistoryPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_stale)
        return;
    m_stale = false;
    load(true);
}

void NoteHistoryPanel::restore(int row)
{
    // The row came with a signal, so it is checked against the list as it is now.
    if (row < 0 || row >= m_list.rowCount())
        return;
    const NoteRevisionSnapshot entry = m_list.entry(row);
    const std::vector<Note> &notes = m_model.notes().state().notes.get();
    const auto note = std::find_if(notes.begin(), notes.end(), [&](const Note &n) { return n.id == m_noteID; });
    // The revision is restored into the note as it currently stands, looked up by id; a note that
    // has left the list ends it here.
    if (note == notes.end())
        return;
    QCoro::connect(m_model.notes().restoreNoteRevision(entry, *note), this, [this](LibraryRestoreOutcome outcome) {
        if (outcome.kind == LibraryRestoreOutcome::Kind::restored) {
            // The restore read the history again itself, after the note changed.
            m_pendingReload.reset();
            // The restore changed the note itself. Taking its new version as seen keeps the next
            // refresh from scheduling one more reload for it.
            m_seen = versionOf(m_noteID);
            if (m_onRestored)
                m_onRestored();
        } else if (outcome.kind == LibraryRestoreOutcome::Kind::needsDestination) {
            // The note has no course to go back to, and the text depends on whether that course
            // can still be restored. Outcomes other than these two kinds change nothing in the
            // panel.
            m_model.account().bannerSink().report(
                outcome.originalDeleted
                    ? QStringLiteral("This note's course was deleted permanently. Move the note to another course to restore it.")
                    : QStringLiteral("This note's course is in Recently Deleted. Restore the course first, or move the note to another course."));
        }
    });
}

// Read from the page on screen, so there is no second record to keep in step with refresh.
NoteHistoryPanel::Body NoteHistoryPanel::body() const
{
    if (m_body->currentWidget() == m_rows)
        return Body::list;
    return m_body->currentWidget() == m_empty ? Body::empty : Body::loading;
}

void NoteHistoryPanel::refresh()
{
    // First, so that a change of the note is noticed even by a refresh that leaves the page as it
    // is.
    followShownNote();
    const WorkbenchNotesState &state = m_model.notes().state();
    m_list.setEntries(state.noteHistory.get());
    if (state.isLoadingNoteHistory.get()) {
        // A reload of the list shown leaves it where the reader and the keyboard are.
        if (!m_quietLoad || m_body->currentWidget() != m_rows)
            m_body->setCurrentIndex(0);
    } else
        m_body->setCurrentWidget(state.noteHistory.get().empty() ? m_empty : static_cast<QWidget *>(m_rows));
}
