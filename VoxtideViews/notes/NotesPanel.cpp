/*
 * Shows the selected note for editing, or an invitation to create one when none is selected. The
 * constructor builds the widgets once; from then on refresh copies the model's state into them,
 * scheduled by the change signals of the model and the window. Edits go the other way, from the
 * title field, the editor and the toolbar into the model. m_editorNoteID ties the two directions
 * together: it names the note whose text the editor holds, and an edit counts only while that is
 * still the selected note.
 */
#include "notes/NotesPanel.h"

#include "notes/NoteConflictNotice.h"

#include "app/AppSession.h"
#include "kit/AccessibleMenu.h"
#include "kit/BorderlessButton.h"
#include "kit/LineSymbol.h"
#include "kit/MenuPalette.h"
#include "kit/MenuSymbolIcon.h"
#include "kit/PlainTextLabel.h"
#include "kit/RoundedBorderField.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "model/LanguageCode.h"
#include "notes/NoteConflictNotice.h"
#include "notes/NoteLinkPolicy.h"
#include "notes/NoteViewParts.h"
#include "notes/RichNoteEditor.h"
#include "notes/RichNoteFormattingToolbar.h"
#include "recordings/RecordingTimestampLinks.h"
#include "shell/WorkbenchWindow.h"
#include "library/WorkbenchLibraryState.h"
#include "style/WorkbenchStyle.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/WorkbenchLog.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoroTask>

#include <exception>

namespace {

// The caller drops the task, and a QCoro coroutine runs on without it, so a failure has to be
// caught in here: it is logged, as there is nobody left to hand it to. The model is held by
// reference across the wait and must live until the reload ends.
QCoro::Task<void> reloadTrashedNotesUnawaited(WorkbenchModel &model)
{
    try {
        QCoro::Task<void> reloading = model.notes().reloadTrashedNotes();
        co_await std::move(reloading);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog) << "reloading the deleted notes failed:" << error.what();
    }
}

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new PlainTextLabel(text, parent);
    label->setFont(textStyleFont(TextStyle::caption));
    return label;
}

// The title doubles as the accessible name, so a screen reader says what the button shows.
BorderlessButton *captionButton(const QString &title, const QString &objectName, QWidget *parent)
{
    auto *button = new BorderlessButton(parent);
    button->setText(title);
    button->setFont(textStyleFont(TextStyle::caption, QFont::DemiBold));
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    return button;
}

} // namespace

