/*
 * Builds the find row and turns clicks and keys into signals, while the find state itself stays
 * with the host. An edit goes out as queryEdited, and the host's answer comes back through
 * setFind, which fills the field, the position and the arrows. Keys take two paths: an event
 * filter on the field handles Shift-Return and Escape before the field sees them, and
 * keyPressEvent handles an Escape that a child control did not use. Colours are looked up again on
 * environment changes, on showing and on reparenting.
 */
#include "captions/CaptionFindBar.h"

#include "kit/BorderlessButton.h"
#include "kit/GlassMaterial.h"
#include "kit/LineSymbol.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "shell/ShortcutText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr int spacing = 8;

QFont fieldFont()
{
    return textStyleFont(TextStyle::body);
}

// The symbols of the row stand in squares as tall as a line of the field's text, and are
// drawn a little smaller, as a glyph is.
constexpr qreal symbolScale = 0.8;

// `help` becomes the tooltip and may name the shortcut; `label` is the plain name a screen reader
// speaks. The parent owns the button.
QAbstractButton *makeButton(const QString &symbol, const QString &objectName, const QString &help,
                            const QString &label, QWidget *parent)
{
    auto *button = new BorderlessButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(help);
    button->setAccessibleName(label);
    button->setSymbol(symbol, symbolScale);
    return button;
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter; both count.
bool isReturn(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

} // namespace

class CaptionFindBar::Private
{
public:
    QLineEdit *field = nullptr;
    QLabel *position = nullptr;
    QAbstractButton *previous = nullptr;
    QAbstractButton *next = nullptr;
    QAbstractButton *close = nullptr;

    // The position reads in the secondary grey of the appearance of the moment.
    void applyColors(const QWidget &bar) const
    {
        // Starting from the label's own palette changes the text colour and leaves its other roles
        // as they are.
        QPalette palette = position->palette();
        palette.setColor(QPalette::WindowText,
                         ViewEnvironment::of(&bar).labelColor(ViewEnvironment::LabelLevel::secondary));
        position->setPalette(palette);
    }
};

CaptionFindBar::CaptionFindBar(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    setMaximumWidth(maximumBarWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    d->field = new QLineEdit(this);
    d->field->setObjectName(QStringLiteral("caption-find-field"));
    d->field->setFrame(false);
    // The plain style: the text straight on the glass, no field of its own behind it.
    QPalette plain = d->field->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    d->field->setPalette(plain);
    d->field->setFont(fieldFont());
    d->field->setPlaceholderText(QStringLiteral("Find in captions"));
    d->field->setAccessibleName(QStringLiteral("Find in captions"));
    d->field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The filter sees the field's events before QLineEdit does, which lets it take Shift-Return
    // away from returnPressed.
    d->field->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so a query written back by
    // setFind does not come round again as a new edit.
    connect(d->field, &QLineEdit::textEdited, this, &CaptionFindBar::queryEdited);
    connect(d->field, &QLineEdit::returnPressed, this, &CaptionFindBar::nextMatchRequested);

    // Digits of this font are all one width, so the row does not shift while the count
    // changes.
    d->position = new QLabel(this);
    d->position->setObjectName(QStringLiteral("caption-find-position"));
    d->position->setTextFormat(Qt::PlainText);
    d->position->setFont(textStyleFont(TextStyle::caption));

    d->previous = makeButton(QStringLiteral("chevron.up"), QStringLiteral("caption-find-previous"),
                             helpWithShortcut(QStringLiteral("Previous match"), QKeySequence(Qt::SHIFT | Qt::Key_Return)),
                             QStringLiteral("Previous match"), this);
    d->next = makeButton(QStringLiteral("chevron.down"), QStringLiteral("caption-find-next"),
                         QStringLiteral("Next match (Return)"), QStringLiteral("Next match"), this);
    d->close = makeButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("caption-find-close"),
                          QStringLiteral("Close find (Esc)"), QStringLiteral("Close find"), this);
    connect(d->previous, &QAbstractButton::clicked, this, &CaptionFindBar::previousMatchRequested);
    connect(d->next, &QAbstractButton::clicked, this, &CaptionFindBar::nextMatchRequested);
    connect(d->close, &QAbstractButton::clicked, this, &CaptionFindBar::closeRequested);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    // The magnifying glass at the start of the row, in the secondary grey.
    auto *symbol = new LineSymbol(this);
    symbol->setSymbol(QStringLiteral("magnifyingglass"), symbolScale);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    // The field alone has a stretch factor, so it takes up the width the other items leave.
    row->addWidget(d->field, 1, Qt::AlignVCenter);
    row->addWidget(d->position, 0, Qt::AlignVCenter);
    row->addWidget(d->previous, 0, Qt::AlignVCenter);
    row->addWidget(d->next, 0, Qt::AlignVCenter);
    row->addWidget(d->close, 0, Qt::AlignVCenter);

    // Gives the label and the arrows a defined state before the host's first call.
    setFind(CaptionFind());
    d->applyColors(*this);
}

CaptionFindBar::~CaptionFindBar() = default;

void CaptionFindBar::setFind(const CaptionFind &find)
{
    // setText also moves the caret to the end and clears the undo history. When the user types
    // "cat" and the host sets "cat" back, the texts match and the field is not touched.
    if (d->field->text() != find.query)
        d->field->setText(find.query);
    d->position->setText(find.positionLabel());
    // This governs the two buttons only. Return and Shift-Return in the field still emit their
    // signals when there is no match, so the host must accept a request that has nowhere to go.
    const bool hasMatches = !find.matchIDs.empty();
    d->previous->setEnabled(hasMatches);
    d->next->setEnabled(hasMatches);
}

void CaptionFindBar::focusField()
{
    d->field->setFocus(Qt::OtherFocusReason);
}

QLineEdit *CaptionFindBar::field() const
{
    return d->field;
}

QSize CaptionFindBar::sizeHint() const
{
    // The height comes from the layout, so it follows the fonts and the padding; only the width is
    // replaced.
    return {maximumBarWidth, QWidget::sizeHint().height()};
}

void CaptionFindBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GlassMaterial().paintCapsule(painter, rect(), ViewEnvironment::of(this));
}

