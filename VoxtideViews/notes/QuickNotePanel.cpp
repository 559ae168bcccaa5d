/*
 * Shows a quick note as a header row above a scrolling text editor, together with the strip that
 * resizes it. The panel is driven by one State: setState replaces it and refresh pushes it into
 * the children, while edits and selections are copied into it before they are emitted. Neither
 * widget decides its own size or collapse; they emit requests, and the dock answers through
 * setState and setPanelHeight. Keys, drags and assistive actions on the strip all end in the same
 * resizeRequested signal.
 */
#include "notes/QuickNotePanel.h"

#include "kit/AccessibleText.h"
#include "kit/BorderlessButton.h"
#include "kit/LineSymbol.h"
#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "notes/QuickNote.h"
#include "notes/RichNoteEditor.h"
#include "style/WorkbenchStyle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Names what a click would do, not the current state; the tooltip and the accessible name share
// it.
QString quickNoteCollapseLabel(bool collapsed)
{
    return collapsed ? QStringLiteral("Expand quick note") : QStringLiteral("Collapse quick note");
}

// The handle is one adjustable element to assistive software: a slider whose value is the
// panel's height in points, with an increase and a decrease that step it by 40. Readers ask
// a slider for its value interface, so it has one.
class QuickNoteHandleAccessible final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit QuickNoteHandleAccessible(QuickNoteResizeHandle *handle)
        : QAccessibleWidget(handle, QAccessible::Slider)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // Text and number describe the same height: this reads "240 points" where currentValue
        // gives 240.
        if (t == QAccessible::Value)
            return handle()->valueText();
        if (t == QAccessible::Name)
            return QStringLiteral("Quick note height");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The explicit cast matters: with two base classes the value interface sits at its own
        // address inside the object, and a void pointer to anything else would be misread by the
        // caller.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString &name) override
    {
        if (name == increaseAction())
            handle()->increment();
        else if (name == decreaseAction())
            handle()->decrement();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // Cut to a whole number as in valueText, so 240.7 is reported as 240 in both.
    QVariant currentValue() const override { return std::trunc(handle()->panelHeight()); }
    // Asks for the height instead of storing it. The dock passes the request through
    // resizedQuickNoteHeight, and the value reported afterwards is the one it settled on.
    void setCurrentValue(const QVariant &value) override { Q_EMIT handle()->resizeRequested(value.toDouble()); }
    // A fixed ceiling that does not follow the dock's size; the dock's own height enters only when
    // the request is handled.
    QVariant maximumValue() const override { return 100000.0; }
    QVariant minimumValue() const override { return QuickNoteLayout::minimumPanelHeight; }
    QVariant minimumStepSize() const override { return QuickNoteLayout::accessibilityStep; }

private:
    // The cast holds because the constructor accepts nothing but a resize handle.
    QuickNoteResizeHandle *handle() const { return static_cast<QuickNoteResizeHandle *>(widget()); }
};

QAccessibleInterface *quickNoteHandleAccessible(const QString &className, QObject *object)
{
    // Qt offers every factory the class names of the objects it needs interfaces for; null leaves
    // the others to different factories. The match is also what makes the cast below valid.
    if (className != QLatin1StringView(QuickNoteResizeHandle::staticMetaObject.className()))
        return nullptr;
    return new QuickNoteHandleAccessible(static_cast<QuickNoteResizeHandle *>(object));
}

} // namespace