NotesPanel::NotesPanel(WorkbenchWindow &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
{
    setAccessibleName(QStringLiteral("Notes"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(new NotesDivider(this));
    m_body = new QStackedWidget(this);
    m_scroll = new QScrollArea;
    // A container, not a stop of its own: Tab goes through the controls inside, and the
    // area follows the one in focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The column takes the viewport's width instead of scrolling sideways, which is what makes the
    // wrapping labels in it wrap.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(buildEditingColumn());
    // QScrollArea::setWidget turns the widget's background filling on, so it can only be turned
    // off after that call. With the viewport unfilled as well, the background behind the panel
    // shows through.
    m_scroll->widget()->setAutoFillBackground(false);
    m_body->addWidget(m_scroll);
    // The order of the two pages matters: refresh reaches the empty state as page 1 of the stack.
    m_body->addWidget(buildEmptyState());
    layout->addWidget(m_body, 1);

    WorkbenchModel &model = m_window.model();
    // These are the areas refresh reads: the notes themselves, whether a recording runs, the
    // account's restriction, the capture languages that stand in for an anchor's missing ones, and
    // the notebooks of the move menu. A new state read in refresh needs its area in this list, or
    // the panel goes on showing the old value.
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &model.notes().state(), &model.live().session(), &model.account().state(), &model.live().capture(),
             &model.library().state()})
        connect(area, &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&m_window, &WorkbenchWindow::noteEditorStateChanged, m_refresh, &RefreshScheduler::schedule);
    // Another note's document goes into the editor before the next key can reach it: a key
    // typed into the previous note's text must never land in the new note.
    connect(&model.notes().state(), &WorkbenchNotesState::noteDraftChanged, this, [this] {
        // The ids differ only until refresh has loaded the newly selected note. A draft change of
        // the note already in the editor, such as the one a keystroke causes, therefore skips the
        // immediate refresh and is left to the scheduled one.
        if (m_editorNoteID != m_window.model().notes().state().selectedNoteID.get()) {
            m_refresh->schedule();
            m_refresh->flush();
        }
    });
    // Comes last because it writes to widgets from all the builders above, and it gives the panel
    // its first contents without waiting for a change signal.
    refresh();
}

NotesPanel::~NotesPanel() = default;

// Formats an offset as minutes and seconds, dropping the rest of a second: 65,900 ms gives 65900 /
// 60000 = 1 and 65 % 60 = 5, so "01:05". Minutes are not folded into hours, so 3,725,000 ms reads
// "62:05", and a negative offset reads "00:00".
QString NotesPanel::offsetText(qint64 offsetMs)
{
    const qint64 offset = std::max<qint64>(0, offsetMs);
    return QString::asprintf("%02lld:%02lld", offset / 60000, (offset / 1000) % 60);
}

void NotesPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours are set on each label and symbol by refresh, so a new palette needs another run
    // of it.
    if (event->type() == QEvent::PaletteChange)
        m_refresh->schedule();
}

bool NotesPanel::showsEditor() const
{
    return m_body->currentWidget() == m_scroll;
}

// Builds the title block and the three buttons once. What varies is left to refresh: the subtitle,
// the tooltip and enabled state of the new-note button, the colour of the trash button, and the
// visibility and menu of the move button.
QWidget *NotesPanel::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(10);

    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *book = new LineSymbol(header);
    book->setSymbol(QStringLiteral("book.closed"), 0.8);
    book->setFont(textStyleFont(TextStyle::headline));
    book->setColor(std::nullopt);
    auto *title = new QLabel(QStringLiteral("Notes"), header);
    title->setFont(textStyleFont(TextStyle::headline));
    titleRow->addWidget(book);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleBlock->addLayout(titleRow);
    m_subtitle = captionLabel(QString(), header);
    m_subtitle->setObjectName(QStringLiteral("notes-panel-subtitle"));
    titleBlock->addWidget(m_subtitle);
    row->addLayout(titleBlock, 1);

    m_newNote = new BorderlessButton(header);
    m_newNote->setSymbol(QStringLiteral("note.text.badge.plus"), 0.9);
    m_newNote->setAccessibleName(QStringLiteral("New note"));
    m_newNote->setObjectName(QStringLiteral("new-note-detail"));
    connect(m_newNote, &QAbstractButton::clicked, this, [this] { m_window.createNoteFromPanel(); });
    row->addWidget(m_newNote);

    m_openTrash = new BorderlessButton(header);
    m_openTrash->setSymbol(QStringLiteral("trash"), 0.9);
    m_openTrash->setAccessibleName(QStringLiteral("Open note trash"));
    m_openTrash->setToolTip(QStringLiteral("Open note trash"));
    m_openTrash->setObjectName(QStringLiteral("open-note-trash"));
    connect(m_openTrash, &QAbstractButton::clicked, this, &NotesPanel::openNoteTrash);
    row->addWidget(m_openTrash);
    m_moveNote = new BorderlessButton(header);
    m_moveNote->setSymbol(QStringLiteral("folder"), 0.9);
    m_moveNote->setAccessibleName(QStringLiteral("Move note"));
    m_moveNote->setToolTip(QStringLiteral("Move note"));
    m_moveNote->setObjectName(QStringLiteral("move-note"));
    // Stays empty here; refreshMoveNoteMenu fills it with the notebooks and gives it its palette.
    m_moveNoteMenu = new QMenu(this);
    m_moveNoteMenu->setAccessibleName(QStringLiteral("Move note"));
    readMenuUnder(*m_moveNoteMenu, *this);
    openMenuWithKeys(*m_moveNote);
    connect(m_moveNote, &QAbstractButton::clicked, this, &NotesPanel::openMoveNoteMenu);
    row->addWidget(m_moveNote);
    return header;
}

