/*
 * Builds the sidebar column and keeps its widgets in step with the window's model, navigation and
 * sign-in state. Changes there queue a single refresh, which sets the search text, the button and
 * the conflict notice and then places the overlays. The "New course" button and the rename field
 * lie outside the layout: placeOverlays puts them over the list's rows whenever entries move. A
 * rename begins in a row's menu, lives in SidebarRename, and comes back through its changed signal
 * to refreshRenameField. Creating, deleting and reviewing are passed on as signals.
 */
#include "sidebar/SidebarColumn.h"

#include "app/AppSession.h"
#include "auth/HostedAuthManager.h"
#include "kit/AccessibilityAnnouncement.h"
#include "kit/AccessibleMenu.h"
#include "kit/BorderlessButton.h"
#include "kit/MenuPalette.h"
#include "kit/RoundedBorderField.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "library/LibraryContainerActions.h"
#include "library/LibraryModel.h"
#include "library/WorkbenchLibraryState.h"
#include "live/LiveSessionModel.h"
#include "notes/NotesModel.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/RecordingsModel.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "shell/WorkbenchWindow.h"
#include "sidebar/SidebarListAccessible.h"
#include "sidebar/SidebarListView.h"
#include "sidebar/SidebarLook.h"
#include "sidebar/SidebarRowButton.h"
#include "workbench/LibraryRowOpening.h"
#include "workbench/SidebarListModel.h"
#include "workbench/SidebarRename.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchSidebar.h"
#include "workbench/WorkbenchStatusTexts.h"
#include "workspace/AccountWorkspace.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The conflict notice's symbol, in the warning colour.
class WarningSymbol final : public QWidget
{
public:
    explicit WarningSymbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), u"exclamationmark.arrow.triangle.2.circlepath",
                          ViewEnvironment::color(WorkbenchStyle::warning()));
    }
};

// Read from the session at each call, so refresh and containerMenu both use the state of that
// moment.
bool isSignedIn(WorkbenchWindow &window)
{
    return window.session().auth().state().is(HostedAuthManager::State::Case::signedIn);
}

// The course or notebook a row stands for: its route's course and notebook.
std::optional<WorkbenchRoute> containerRoute(const QModelIndex &index)
{
    // The kind is tested before the row is read, so entries that are not rows, such as headers,
    // end here with nothing.
    if (SidebarListModel::EntryKind(index.data(SidebarListModel::KindRole).toInt()) != SidebarListModel::EntryKind::row)
        return std::nullopt;
    const QVariant row = index.data(SidebarListModel::SidebarRowRole);
    if (!row.isValid())
        return std::nullopt;
    const SidebarRow target = row.value<SidebarRow>();
    const auto *route = std::get_if<WorkbenchRoute>(&target.payload);
    // Notebooks pass this test too: their route is also of kind course and differs by having a
    // notebookID, which callers use to tell the two apart.
    if (route == nullptr || route->kind() != WorkbenchRoute::Kind::course)
        return std::nullopt;
    return *route;
}

} // namespace