// The editor starts without a parent and gets one when it joins the scrolled area's layout. The
// placeholder is created inside the editor's viewport, so m_editor has to be declared ahead of
// m_placeholder in the class.
QuickNotePanel::QuickNotePanel(QWidget *parent)
    : QWidget(parent)
    , m_symbol(new LineSymbol(this))
    , m_heading(new QLabel(QStringLiteral("Quick note"), this))
    , m_title(new PlainTextLabel(this))
    , m_open(new BorderlessButton(this))
    , m_collapse(new BorderlessButton(this))
    , m_scroll(new QScrollArea(this))
    , m_editor(new RichNoteEditor)
    , m_placeholder(new QLabel(m_editor->viewport()))
{
    setObjectName(QStringLiteral("quick-note-panel"));
    setAccessibleName(QStringLiteral("Quick note"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    // The dock subtracts this same constant from the panel's height to get the editor's share, so
    // the header must not grow with its contents.
    header->setFixedHeight(headerHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    const QFont headingFont = textStyleFont(TextStyle::callout, QFont::DemiBold);
    m_symbol->setFont(headingFont);
    m_symbol->setSymbol(QStringLiteral("note.text"), 0.9);
    m_symbol->setColor(std::nullopt);
    m_heading->setFont(headingFont);
    m_heading->setAccessibleName(QStringLiteral("Quick note"));
    auto *label = new QHBoxLayout;
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(4);
    label->addWidget(m_symbol);
    label->addWidget(m_heading);
    row->addLayout(label);
    m_title->setFont(textStyleFont(TextStyle::callout));
    // Ignoring the size hint lets a long title shrink and be elided instead of forcing the panel
    // wider, and keeps the shortened text from influencing the width it was cut to.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    row->addStretch(0);
    m_open->setText(QStringLiteral("Open"));
    m_open->setAccessibleName(QStringLiteral("Open"));
    m_open->setToolTip(QStringLiteral("Open this note in the editor"));
    m_open->setObjectName(QStringLiteral("quick-note-open"));
    row->addWidget(m_open);
    m_collapse->setFixedSize(20, 20);
    m_collapse->setObjectName(QStringLiteral("quick-note-collapse"));
    row->addWidget(m_collapse);
    column->addWidget(header);

    m_scroll->setFrameShape(QFrame::NoFrame);
    // The editor inside takes the focus; the scroller around it is no stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The inner widget follows the viewport's width, so text wraps to the panel and no horizontal
    // scrolling is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *area = new QWidget;
    area->setAutoFillBackground(false);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(12, 8, 12, 8);
    areaLayout->setSpacing(0);
    m_editor->setObjectName(QStringLiteral("quick-note-editor"));
    // Scrolling belongs to the surrounding scroll area; the editor's own bars stay off so there
    // are not two.
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setEditable(true);
    // The panel sits in the middle of the live page's keyboard path: Tab moves on to the
    // captions and the toolbar instead of typing a tab into the note.
    m_editor->setTabChangesFocus(true);
    m_editor->setRequestsFocus(false, [] {});
    areaLayout->addWidget(m_editor, 0, Qt::AlignTop);
    areaLayout->addStretch(1);
    m_scroll->setWidget(area);
    column->addWidget(m_scroll, 1);

    // Clicks on the placeholder fall through to the editor beneath, which can then take the caret.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside the text's viewport a label would take the text's colour.
    m_placeholder->setForegroundRole(QPalette::WindowText);
    m_placeholder->setWordWrap(true);
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    connect(m_open, &QAbstractButton::clicked, this, &QuickNotePanel::openRequested);
    // Emits the wanted state and leaves m_state alone; the chevron turns only when the dock sends
    // a new State.
    connect(m_collapse, &QAbstractButton::clicked, this,
            [this] { Q_EMIT collapseRequested(!m_state.isCollapsed); });
    // The stored document is updated before the signal goes out, so a later refresh does not push
    // older text back into the editor. The placeholder reacts to the first typed character without
    // waiting for that refresh.
    connect(m_editor, &RichNoteEditor::documentEdited, this, [this](const RichTextDocument &document) {
        m_state.document = document;
        m_placeholder->setVisible(document.plainText().isEmpty());
        Q_EMIT documentEdited(document);
    });
    connect(m_editor, &RichNoteEditor::noteSelectionChanged, this, [this](const RichTextSelection &selection) {
        m_state.selection = selection;
        Q_EMIT selectionEdited(selection);
    });
    refresh();
}

QuickNotePanel::~QuickNotePanel() = default;

// The reason for a restriction replaces the invitation to type. The same text goes to assistive
// software through refresh.
QString QuickNotePanel::placeholderText(const std::optional<AccountRestriction> &restriction)
{
    if (restriction)
        return QStringLiteral("New notes are unavailable. ") + restriction->titleAndReason();
    return QStringLiteral("Type to take a note…");
}

QWidget *QuickNotePanel::editorArea() const
{
    return m_scroll;
}

QLabel *QuickNotePanel::titleLabel() const
{
    return m_title;
}

// Replaces the whole State, so the caller fills in every field each time; one left out falls back
// to its default instead of keeping its last value.
void QuickNotePanel::setState(const State &state)
{
    m_state = state;
    refresh();
}

void QuickNotePanel::setParagraphStamp(std::function<std::optional<RichNoteStamp>()> provider)
{
    m_editor->setParagraphStamp(std::move(provider));
}

void QuickNotePanel::setLinkHandling(std::optional<RichNoteLinkHandling> handling)
{
    m_editor->setLinkHandling(std::move(handling));
}

void QuickNotePanel::refresh()
{
    const bool collapsed = m_state.isCollapsed;
    m_collapse->setSymbol(collapsed ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 0.7);
    setAccessibleNameIfChanged(*m_collapse, quickNoteCollapseLabel(collapsed));
    m_collapse->setToolTip(quickNoteCollapseLabel(collapsed));
    m_open->setEnabled(m_state.canOpen);
    m_title->setVisible(m_state.title.has_value());
    refreshTitle();

    // Collapsing hides the scroller and leaves only the header, yet the editor below is still
    // updated, so expanding shows current text.
    m_scroll->setVisible(!collapsed);
    const QString placeholder = placeholderText(m_state.newNoteRestriction);
    m_editor->setTextAccessibility(RichNoteTextAccessibility{QStringLiteral("Quick note text"), placeholder});
    m_editor->setToolTip(m_state.newNoteRestriction ? m_state.newNoteRestriction->titleAndReason() : QString());
    // 16 is the top and bottom margin of the scrolled area, 8 each: an editor height of 200 gives
    // the text at least 184, filling the panel without a scroll bar. A height below 16 becomes 0.
    m_editor->setMinimumTextHeight(std::max(m_state.editorHeight - 16, 0));
    m_editor->setSelection(m_state.selection);
    m_editor->setDocument(m_state.document);
    m_placeholder->setText(placeholder);
    m_placeholder->setVisible(m_state.document.plainText().isEmpty());
    refreshColors();
    // The placeholder's text may have changed its height without any resize, so its placement is
    // run by hand; null marks the call as not coming from Qt.
    resizeEvent(nullptr);
}

// Depends on the label's current width, so it runs after each state change and each resize.
void QuickNotePanel::refreshTitle()
{
    const QString title = m_state.title.value_or(QString());
    const QString elided = m_title->fontMetrics().elidedText(title, Qt::ElideRight, std::max(m_title->width(), 0));
    if (m_title->text() != elided)
        m_title->setText(elided);
    // Assistive software gets the full title even when the visible one is shortened.
    setAccessibleNameIfChanged(*m_title, title);
}

void QuickNotePanel::refreshColors()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    setTextColor(m_title, environment.labelColor(ViewEnvironment::LabelLevel::secondary));
    setTextColor(m_placeholder, environment.labelColor(ViewEnvironment::LabelLevel::tertiary));
    setTextColor(m_heading, environment.labelColor(ViewEnvironment::LabelLevel::primary));
}

bool QuickNotePanel::event(QEvent *event)
{
    // Colours are looked up through this widget, so a new parent can change them just as an
    // environment change can. The repaint is needed because paintEvent picks its own colours.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange) {
        refreshColors();
        update();
    }
    return QWidget::event(event);
}

void QuickNotePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    painter.fillRect(rect(), environment.color(WorkbenchStyle::paperShade()));
    // The divider along the top edge: the text colour, faint.
    painter.fillRect(QRect(0, 0, width(), 1), environment.color(WorkbenchStyle::notesDividerShade()));
}