// Starts reading the deleted notes and presents them without waiting for the result, so the view
// can come up before the reload is done. A failed reload ends in the log and does not keep the
// view from opening.
void NotesPanel::openNoteTrash()
{
    (void)reloadTrashedNotesUnawaited(m_window.model());
    m_window.presentHandoff(LibraryHandoff::recentlyDeleted());
}

// Builds the page for a selected note from top to bottom and wires its controls. The column has no
// parent yet; the scroll area takes ownership of it in setWidget. The parts that depend on the
// note's anchor are filled and shown or hidden by refreshLinkSection.
QWidget *NotesPanel::buildEditingColumn()
{
    auto *column = new QWidget;
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(14);

    m_conflictNotice = new NoteConflictNotice(
        [this](const NoteConflictSnapshot &conflict) { m_window.presentHandoff(LibraryHandoff::reviewConflict(conflict)); },
        column);
    stack->addWidget(m_conflictNotice);

    m_hint = captionLabel(QStringLiteral("Untitled notes can be renamed anytime"), column);
    m_hint->setObjectName(QStringLiteral("notes-panel-hint"));
    stack->addWidget(m_hint);

    m_titleField = new RoundedBorderField(column);
    m_titleField->setPlaceholderText(QStringLiteral("Note title"));
    m_titleField->setAccessibleName(QStringLiteral("Note title"));
    m_titleField->setObjectName(QStringLiteral("note-title"));
    // textEdited fires for the user's typing but not for setText, so a title that refresh writes
    // into the field is not sent back as a rename.
    connect(m_titleField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_window.model().notes().renameSelectedNote(text); });
    stack->addWidget(m_titleField);

    m_linkNewNotes = new QCheckBox(QStringLiteral("Link new notes to this recording"), column);
    m_linkNewNotes->setFont(textStyleFont(TextStyle::caption));
    m_linkNewNotes->setObjectName(QStringLiteral("link-new-notes-to-recording"));
    m_linkNewNotes->setAccessibleName(m_linkNewNotes->text());
    // Unlike the title's signal, toggled also fires when refresh sets the box from the state. The
    // model is then handed the value that was just read from it.
    connect(m_linkNewNotes, &QCheckBox::toggled, this,
            [this](bool on) { m_window.model().notes().setLinkNewNotesToRecording(on); });
    stack->addWidget(m_linkNewNotes);

    auto *toolbarRow = new QHBoxLayout;
    toolbarRow->setContentsMargins(2, 0, 2, 0);
    m_toolbar = new RichNoteFormattingToolbar(column);
    toolbarRow->addWidget(m_toolbar);
    stack->addLayout(toolbarRow);
    // A formatting command changes the note through the same slot as typing does, so both pass the
    // check on the selected note.
    connect(m_toolbar, &RichNoteFormattingToolbar::documentChanged, this, &NotesPanel::draftEdited);

    m_editor = new RichNoteEditor(column);
    m_editor->setObjectName(QStringLiteral("note-editor"));
    // Named after the page it edits, so that a screen reader says what the text is.
    m_editor->setAccessibleName(QStringLiteral("Note"));
    m_editor->setMinimumTextHeight(editorMinimumHeight);
    // The editor shows no scroll bars of its own; the vertical one belongs to the scroll area
    // around the whole column.
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A moment of a recording opens that recording's page there; every other link goes to
    // the desktop as the note link rule allows. Time links are named by their moment.
    m_editor->setLinkHandling(RichNoteLinkHandling{
        [this](const QUrl &url) {
            if (NoteLinkPolicy::destinationOf(url) != NoteLinkPolicy::Destination::recording)
                return false;
            m_window.followRecordingLink(url);
            return true;
        },
        [](const QUrl &url) { return timestampLinkLabel(url.toString(QUrl::FullyEncoded)); },
    });
    // The toolbar stands above the editor and is created before it, so it gets its text widget
    // only now. The qualified call picks QTextEdit's own document, the QTextDocument behind the
    // widget.
    m_toolbar->setTextWidget(m_editor, m_editor->QTextEdit::document());
    // Qt runs the slots of a signal in the order they were connected, so the model has the new
    // draft before the toolbar takes the same document further down.
    connect(m_editor, &RichNoteEditor::documentEdited, this, &NotesPanel::draftEdited);
    connect(m_editor, &RichNoteEditor::noteSelectionChanged, this,
            [this](const RichTextSelection &selection) { m_window.setNoteEditorSelection(selection); });
    // The toolbar follows the text at once, not at the next refresh: a button pressed right
    // after a key works on the text with that key in it.
    connect(m_editor, &RichNoteEditor::documentEdited, m_toolbar, &RichNoteFormattingToolbar::setDocument);
    connect(m_editor, &RichNoteEditor::noteSelectionChanged, m_toolbar, &RichNoteFormattingToolbar::setSelection);
    stack->addWidget(m_editor);

    // The note's link to a moment of a recording.
    m_linkRow = new QWidget(column);
    auto *linkRow = new QHBoxLayout(m_linkRow);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(4);
    m_linkSymbol = new LineSymbol(m_linkRow);
    m_linkSymbol->setFont(textStyleFont(TextStyle::caption));
    m_linkLabel = captionLabel(QString(), m_linkRow);
    m_linkLabel->setObjectName(QStringLiteral("note-link-status"));
    linkRow->addWidget(m_linkSymbol);
    linkRow->addWidget(m_linkLabel, 1);
    stack->addWidget(m_linkRow);
    m_sourceSnapshot = captionLabel(QString(), column);
    m_sourceSnapshot->setWordWrap(true);
    stack->addWidget(m_sourceSnapshot);
    m_targetSnapshot = captionLabel(QString(), column);
    m_targetSnapshot->setWordWrap(true);
    stack->addWidget(m_targetSnapshot);
    m_unlink = captionButton(QStringLiteral("Remove recording link"), QStringLiteral("unlink-note-recording"), column);
    // The buttons only tell the model. The row and the choice of button change when the notes'
    // state signals and refresh runs again.
    connect(m_unlink, &QAbstractButton::clicked, this, [this] { m_window.model().notes().setSelectedNoteRecordingLink(false); });
    stack->addWidget(m_unlink, 0, Qt::AlignLeft);
    m_link = captionButton(QStringLiteral("Link to current recording"), QStringLiteral("link-note-recording"), column);
    connect(m_link, &QAbstractButton::clicked, this, [this] { m_window.model().notes().setSelectedNoteRecordingLink(true); });
    stack->addWidget(m_link, 0, Qt::AlignLeft);
    stack->addStretch(1);
    return column;
}

