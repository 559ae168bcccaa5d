/*
 * Builds, paints and wires a one-row bar for searching the captions. It does no searching itself:
 * edits, keys and clicks leave as signals, and setFind() brings the resulting query, position text
 * and button states back in. Keys take two paths: an event filter sees Shift+Return and Escape
 * before the field does, and keyPressEvent handles an Escape that reaches the bar itself. The
 * symbols and the glass look up their colours at each paint, while the position label holds its
 * colour in a palette that has to be refreshed.
 */
#include "captions/views/CaptionFindBar.h"

#include "shell/ShortcutText.h"
#include "shell/views/SymbolIcon.h"
#include "workbench/WorkbenchStyle.h"
#include "workbench/views/TextStyle.h"
#include "workbench/views/ViewEnvironment.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr int spacing = 8;

QFont fieldFont()
{
    return textStyleFont(TextStyle::body);
}

// The regular material, as the banners above the bar draw it: a translucent grey of the
// appearance with a hairline edge.
QColor glassFill(const ViewEnvironment &environment)
{
    return environment.isDark() ? QColor::fromRgbF(0.16f, 0.16f, 0.17f, 0.92f)
                                : QColor::fromRgbF(0.955f, 0.955f, 0.96f, 0.92f);
}

QColor glassEdge(const ViewEnvironment &environment)
{
    QColor edge = environment.color(WorkbenchStyle::faintShade());
    // Scales the shade's own alpha instead of replacing it: 0.5 becomes 0.4.
    edge.setAlphaF(edge.alphaF() * 0.8f);
    return edge;
}