void QuickNotePanel::resizeEvent(QResizeEvent *event)
{
    // refresh calls this with null, which the base class must not receive.
    if (event)
        QWidget::resizeEvent(event);
    refreshTitle();
    const int inset = int(std::lround(m_editor->document()->documentMargin()));
    // Leaves 5 on the left and the document margin on the right: a viewport of 300 with a margin
    // of 4 gives 291. The width stops at 0 in a very narrow panel.
    const int width = std::max(m_editor->viewport()->width() - 5 - inset, 0);
    m_placeholder->setGeometry(5, inset, width, m_placeholder->heightForWidth(width));
}

QuickNoteResizeHandle::QuickNoteResizeHandle(QWidget *parent)
    : QWidget(parent)
{
    // A static local, so the factory is installed once however many handles are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&quickNoteHandleAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("quick-note-resize-handle"));
    setAccessibleName(QStringLiteral("Quick note height"));
    setToolTip(QStringLiteral("Drag to resize the quick note"));
    setCursor(Qt::SizeVerCursor);
    // Tab reaches the strip for the arrow keys, while a mouse press does not take the focus away
    // from the editor.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(stripHeight);
}

QuickNoteResizeHandle::~QuickNoteResizeHandle() = default;

void QuickNoteResizeHandle::setPanelHeight(double height)
{
    // The dock sends the height on every refresh; leaving early keeps assistive software from
    // announcing values that did not change.
    if (m_height == height)
        return;
    // Stored before the event is built, since valueText reads it.
    m_height = height;
    QAccessibleValueChangeEvent change(this, valueText());
    QAccessible::updateAccessibility(&change);
}