// Builds the page for the time when no note is selected. Its button calls the same window method
// as the one in the header, and refresh disables both together while the account is restricted.
QWidget *NotesPanel::buildEmptyState()
{
    auto *empty = new QWidget;
    auto *stack = new QVBoxLayout(empty);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(10);
    stack->addStretch(1);
    m_emptySymbol = new LineSymbol(empty);
    m_emptySymbol->setFont(textStyleFont(TextStyle::title));
    m_emptySymbol->setSymbol(QStringLiteral("note.text.badge.plus"), 0.9);
    stack->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_emptyHeadline = new QLabel(QStringLiteral("Create a note while you listen"), empty);
    m_emptyHeadline->setFont(textStyleFont(TextStyle::subheadline));
    m_emptyHeadline->setAlignment(Qt::AlignHCenter);
    stack->addWidget(m_emptyHeadline);
    m_emptyDetail = captionLabel(QStringLiteral("Your note will be linked to the current recording time."), empty);
    m_emptyDetail->setAlignment(Qt::AlignHCenter);
    m_emptyDetail->setWordWrap(true);
    m_emptyDetail->setObjectName(QStringLiteral("notes-empty-detail"));
    stack->addWidget(m_emptyDetail);
    m_emptyNewNote = new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("New note"), empty);
    m_emptyNewNote->setSymbol(QStringLiteral("note.text.badge.plus"));
    m_emptyNewNote->setObjectName(QStringLiteral("new-note-empty"));
    m_emptyNewNote->setAccessibleName(QStringLiteral("New note"));
    connect(m_emptyNewNote, &QAbstractButton::clicked, this, [this] { m_window.createNoteFromPanel(); });
    stack->addWidget(m_emptyNewNote, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return empty;
}