void CaptionFindBar::keyPressEvent(QKeyEvent *event)
{
    // Escape from any control of the bar (the field passes it on, as do the buttons).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Returning without the base call leaves the event accepted, so this Escape goes no
        // further up. Other keys reach QWidget, which ignores them and so passes them on to the
        // parent.
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CaptionFindBar::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::Show
        || event->type() == QEvent::ParentChange) {
        d->applyColors(*this);
        update();
    }
    // The base class still has to see each of these events, since it dispatches them to their
    // handlers.
    return QWidget::event(event);
}

bool CaptionFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != d->field || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QWidget::eventFilter(watched, event);
    // The cast holds because both event types let through above are delivered as QKeyEvent.
    const auto &key = static_cast<const QKeyEvent &>(*event);
    // Shift is tested as one flag among others, because keypad Enter also carries the keypad
    // modifier and an exact comparison would miss it. Escape must come without modifiers.
    const bool shiftReturn = isReturn(key) && key.modifiers().testFlag(Qt::ShiftModifier);
    const bool escape = key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier;
    if (!shiftReturn && !escape)
        return false;
    // Qt sends ShortcutOverride ahead of the key press. Accepting it makes the key arrive as an
    // ordinary KeyPress, which passes through this filter again and emits the signal there, so one
    // press gives one request.
    if (event->type() == QEvent::ShortcutOverride) {
        // The field's keys, not a window shortcut's, while it has the focus.
        event->accept();
        return true;
    }
    if (shiftReturn)
        Q_EMIT previousMatchRequested();
    else
        Q_EMIT closeRequested();
    // Consuming the press keeps it from being handled twice: Shift-Return would otherwise fire
    // returnPressed and ask for the next match as well, and Escape would travel on to
    // keyPressEvent and close again.
    return true;
}