// The symbols of the row stand in squares as tall as a line of the field's text, and are
// drawn a little smaller, as a glyph is.
void makeLineSquare(QWidget &widget)
{
    // No text is drawn in this font; it is set so that the font metrics give the side of the
    // square. The fixed policy then holds the widget at its size hint in the row.
    widget.setFont(fieldFont());
    widget.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize lineSquare(const QWidget &widget)
{
    const int line = widget.fontMetrics().height();
    return {line, line};
}

QRectF symbolRect(const QWidget &widget)
{
    const qreal side = std::round(widget.fontMetrics().height() * 0.8);
    return {(widget.width() - side) / 2, (widget.height() - side) / 2, side, side};
}

// The magnifying glass at the start of the row, in the secondary grey.
class FindSymbol final : public QWidget
{
public:
    explicit FindSymbol(QWidget *parent)
        : QWidget(parent)
    {
        makeLineSquare(*this);
    }

    [[nodiscard]] QSize sizeHint() const override { return lineSquare(*this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, symbolRect(*this), u"magnifyingglass",
                          ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    }
};

// A borderless symbol button: the symbol in the window's tint, dimmed while pressed and
// while disabled, with a focus ring only for keyboard users.
class FindButton final : public QAbstractButton
{
public:
    FindButton(const QString &symbol, const QString &objectName, const QString &help, const QString &label,
               QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setObjectName(objectName);
        setToolTip(help);
        setAccessibleName(label);
        // A click does not take the focus, so the reader can step through matches with the mouse
        // and go on typing in the field.
        setFocusPolicy(Qt::TabFocus);
        makeLineSquare(*this);
    }

    [[nodiscard]] QSize sizeHint() const override { return lineSquare(*this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = ViewEnvironment::color(WorkbenchStyle::accent());
        // Disabled is tested before pressed and so wins over it. Both replace the tint's alpha,
        // they do not scale it.
        if (!isEnabled())
            color.setAlphaF(0.4f);
        else if (isDown())
            color.setAlphaF(0.6f);
        SymbolIcon::paint(painter, symbolRect(*this), m_symbol, color);
        if (m_keyboardFocus) {
            QColor ring = ViewEnvironment::color(WorkbenchStyle::accent());
            ring.setAlphaF(0.5f);
            painter.setPen(QPen(ring, 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole ring
            // inside the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // Focus that comes for another reason, such as the window becoming active again, shows no
        // ring. The base handler requests the repaint.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = false;
        QAbstractButton::focusOutEvent(event);
    }

private:
    QString m_symbol;
    bool m_keyboardFocus = false;
};

bool isReturn(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

} // namespace

// The widgets are owned by the bar as their Qt parent; these pointers only refer to them. The
// constructor sets all of them before the first setFind(), which uses them unchecked.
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
        // Starts from the label's present palette so that its other colours stay as they are.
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
    // Without the filter the field would report Shift+Return as returnPressed and step forward
    // instead of back.
    d->field->installEventFilter(this);
    // textEdited fires for the user's edits only, not for setText(), so a query written by
    // setFind() is not sent out again as a new edit.
    connect(d->field, &QLineEdit::textEdited, this, &CaptionFindBar::queryEdited);
    connect(d->field, &QLineEdit::returnPressed, this, &CaptionFindBar::nextMatchRequested);

    // Digits of this font are all one width, so the row does not shift while the count
    // changes.
    d->position = new QLabel(this);
    d->position->setObjectName(QStringLiteral("caption-find-position"));
    d->position->setTextFormat(Qt::PlainText);
    d->position->setFont(textStyleFont(TextStyle::caption));

    d->previous = new FindButton(QStringLiteral("chevron.up"), QStringLiteral("caption-find-previous"),
                                 helpWithShortcut(QStringLiteral("Previous match"), QKeySequence(Qt::SHIFT | Qt::Key_Return)), QStringLiteral("Previous match"), this);
    d->next = new FindButton(QStringLiteral("chevron.down"), QStringLiteral("caption-find-next"),
                             QStringLiteral("Next match (Return)"), QStringLiteral("Next match"), this);
    d->close = new FindButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("caption-find-close"),
                              QStringLiteral("Close find (Esc)"), QStringLiteral("Close find"), this);
    connect(d->previous, &QAbstractButton::clicked, this, &CaptionFindBar::previousMatchRequested);
    connect(d->next, &QAbstractButton::clicked, this, &CaptionFindBar::nextMatchRequested);
    connect(d->close, &QAbstractButton::clicked, this, &CaptionFindBar::closeRequested);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    row->addWidget(new FindSymbol(this), 0, Qt::AlignVCenter);
    // The stretch of 1 gives the field all spare width; the other items have none and keep to
    // their own size.
    row->addWidget(d->field, 1, Qt::AlignVCenter);
    row->addWidget(d->position, 0, Qt::AlignVCenter);
    row->addWidget(d->previous, 0, Qt::AlignVCenter);
    row->addWidget(d->next, 0, Qt::AlignVCenter);
    row->addWidget(d->close, 0, Qt::AlignVCenter);

    // Gives the label and buttons a defined state before the host's first call.
    setFind(CaptionFind());
    d->applyColors(*this);
}

CaptionFindBar::~CaptionFindBar() = default;

void CaptionFindBar::setFind(const CaptionFind &find)
{
    // setText() moves the cursor to the end even when the text is the same. Skipping it lets the
    // reader edit in the middle of the query while results come back.
    if (d->field->text() != find.query)
        d->field->setText(find.query);
    d->position->setText(find.positionLabel());
    // This governs the buttons only. Return and Shift+Return in the field emit their signals
    // without a match too, so the receiver must expect requests while the list is empty.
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
    // Asks for the full allowed width, with the height the row layout needs; the Preferred policy
    // still lets the bar shrink in a narrow window.
    return {maximumBarWidth, QWidget::sizeHint().height()};
}

void CaptionFindBar::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit of inset puts the 1 wide edge line fully inside the widget, where otherwise its
    // outer half would be cut off. Corners of half the height make the ends round.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(glassEdge(environment), 1));
    painter.setBrush(glassFill(environment));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

void CaptionFindBar::keyPressEvent(QKeyEvent *event)
{
    // Escape from any control of the bar (the field passes it on, as do the buttons).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT closeRequested();
        // Returning without the base call leaves the event accepted; QWidget's handler would
        // ignore it and pass it on to the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CaptionFindBar::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::Show
        || event->type() == QEvent::ParentChange) {
        // Showing or reparenting the bar can change which environment applies to it, so both are
        // handled like a change of the environment. The event still goes on to the base class.
        d->applyColors(*this);
        update();
    }
    return QWidget::event(event);
}

bool CaptionFindBar::eventFilter(QObject *watched, QEvent *event)
{
    // Both event types that get past this check are delivered as QKeyEvent, which the cast below
    // depends on.
    if (watched != d->field || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QWidget::eventFilter(watched, event);
    const auto &key = static_cast<const QKeyEvent &>(*event);
    // Tests for Shift alone among the modifiers because Enter on the keypad carries a keypad
    // modifier, which an exact comparison would reject.
    const bool shiftReturn = isReturn(key) && key.modifiers().testFlag(Qt::ShiftModifier);
    const bool escape = key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier;
    // Plain Return leaves here for the field, whose returnPressed asks for the next match.
    if (!shiftReturn && !escape)
        return false;
    // Qt sends ShortcutOverride ahead of the key press. Accepting it makes the key arrive as an
    // ordinary KeyPress, and only that one emits, so each press gives one signal.
    if (event->type() == QEvent::ShortcutOverride) {
        // The field's keys, not a window shortcut's, while it has the focus.
        event->accept();
        return true;
    }
    if (shiftReturn)
        Q_EMIT previousMatchRequested();
    else
        Q_EMIT closeRequested();
    // Consumes the key press, so the field does not act on it and it does not travel on to
    // keyPressEvent, which would emit closeRequested a second time for Escape.
    return true;
}