// Takes edits from both the editor and the toolbar. If the selection has moved from note A to note
// B while the editor still holds A, the ids differ and the edit is dropped rather than written
// into B.
void NotesPanel::draftEdited(const RichTextDocument &document)
{
    // An edit of the text of a note that is no longer the selected one belongs to none.
    if (m_editorNoteID != m_window.model().notes().state().selectedNoteID.get())
        return;
    // The window applies a new draft to the selected note.
    m_window.model().notes().editNoteDraft(document);
}

// Brings the whole panel in line with the current state and can run at any time, as it reads
// everything afresh. The header and the move menu are updated with or without a selection; the
// rest needs a selected note and comes after the early return.
void NotesPanel::refresh()
{
    WorkbenchModel &model = m_window.model();
    const WorkbenchNotesState &notes = model.notes().state();
    const std::optional<Note> selected = model.notes().selectedNote();
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const QColor muted = environment.color(WorkbenchStyle::notesMutedShade());

    // The same grey in the form the line symbols take, resolved here for the current appearance
    // and contrast; the labels use the QColor above.
    const StyleColor mutedColor =
        WorkbenchStyle::notesMutedShade().resolved(environment.appearance(), environment.increasedContrast());
    m_subtitle->setText(selected ? selected->title : QStringLiteral("Notes"));
    for (QLabel *label : {m_subtitle, m_hint, m_emptyHeadline, m_emptyDetail})
        setTextColor(label, muted);
    m_emptySymbol->setColor(mutedColor);

    const std::optional<AccountRestriction> &restriction = model.account().state().accountRestrictions.get().current();
    // Empty without a restriction, which leaves the button of the empty state without a tooltip.
    // The header's button shows only a symbol, so it falls back to "New note".
    const QString restrictionHelp = restriction ? restriction->titleAndReason() : QString();
    m_newNote->setEnabled(!restriction);
    m_newNote->setToolTip(restriction ? restrictionHelp : QStringLiteral("New note"));
    // In the label's colour while notes wait in the trash, muted while it holds none.
    m_openTrash->setForeground(notes.trashedNotes.get().empty() ? muted : environment.labelColor(ViewEnvironment::LabelLevel::primary));
    m_emptyNewNote->setEnabled(!restriction);
    m_emptyNewNote->setToolTip(restrictionHelp);

    // Has to run before the return below: without a selection it hides the move button and clears
    // the note that the menu entries would move.
    refreshMoveNoteMenu(selected);

    m_body->setCurrentWidget(selected ? static_cast<QWidget *>(m_scroll) : m_body->widget(1));
    if (!selected) {
        // With no id remembered, the next note selected differs from it, even if it is the same
        // note as before, so its draft is loaded at once when it changes.
        m_editorNoteID.reset();
        return;
    }

    const std::vector<NoteConflictSnapshot> &conflicts = notes.noteConflicts.get();
    // The notice has room for one conflict, so the first one recorded for this note is taken.
    // Passing no value when there is none clears the conflict of a note shown earlier.
    const auto conflict = std::find_if(conflicts.begin(), conflicts.end(),
                                       [&](const NoteConflictSnapshot &each) { return each.noteId == selected->id; });
    m_conflictNotice->setConflict(conflict == conflicts.end() ? std::nullopt : std::optional(*conflict));

    // QLineEdit::setText moves the cursor to the end and clears the undo history. Skipping it for
    // an equal title keeps the cursor in place while the user types in the middle.
    if (m_titleField->text() != selected->title)
        m_titleField->setText(selected->title);
    const bool recording = model.live().session().isRecording.get();
    m_linkNewNotes->setVisible(recording);
    m_linkNewNotes->setChecked(notes.linkNewNotesToRecording.get());

    const RichTextSelection &selection = m_window.noteEditorSelection();
    m_editor->setSelection(selection);
    m_editor->setDocument(notes.noteDraft.get());
    // After the editor: the toolbar reads the selected lines in the editor's text.
    m_toolbar->setDocument(notes.noteDraft.get());
    m_toolbar->setSelection(selection);
    // Set only once the editor has the new text. Should loading another note signal an edit,
    // draftEdited still finds the old id and drops it.
    m_editorNoteID = selected->id;
    const std::optional<QString> &focusID = m_window.noteEditorFocusID();
    // The request holds for one note id, and the callback withdraws it in the window, so that
    // later refreshes do not pull the focus back into the text.
    m_editor->setRequestsFocus(focusID && *focusID == selected->id,
                               [this] { m_window.setNoteEditorFocusID(std::nullopt); });
    refreshLinkSection();
}