QString QuickNoteResizeHandle::valueText() const
{
    // Converting an infinite or undefined number to an integer has no defined result, so such a
    // height reads as 0.
    const double whole = std::isfinite(m_height) ? std::trunc(m_height) : 0;
    return QString::number(qint64(whole)) + QStringLiteral(" points");
}

// One step from the current height, with no limit applied here; the up arrow and the assistive
// increase both use it.
void QuickNoteResizeHandle::increment()
{
    Q_EMIT resizeRequested(m_height + QuickNoteLayout::accessibilityStep);
}

void QuickNoteResizeHandle::decrement()
{
    Q_EMIT resizeRequested(m_height - QuickNoteLayout::accessibilityStep);
}

void QuickNoteResizeHandle::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up) {
        increment();
        return;
    }
    if (event->key() == Qt::Key_Down) {
        decrement();
        return;
    }
    // Other keys go to the base class, so they can still reach the parent widgets.
    QWidget::keyPressEvent(event);
}

void QuickNoteResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Global coordinates, because the strip moves with the panel during a drag and a position
    // relative to it would shift under a still pointer.
    m_pressY = event->globalPosition().y();
    // Left empty until the pointer really moves, so a plain click requests no height.
    m_startHeight.reset();
    event->accept();
}

void QuickNoteResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const double travel = event->globalPosition().y() - m_pressY;
    // The drag begins once it has moved a point.
    if (!m_startHeight && std::abs(travel) < 1)
        return;
    // The starting height is fixed for the whole drag, and each request is worked out from it
    // rather than from the last result, so limits applied along the way do not add up.
    if (!m_startHeight)
        m_startHeight = m_height;
    // Screen y grows downwards and the panel lies below the strip, so the travel is subtracted:
    // from 240, dragging up 30 gives a travel of -30 and a request for 270.
    Q_EMIT resizeRequested(*m_startHeight - travel);
    event->accept();
}

void QuickNoteResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    // Nothing is requested on release; the last move already sent the final height.
    m_startHeight.reset();
    event->accept();
}