SidebarColumn::SidebarColumn(WorkbenchWindow &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
{
    SidebarListAccessible::install();
    // A row's menu is read beside the list, under the column; one is made for each opening.
    readMenusUnder(*this);
    setObjectName(QStringLiteral("mac-sidebar"));
    WorkbenchModel &model = window.model();
    WorkbenchNavigator &navigator = window.navigation();
    // The opening callback holds references to the window's model and navigator, not to this
    // column, and relies on the window outliving it.
    m_sidebar = std::make_unique<WorkbenchSidebar>(
        model.recordings().state(), model.notes().state(), model.library().state(), window.session().preferences(),
        navigator, [&model, &navigator](const WorkbenchDetail &detail) {
            openLibraryDetail(model, navigator, detail, true);
        });
    LibraryModel &library = model.library();
    m_rename = std::make_unique<SidebarRename>(
        library.state(), model.account().bannerSink(),
        [&library](LibraryContainerReference target, QString name, WorkbenchErrorSink errors) {
            return library.renameContainer(std::move(target), std::move(name), std::move(errors));
        });
    SidebarRename *rename = m_rename.get();
    // The hooks hold a bare pointer to the rename object made above, so m_rename must not be
    // replaced while the sidebar can still call them.
    m_sidebar->setRenameHooks([rename] { return rename->isRenaming(); }, [rename] { rename->commitPending(); });
    m_model = std::make_unique<SidebarListModel>(*m_sidebar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_search = new RoundedBorderField(this);
    m_search->setObjectName(QStringLiteral("mac-sidebar-search"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(SidebarLook::columnPadding + 4, SidebarLook::columnPadding + 4,
                                  SidebarLook::columnPadding + 4, 0);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    // textEdited fires for the user's edits but not for setText, so the text that refresh writes
    // into the field is not sent back to the navigator.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_window.navigation().setSearchText(text); });

    // The list reads both the model and the sidebar by reference, so both have to exist before it
    // and outlast it; the destructor keeps the second half of that rule.
    m_list = new SidebarListView(*m_model, *m_sidebar, this);
    layout->addWidget(m_list, 1);
    connect(m_list, &SidebarListView::entriesMoved, this, &SidebarColumn::placeOverlays);
    connect(m_list, &SidebarListView::contextMenuRequested, this, &SidebarColumn::showContainerMenu);

    // A child of the column and in no layout: placeOverlays gives it its position and decides
    // whether it shows.
    m_newCourse = new SidebarHeaderButton(QStringLiteral("plus"), this);
    m_newCourse->setObjectName(QStringLiteral("mac-sidebar-new-course"));
    m_newCourse->setAccessibleName(QStringLiteral("New course"));
    m_newCourse->setToolTip(QStringLiteral("New Course"));
    connect(m_newCourse, &QAbstractButton::clicked, this, &SidebarColumn::newCourseRequested);

    m_renameField = new RoundedBorderField(this);
    m_renameField->setObjectName(QStringLiteral("mac-sidebar-rename"));
    m_renameField->setPlaceholderText(QStringLiteral("Name"));
    m_renameField->hide();
    // The filter sees Escape and the loss of focus before the field does; eventFilter turns them
    // into cancel and commit.
    m_renameField->installEventFilter(this);
    connect(m_renameField, &QLineEdit::textEdited, rename, &SidebarRename::setText);
    // The rename may already be closed when Return arrives, so the open field is looked up at that
    // moment instead of being captured.
    connect(m_renameField, &QLineEdit::returnPressed, this, [this] {
        if (const auto &field = m_rename->field())
            m_rename->commit(field->container.id);
    });
    connect(rename, &SidebarRename::changed, this, &SidebarColumn::refreshRenameField);

    // The footer has to be built before the tab order below, which names m_support.
    buildFooter(layout);

    setTabOrder(m_search, m_list);
    setTabOrder(m_list, m_newCourse);
    setTabOrder(m_newCourse, m_support);

    // Several signals in one turn of the event loop lead to one refresh: the first sets the flag
    // and queues the call, and the rest return early. Since this is the context object of the
    // queued call, Qt drops the call if the column is destroyed first.
    const auto schedule = [this] {
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    };
    connect(&model.notes().state(), &WorkbenchStateArea::changed, this, schedule);
    connect(&navigator, &WorkbenchNavigator::changed, this, schedule);
    connect(&window.session().auth(), &HostedAuthManager::stateChanged, this, schedule);
    connect(m_sidebar.get(), &WorkbenchSidebar::changed, this, schedule);
    // The first refresh runs directly, so the children hold the current state as soon as the
    // constructor returns.
    refresh();
}

// Left to QWidget's destructor, the list would be deleted after the members of this class, when
// the model and sidebar it refers to are already gone. Deleting it by hand also takes it out of
// the column's children, so it is not deleted twice.
SidebarColumn::~SidebarColumn()
{
    // The list and its model go before the sidebar they read.
    delete m_list;
    m_model.reset();
}

void SidebarColumn::buildFooter(QVBoxLayout *layout)
{
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("sidebar-footer"));
    m_footerLayout = new QVBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(SidebarLook::columnPadding, 0, SidebarLook::columnPadding,
                                       SidebarLook::columnPadding);
    m_footerLayout->setSpacing(8);

    m_conflictNotice = new QWidget(m_footer);
    m_conflictNotice->setObjectName(QStringLiteral("mac-note-conflicts"));
    auto *notice = new QHBoxLayout(m_conflictNotice);
    notice->setContentsMargins(12, 8, 12, 8);
    notice->setSpacing(8);
    notice->addWidget(new WarningSymbol(m_conflictNotice), 0, Qt::AlignVCenter);
    m_conflictText = new QLabel(m_conflictNotice);
    const QFont caption = textStyleFont(TextStyle::caption, QFont::DemiBold);
    m_conflictText->setFont(caption);
    m_conflictText->setWordWrap(true);
    // Room for two lines of the wrapped text: with a line spacing of 14 the label may grow to 30
    // pixels.
    m_conflictText->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2 + 2);
    notice->addWidget(m_conflictText, 1, Qt::AlignVCenter);
    auto *review = new BorderlessButton(m_conflictNotice);
    review->setObjectName(QStringLiteral("mac-note-conflicts-review"));
    review->setText(QStringLiteral("Review"));
    review->setFont(caption);
    review->setAccessibleName(QStringLiteral("Review note conflict"));
    review->setToolTip(QStringLiteral("Review the first note that needs attention"));
    connect(review, &QAbstractButton::clicked, this, [this] {
        // The conflicts are read again at the click. The notice is hidden by a queued refresh, so
        // it can still be on screen for a moment after the list has become empty.
        const auto &conflicts = m_window.model().notes().state().noteConflicts.get();
        if (!conflicts.empty())
            Q_EMIT conflictReviewRequested(conflicts.front());
    });
    notice->addWidget(review, 0, Qt::AlignVCenter);
    m_footerLayout->addWidget(m_conflictNotice);

    m_support = new SidebarRowButton(QStringLiteral("Help & Support"), QStringLiteral("questionmark.bubble"), m_footer);
    m_support->setObjectName(QStringLiteral("mac-sidebar-support"));
    m_support->setToolTip(QStringLiteral("Chat with Voxtide support"));
    m_support->setAccessibleDescription(QStringLiteral("Opens a chat with Voxtide support"));
    connect(m_support, &QAbstractButton::clicked, this, &SidebarColumn::supportRequested);
    m_footerLayout->addWidget(m_support);
    layout->addWidget(m_footer);
}

QLineEdit *SidebarColumn::searchField() const
{
    return m_search;
}

QAbstractButton *SidebarColumn::newCourseButton() const
{
    return m_newCourse;
}

QLineEdit *SidebarColumn::renameField() const
{
    return m_renameField;
}

QAbstractButton *SidebarColumn::supportRow() const
{
    return m_support;
}

void SidebarColumn::setAccountCard(QWidget *card)
{
    // The pointer is a QPointer, so a card destroyed elsewhere reads as null and the delete does
    // nothing. Passing null leaves the footer without a card.
    delete m_accountCard;
    m_accountCard = card;
    if (card) {
        card->setParent(m_footer);
        m_footerLayout->addWidget(card);
        // The card did not exist when the constructor set the tab order, so its place after the
        // support row is set here.
        setTabOrder(m_support, card);
    }
}

void SidebarColumn::refresh()
{
    // Cleared before the state is read, so a change signalled during the refresh queues another
    // one instead of being lost.
    m_refreshQueued = false;
    const QString &searchText = m_window.navigation().navigation().searchText;
    // setText moves the cursor to the end and drops the undo history. When the change came from
    // typing in this field the texts already agree, and the field is left alone.
    if (m_search->text() != searchText)
        m_search->setText(searchText);
    const bool signedIn = isSignedIn(m_window);
    m_newCourse->setEnabled(signedIn);
    const auto &conflicts = m_window.model().notes().state().noteConflicts.get();
    m_conflictNotice->setVisible(!conflicts.empty());
    if (!conflicts.empty()) {
        const QString text = noteReviewCountText(qint64(conflicts.size()));
        m_conflictText->setText(text);
        m_conflictNotice->setAccessibleName(text);
    }
    // Done last, because whatever caused the refresh may also have moved the rows.
    placeOverlays();
}

// Runs on each change of the rename. With no open field it hides the editor; otherwise it copies
// the text, name and error into it, lets placeOverlays decide whether the row is in view, and
// takes the focus when the editor has just appeared.
void SidebarColumn::refreshRenameField()
{
    const std::optional<SidebarRename::Field> &field = m_rename->field();
    if (!field) {
        // Read before hiding, since a hidden widget loses the focus. The list then gets it,
        // instead of whichever widget Qt would choose next. The focus loss caused by hiding
        // commits nothing, because the rename has no field any more.
        const bool hadFocus = m_renameField->hasFocus();
        m_renameField->hide();
        if (hadFocus)
            m_list->setFocus(Qt::OtherFocusReason);
        return;
    }
    // As with the search field, equal text is not written again, so the cursor stays where the
    // user is typing.
    if (m_renameField->text() != field->text)
        m_renameField->setText(field->text);
    m_renameField->setAccessibleName(QStringLiteral("Rename ") + field->formerName);
    m_renameField->setAccessibleDescription(field->error.value_or(QString()));
    m_renameField->setToolTip(field->error.value_or(QString()));
    // Focus and selection belong to the step from hidden to shown. Without this test a later
    // change would select the whole text again and the next key typed would overwrite it.
    const bool wasHidden = m_renameField->isHidden();
    placeOverlays();
    if (wasHidden && !m_renameField->isHidden()) {
        m_renameField->setFocus(Qt::OtherFocusReason);
        m_renameField->selectAll();
    }
    if (field->error)
        announceForAccessibility(m_renameField, *field->error);
}

// Entry rectangles are in the list viewport's coordinates, while the overlays are children of the
// column, so origin is added to each position. The method needs no knowledge of what changed and
// can be called at any time after the list, the button and the rename field exist.
void SidebarColumn::placeOverlays()
{
    const QRect viewport = m_list->viewport()->rect();
    const QPoint origin = m_list->viewport()->mapTo(this, QPoint(0, 0));
    std::optional<int> renamed;
    const std::optional<SidebarRename::Field> &field = m_rename->field();
    // Only while a rename is open, which is seldom and short, is the whole list looked through.
    for (int i = 0; field && i < m_model->rowCount(); ++i) {
        const SidebarListModel::Entry &entry = m_model->entry(i);
        if (entry.row) {
            const auto *route = std::get_if<WorkbenchRoute>(&entry.row->payload);
            // A notebook's row is known by its notebook ID and a course's by its course ID, the
            // same choice containerMenu makes when it begins the rename. With notebook N in course
            // C, renaming N matches N's row and not C's, although both routes carry C.
            if (route && route->kind() == WorkbenchRoute::Kind::course
                && route->notebookID().value_or(route->courseSpaceID()) == field->container.id)
                renamed = i;
        }
    }
    const QRect header = m_list->entryRect(m_model->coursesHeaderPosition());
    // The blank space above the header's title may scroll out of view without hiding the button.
    // If that padding were 12, a header starting at -12 would still count as shown and one at -13
    // would not.
    const bool headerShown = header.isValid() && viewport.contains(header.adjusted(0, SidebarLook::sectionHeaderTopPadding, 0, 0));
    m_newCourse->setVisible(headerShown);
    if (headerShown) {
        const int size = SidebarLook::headerButtonSize;
        // QRect's right and bottom are the last pixels inside, hence the + 1 to reach the edges.
        // Vertically the button is centred in the lowest sectionHeaderMinimumHeight pixels: with a
        // minimum of 28 and a size of 20, its top is 24 above the bottom edge, leaving 4 pixels
        // over and under it.
        const QPoint at = origin + QPoint(header.right() + 1 - SidebarLook::sectionHeaderPadding - size,
                                          header.bottom() + 1 - (SidebarLook::sectionHeaderMinimumHeight + size) / 2);
        m_newCourse->move(at);
        m_newCourse->raise();
    }
    if (!field) {
        m_renameField->hide();
        return;
    }
    // No row may match, for instance when the container has left the list; the empty rectangle is
    // invalid and takes the same path as a row out of view. A row partly in view is enough to show
    // the field, whereas the header must fit.
    const QRect row = renamed ? m_list->entryRect(*renamed) : QRect();
    if (!row.isValid() || !viewport.intersects(row)) {
        // Scrolled away or gone: the field waits, hidden, keeping its text.
        m_renameField->setVisible(false);
        return;
    }
    const int depth = m_model->entry(*renamed).depth;
    const int height = m_renameField->sizeHint().height();
    // The field's text starts where the title does, so the row's chevron and symbol stay in
    // sight beside it.
    const int left = row.left() + SidebarLook::contentInset(depth) + SidebarLook::iconFrameWidth
                     + SidebarLook::contentSpacing - 6;
    // left is measured in the viewport, so it is subtracted from the row's right side before
    // origin comes in. A row ending at 239 with a trailing padding of 10 and left at 50 gives a
    // width of 179. Vertically the field is centred: 22 high in a row of 28, it starts 3 below the
    // row's top.
    m_renameField->setGeometry(QRect(origin + QPoint(left, row.top() + (row.height() - height) / 2),
                                     QSize(row.right() - SidebarLook::trailingPadding - left, height)));
    m_renameField->setVisible(true);
    m_renameField->raise();
}

bool SidebarColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_renameField) {
        // Returning true stops Escape here, so neither the field nor its parents act on the same
        // key.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_rename->cancel();
            return true;
        }
        // Leaving the field commits the name, except when the window loses activation or a popup
        // such as a context menu opens. The event is not consumed, so the field still does its own
        // focus handling.
        if (event->type() == QEvent::FocusOut) {
            if (const auto &field = m_rename->field()) {
                // The window losing its activation is not the user leaving the field.
                if (static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason
                    && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                    m_rename->commit(field->container.id);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds a new menu for the row at this position in the list model and hands it to the caller.
// What the entries need is copied into them, because the rows may change while the menu is open.
std::unique_ptr<QMenu> SidebarColumn::containerMenu(int row)
{
    const QModelIndex index = m_model->index(row);
    const std::optional<WorkbenchRoute> route = containerRoute(index);
    if (!route)
        return nullptr;
    WorkbenchModel &model = m_window.model();
    const bool isNotebook = route->notebookID().has_value();
    const LibraryContainerKind kind = isNotebook ? LibraryContainerKind::notebook : LibraryContainerKind::courseSpace;
    const QString id = route->notebookID().value_or(route->courseSpaceID());
    // For a notebook this is the course that contains it; for a course it equals id.
    const QString courseID = route->courseSpaceID();
    const QString name = index.data(SidebarListModel::TitleRole).toString();
    // This list decides which entries exist, their order and whether they are enabled; the loop
    // below turns it into menu items.
    const std::vector<LibraryContainerAction> actions =
        libraryContainerActions(kind, isSignedIn(m_window), model.library().state().supportsContainerTrash.get(),
                                model.live().session().isRecording.get());
    auto menu = std::make_unique<QMenu>();
    readMenuUnder(*menu, *this);
    followMenuAppearance(*menu, *this);
    menu->setAccessibleName(name);
    for (const LibraryContainerAction &action : actions) {
        // Each case must set entry, since it is used after the switch. A new kind of action
        // without a case here would reach setEnabled with a null pointer.
        QAction *entry = nullptr;
        switch (action.kind) {
        case LibraryContainerAction::Kind::newNotebook:
            entry = menu->addAction(QStringLiteral("New Notebook…"), this,
                                    [this, courseID] { Q_EMIT newNotebookRequested(courseID); });
            break;
        case LibraryContainerAction::Kind::rename:
            if (!isNotebook)
                menu->addSeparator();
            entry = menu->addAction(QStringLiteral("Rename"), this,
                                    [this, kind, id, name] { m_rename->begin({kind, id}, name); });
            break;
        case LibraryContainerAction::Kind::remove:
            entry = menu->addAction(QStringLiteral("Delete…"), this, [this, kind, id, courseID, isNotebook, name] {
                WorkbenchModel &m = m_window.model();
                // Counted when the entry is chosen, not when the menu is built, so the figures
                // match the library at that moment. A course passes no notebook ID. Nothing is
                // deleted here; the request goes out with the counts.
                const LibraryCounts counts = libraryCounts(
                    courseID, isNotebook ? std::optional<QString>(id) : std::nullopt,
                    m.recordings().state().recordings.get(), m.notes().state().notes.get(),
                    m.library().state().notebooksByCourse.get());
                Q_EMIT containerDeletionRequested(PendingContainerDeletion{kind, id, name, counts});
            });
            break;
        }
        entry->setEnabled(action.isEnabled);
    }
    return menu;
}

void SidebarColumn::showContainerMenu(int row, const QPoint &globalPosition)
{
    std::unique_ptr<QMenu> menu = containerMenu(row);
    if (!menu || menu->isEmpty())
        return;
    // exec returns once the menu has closed, and the unique_ptr keeps the menu alive until then.
    menu->exec(globalPosition);
}

void SidebarColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    painter.fillRect(rect(), environment.color(SidebarLook::backgroundShade()));
    // The line takes the column's last pixel column, over the background, so it has to be painted
    // second.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), environment.color(WorkbenchStyle::faintShade()));
}