// Shows one of three states: no anchor, an anchor whose recording is unavailable, or a working
// link. It dereferences the selected note without a check, so it may be called only while there is
// one; refresh calls it after its own return for no selection.
void NotesPanel::refreshLinkSection()
{
    WorkbenchModel &model = m_window.model();
    const std::optional<Note> selected = model.notes().selectedNote();
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const QColor muted = environment.color(WorkbenchStyle::notesMutedShade());
    const StyleColor mutedColor =
        WorkbenchStyle::notesMutedShade().resolved(environment.appearance(), environment.increasedContrast());
    const bool recording = model.live().session().isRecording.get();
    const std::optional<NoteAnchor> &anchor = selected->anchor;

    if (!anchor) {
        m_linkSymbol->setSymbol(QStringLiteral("note.text"), 0.8);
        m_linkSymbol->setColor(mutedColor);
        m_linkLabel->setText(QStringLiteral("Independent note"));
        setTextColor(m_linkLabel, muted);
        m_sourceSnapshot->hide();
        m_targetSnapshot->hide();
        m_unlink->hide();
        // A link needs a recording to point to, so the offer appears only while one is running.
        m_link->setVisible(recording);
        return;
    }
    const QString time = offsetText(anchor->recordingOffsetMs);
    if (anchor->recordingUnavailable) {
        m_linkSymbol->setSymbol(QStringLiteral("exclamationmark.triangle"), 0.8);
        m_linkSymbol->setColor(WorkbenchStyle::warning());
        m_linkLabel->setText(QStringLiteral("Recording unavailable · captured at ") + time);
        setTextColor(m_linkLabel, ViewEnvironment::color(WorkbenchStyle::warning()));
    } else {
        m_linkSymbol->setSymbol(QStringLiteral("link"), 0.8);
        m_linkSymbol->setColor(mutedColor);
        m_linkLabel->setText(QStringLiteral("Linked to this recording at ") + time);
        setTextColor(m_linkLabel, muted);
    }
    // Joins the language's name and the text with a colon. A missing and an empty snapshot both
    // give an empty string, which the lines below use to hide the label.
    const auto snapshotLine = [](const std::optional<QString> &snapshot, LanguageCode language) {
        return snapshot && !snapshot->isEmpty() ? nativeName(language) + QStringLiteral(": ") + *snapshot : QString();
    };
    // An anchor that names no language borrows the one set for the capture now, here the source
    // language and for the target text the selected output.
    const QString source = snapshotLine(anchor->sourceTextSnapshot,
                                        anchor->sourceLanguage.value_or(model.live().capture().sourceLanguage.get()));
    const QString target = snapshotLine(anchor->targetTextSnapshot,
                                        anchor->targetLanguage.value_or(model.live().capture().selectedOutput.get()));
    m_sourceSnapshot->setText(source);
    m_sourceSnapshot->setVisible(!source.isEmpty());
    setTextColor(m_sourceSnapshot, environment.color(WorkbenchStyle::mutedShade()));
    m_targetSnapshot->setText(target);
    m_targetSnapshot->setVisible(!target.isEmpty());
    setTextColor(m_targetSnapshot, muted);
    // The link can be removed only while its recording is available. Linking is not offered in
    // either case, since the note already has an anchor.
    m_unlink->setVisible(!anchor->recordingUnavailable);
    m_link->hide();
}

// Updates the move button and rebuilds its menu only when the notebooks, the ticked one or the
// icon colour differ from the last build. Refreshes are frequent, and clearing the menu each time
// would take the entries away from under a user who has it open.
void NotesPanel::refreshMoveNoteMenu(const std::optional<Note> &selected)
{
    WorkbenchModel &model = m_window.model();
    const std::vector<RemoteNotebook> &notebooks = model.library().state().notebooks.get();
    const std::optional<QString> &ticked = model.notes().state().notebookID.get();
    // Set before the early return, because the entries read the target when they are chosen, not
    // when they are built. A menu kept from an earlier note thus moves the note selected now.
    m_moveNoteTarget = selected;
    m_moveNote->setVisible(selected && !notebooks.empty());
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    // A window of its own: it takes the appearance from here.
    m_moveNoteMenu->setPalette(menuPalette(environment));
    const QColor iconColor = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    if (notebooks == m_moveNoteNotebooks && ticked == m_moveNoteTicked && iconColor == m_moveNoteIconColor)
        return;
    m_moveNoteNotebooks = notebooks;
    m_moveNoteTicked = ticked;
    m_moveNoteIconColor = iconColor;
    m_moveNoteMenu->clear();
    for (const RemoteNotebook &notebook : notebooks) {
        const bool isTicked = ticked == notebook.id;
        // The entry captures its own copy of the notebook; the loop variable refers into the
        // model's list, which can be replaced before the entry is chosen.
        QAction *entry = m_moveNoteMenu->addAction(
            menuSymbolIcon(isTicked ? QStringLiteral("checkmark") : QStringLiteral("book.closed"), iconColor),
            notebook.name, this, [this, notebook] {
                // The selection can be gone by the time the entry is chosen, and then there is
                // nothing to move.
                if (!m_moveNoteTarget)
                    return;
                WorkbenchModel &m = m_window.model();
                // The model reports a failed move itself.
                QCoro::connect(m.notes().moveNote(*m_moveNoteTarget, notebook), &m, [] {});
            });
        entry->setObjectName(notebook.id);
        // A screen reader hears which notebook is the current one.
        entry->setCheckable(isTicked);
        entry->setChecked(isTicked);
    }
}

// Opens the menu at the button's lower left corner. A hidden button has no sensible place for it,
// and an empty menu has nothing to offer, so both cases do nothing. popup returns at once; the
// chosen entry acts through its own handler.
void NotesPanel::openMoveNoteMenu()
{
    if (!m_moveNote->isVisible() || m_moveNoteMenu->isEmpty())
        return;
    m_moveNoteMenu->popup(m_moveNote->mapToGlobal(QPoint(0, m_moveNote->height())));
}
