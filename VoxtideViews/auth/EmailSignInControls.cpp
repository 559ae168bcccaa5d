/*
 * Implements the painted controls of an e-mail sign-in form: a password field with a reveal
 * button, a rule checklist, a row of code boxes and a link button. The two entry controls share an
 * EmailSignInFocus, which carries focus both ways: a change of its field moves keyboard focus to
 * the matching entry, and an entry that gains focus reports itself back as the field. Real
 * QLineEdits hold the text, while the boxes, borders and symbols around them are painted. Colours
 * are looked up at paint time, so a repaint is enough to follow a new appearance.
 */
#include "auth/EmailSignInControls.h"

#include "kit/AccessibleText.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

using Shade = WorkbenchStyle::Shade;

// Looks the colour up through the widget's environment on each call; a result kept across paints
// would go stale when the appearance changes.
QColor resolved(const QWidget *widget, const WorkbenchStyle::AdaptiveColor &color)
{
    return ViewEnvironment::of(widget).color(color);
}

QColor primaryLabel(const QWidget *widget)
{
    return ViewEnvironment::of(widget).labelColor(ViewEnvironment::LabelLevel::primary);
}

// The entries draw on the field's fill, so they draw none of their own.
void makeFrameless(QLineEdit *entry)
{
    entry->setFrame(false);
    // Focus is shown by the border painted around the entry, so the native macOS focus ring would
    // be a second one.
    entry->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Only the background role is set, so the text colours keep following the window's
    // palette when the appearance changes.
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::transparent);
    entry->setPalette(palette);
}

} // namespace

// MARK: - Focus

EmailSignInFocus::EmailSignInFocus(QObject *parent)
    : QObject(parent)
{
}

// Setting the current field again does nothing, and that ends the loop between this object and the
// entries: setField(password) emits changed, followFocus() focuses the entry, its FocusIn calls
// setField(password) once more, and this call returns early. The member is assigned before the
// signal for the same reason.
void EmailSignInFocus::setField(std::optional<EmailSignInField> field)
{
    if (field == m_field)
        return;
    m_field = field;
    Q_EMIT changed(field);
}

// Emits the unchanged field again, which setField() would swallow, so that an entry which does not
// have keyboard focus can take it now. With no field set nothing is emitted.
void EmailSignInFocus::reapply()
{
    if (m_field)
        Q_EMIT changed(m_field);
}

// MARK: - Colours

namespace EmailSignInColors {

WorkbenchStyle::AdaptiveColor fieldFill()
{
    return WorkbenchStyle::AdaptiveColor::shades(Shade{0, 1}, Shade{1, 1});
}

WorkbenchStyle::AdaptiveColor idleBorder()
{
    return WorkbenchStyle::AdaptiveColor::shades(Shade{1, 0.24}, Shade{0, 0.22});
}

WorkbenchStyle::AdaptiveColor secondaryGrey()
{
    return WorkbenchStyle::AdaptiveColor::shades(Shade{1, 0.62}, Shade{0, 0.62});
}

} // namespace EmailSignInColors

// MARK: - Field chrome

void paintEmailFieldBox(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border,
                        qreal lineWidth)
{
    // Callers go on drawing with the same painter, so its pen, brush and hints are restored at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, EmailFieldChrome::cornerRadius, EmailFieldChrome::cornerRadius);
    // A border drawn inside the edge: the pen's centre line sits half its width in.
    const qreal inset = lineWidth / 2;
    // The stroke's centre line needs a smaller radius than the fill to stay parallel to the edge:
    // a 1.5 px line is inset by 0.75 and its radius shrinks by 0.75, but not below zero.
    const qreal radius = std::max<qreal>(0, EmailFieldChrome::cornerRadius - inset);
    painter.setPen(QPen(border, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

EmailFieldChrome::EmailFieldChrome(QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    layout->setSpacing(8);
    // Adding the content to the layout also makes it a child of the chrome, which then owns it.
    layout->addWidget(content);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The chrome does not watch keyboard focus itself; its owner passes the state in.
void EmailFieldChrome::setFocused(bool focused)
{
    if (focused == m_isFocused)
        return;
    m_isFocused = focused;
    update();
}

void EmailFieldChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor border = m_isFocused ? primaryLabel(this) : resolved(this, EmailSignInColors::idleBorder());
    paintEmailFieldBox(painter, QRectF(rect()), resolved(this, EmailSignInColors::fieldFill()), border,
                       m_isFocused ? 1.5 : 1.0);
}

bool EmailFieldChrome::event(QEvent *event)
{
    // Nothing but a repaint is needed, since paintEvent() looks up its colours anew. The event
    // still goes on to the base class.
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}

// MARK: - Password field

PasswordRevealButton::PasswordRevealButton(QWidget *parent)
    : PaintedButton(parent)
{
    // Focus comes by Tab but not by click, so clicking the eye leaves the keyboard focus in the
    // password entry.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setFont(textStyleFont(TextStyle::subheadline));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PasswordRevealButton::sizeHint() const
{
    return {28, 28};
}

void PasswordRevealButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A symbol as tall as a subheadline glyph, centred in the square.
    const qreal side = std::min<qreal>(QFontMetricsF(font()).height(), std::min(width(), height()));
    const QRectF symbolRect((width() - side) / 2, (height() - side) / 2, side, side);
    QColor color = resolved(this, EmailSignInColors::secondaryGrey());
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    // The checked state means the password is visible, so the slashed eye stands for the action of
    // hiding it.
    SymbolIcon::paint(painter, symbolRect, isChecked() ? u"eye.slash" : u"eye", color);
    focusRing().paint(painter, QRectF(rect()), 4);
}

const QString EmailPasswordField::accessibilityIdentifier = QStringLiteral("email-sign-in-password");

EmailPasswordField::EmailPasswordField(const QString &title, bool isNew, EmailSignInFocus *focus, QWidget *parent)
    : QWidget(parent)
    , m_focus(focus)
    , m_isNew(isNew)
{
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);

    m_entry = new QLineEdit;
    m_entry->setObjectName(accessibilityIdentifier);
    m_entry->setPlaceholderText(title);
    m_entry->setAccessibleName(title);
    m_entry->setFont(textStyleFont(TextStyle::body));
    m_entry->setEchoMode(QLineEdit::Password);
    // No completion, prediction or capitalisation of a password, whether new or typed
    // from memory; the desktop has no finer hint than sensitive data for either.
    m_entry->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                 Qt::ImhHiddenText);
    makeFrameless(m_entry);
    rowLayout->addWidget(m_entry, 1);

    m_reveal = new PasswordRevealButton;
    m_reveal->setCheckable(true);
    rowLayout->addWidget(m_reveal, 0, Qt::AlignVCenter);

    m_chrome = new EmailFieldChrome(row);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chrome);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to the whole field lands in the entry.
    setFocusProxy(m_entry);

    // textEdited fires for the user's edits and not for QLineEdit::setText(), so a value set
    // through setText() below is not echoed back to the host.
    connect(m_entry, &QLineEdit::textEdited, this, &EmailPasswordField::textEdited);
    connect(m_entry, &QLineEdit::returnPressed, this, &EmailPasswordField::submitted);
    connect(m_reveal, &QAbstractButton::toggled, this, &EmailPasswordField::setRevealed);
    // The filter reports the entry's FocusIn to the shared focus object; see eventFilter().
    m_entry->installEventFilter(this);
    if (m_focus)
        connect(m_focus, &EmailSignInFocus::changed, this, &EmailPasswordField::followFocus);
    // Both calls bring the parts into step with the starting state: the reveal button gets its
    // accessible name, and a field chosen before this widget existed is honoured, as its changed
    // signal has already passed.
    setRevealed(false);
    followFocus(m_focus ? m_focus->field() : std::nullopt);
}

QString EmailPasswordField::text() const
{
    return m_entry->text();
}

// QLineEdit::setText() moves the cursor to the end and clears the selection and the undo history,
// so an equal text is left alone. A host that writes back each edit therefore does not disturb
// typing in the middle.
void EmailPasswordField::setText(const QString &text)
{
    if (text != m_entry->text())
        m_entry->setText(text);
}

// Reached both from the button's toggled signal and from direct calls, so it sets the button, the
// echo mode and the accessible name together.
void EmailPasswordField::setRevealed(bool revealed)
{
    m_isRevealed = revealed;
    {
        // Without the blocker, a direct call would make setChecked() emit toggled and enter this
        // method a second time. The inner scope lifts the block as soon as the button is set.
        const QSignalBlocker blocker(m_reveal);
        m_reveal->setChecked(revealed);
    }
    // Changing the echo mode keeps the text and the cursor.
    m_entry->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    m_reveal->setAccessibleName(revealed ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    m_reveal->update();
}

bool EmailPasswordField::eventFilter(QObject *watched, QEvent *event)
{
    // Covers focus gained by click or Tab as well as by code. The event is only observed and still
    // reaches the entry. A FocusOut is not reported, so the shared field keeps its value until
    // something sets another.
    if (watched == m_entry && event->type() == QEvent::FocusIn && m_focus)
        m_focus->setField(EmailSignInField::password);
    return QWidget::eventFilter(watched, event);
}

// An empty optional compares unequal to the password field, so it clears the highlight without
// taking keyboard focus away. The hasFocus() check keeps an entry that already got focus by click
// or Tab from being focused again with another reason.
void EmailPasswordField::followFocus(std::optional<EmailSignInField> field)
{
    const bool focused = field == EmailSignInField::password;
    m_chrome->setFocused(focused);
    if (focused && !m_entry->hasFocus())
        m_entry->setFocus(Qt::OtherFocusReason);
}

// MARK: - Password checklist

namespace {

constexpr int checklistSpacing = 4;
constexpr int checklistIconGap = 8;

} // namespace

PasswordChecklist::PasswordChecklist(QWidget *parent)
    : QWidget(parent)
{
    setFont(textStyleFont(TextStyle::caption));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fills in the accessible name and description before any password is typed.
    setPassword(QString());
}

QString PasswordChecklist::ruleText(PasswordRule rule)
{
    // The switch has no default, so a compiler can warn when a new rule lacks its text; the return
    // after it only serves values outside the enumeration.
    switch (rule) {
    case PasswordRule::length:
        return QStringLiteral("At least 12 characters");
    case PasswordRule::upper:
        return QStringLiteral("An upper-case letter");
    case PasswordRule::lower:
        return QStringLiteral("A lower-case letter");
    case PasswordRule::number:
        return QStringLiteral("A number");
    case PasswordRule::symbol:
        return QStringLiteral("A symbol");
    }
    return {};
}

void PasswordChecklist::setPassword(const QString &password)
{
    const PasswordRuleResults results = EmailSignInFieldRules::results(password);
    // Keystrokes that change no rule cost neither a repaint nor an accessibility update. The
    // description check lets the constructor's first call through even if its results equal the
    // initial ones, since the description is still empty then.
    if (results == m_results && !accessibleDescription().isEmpty())
        return;
    m_results = results;
    updateAccessibility();
    update();
}

void PasswordChecklist::updateAccessibility()
{
    // The rows are painted, so the list reads as one element naming each rule and
    // whether it is met.
    QStringList rows;
    for (const PasswordRule rule : rules)
        rows << ruleText(rule) + QStringLiteral(": ") + (m_results[rule] ? QStringLiteral("Met")
                                                                         : QStringLiteral("Not met"));
    setAccessibleNameIfChanged(*this, QStringLiteral("Password requirements"));
    // Two rows read as "A number: Met; A symbol: Not met".
    setAccessibleDescriptionIfChanged(*this, rows.join(QStringLiteral("; ")));
}

QSize PasswordChecklist::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    for (const PasswordRule rule : rules)
        width = std::max(width, metrics.horizontalAdvance(ruleText(rule)));
    const int rowHeight = metrics.height();
    const int count = int(rules.size());
    // The icon column is reserved at a full row height. Five rows of 15 px need 5 * 15 + 4 * 4 =
    // 91 px, with one gap fewer than there are rows.
    return {rowHeight + checklistIconGap + width, count * rowHeight + (count - 1) * checklistSpacing};
}

QSize PasswordChecklist::minimumSizeHint() const
{
    return sizeHint();
}

void PasswordChecklist::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QFontMetrics metrics = fontMetrics();
    const int rowHeight = metrics.height();
    const QColor grey = resolved(this, EmailSignInColors::secondaryGrey());
    const QColor success = resolved(this, WorkbenchStyle::success());
    const QColor primary = primaryLabel(this);
    int y = 0;
    for (const PasswordRule rule : rules) {
        const bool met = m_results[rule];
        const qreal iconSide = metrics.capHeight() * 1.35;
        const QRectF icon(0, y + (rowHeight - iconSide) / 2, iconSide, iconSide);
        SymbolIcon::paint(painter, icon, met ? u"checkmark.circle.fill" : u"circle", met ? success : grey);
        painter.setPen(met ? primary : grey);
        painter.drawText(QRect(int(iconSide) + checklistIconGap, y, width(), rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, ruleText(rule));
        // The same step as in sizeHint(); if the two differ, the last row is cut off or space is
        // left under it.
        y += rowHeight + checklistSpacing;
    }
}

// MARK: - Code boxes

const QString EmailCodeBoxes::accessibilityIdentifier = QStringLiteral("email-sign-in-code");

EmailCodeBoxes::EmailCodeBoxes(EmailSignInFocus *focus, QWidget *parent)
    : QWidget(parent)
    , m_focus(focus)
{
    setFont(textStyleFont(TextStyle::title2, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);

    // The real entry is invisible behind the boxes: it takes the typing, the pasting and
    // the accessibility of the control, while clicks go to the boxes.
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(accessibilityIdentifier);
    m_entry->setPlaceholderText(QStringLiteral("6-digit code"));
    m_entry->setAccessibleName(QStringLiteral("6-digit code"));
    m_entry->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    // Lets a click pass through to the boxes, where mousePressEvent() sets the field and the
    // focus.
    m_entry->setAttribute(Qt::WA_TransparentForMouseEvents);
    makeFrameless(m_entry);
    // Nothing of its own may show through the boxes.
    QPalette unseen;
    unseen.setColor(QPalette::Text, Qt::transparent);
    unseen.setColor(QPalette::PlaceholderText, Qt::transparent);
    unseen.setColor(QPalette::Base, Qt::transparent);
    // Replaces the palette makeFrameless() set, which is why the transparent base is repeated
    // here.
    m_entry->setPalette(unseen);
    setFocusProxy(m_entry);

    // filterEdit() may call setText() on the entry; this does not recurse, because textEdited is
    // not emitted for that.
    connect(m_entry, &QLineEdit::textEdited, this, &EmailCodeBoxes::filterEdit);
    connect(m_entry, &QLineEdit::returnPressed, this, &EmailCodeBoxes::submitted);
    connect(m_entry, &QLineEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    m_entry->installEventFilter(this);
    if (m_focus) {
        connect(m_focus, &EmailSignInFocus::changed, this, [this](std::optional<EmailSignInField> field) {
            if (field == EmailSignInField::code && !m_entry->hasFocus())
                m_entry->setFocus(Qt::OtherFocusReason);
            update();
        });
    }
}

QString EmailCodeBoxes::code() const
{
    return m_entry->text();
}

// Sanitises the host's value as filterEdit() does typed text, but emits no codeEdited. Recording
// it as the last code makes the next edit compare against what the boxes now show.
void EmailCodeBoxes::setCode(const QString &code)
{
    const QString clean = EmailSignInFieldRules::sanitizedCode(code);
    if (clean != m_entry->text())
        m_entry->setText(clean);
    m_lastCode = clean;
    update();
}

void EmailCodeBoxes::filterEdit(const QString &typed)
{
    const QString clean = EmailSignInFieldRules::sanitizedCode(typed);
    if (clean != typed)
        m_entry->setText(clean); // the cursor goes to the end, after the last digit
    // Compares the sanitised text, so input that is filtered out entirely is not announced. If
    // "12a" is cleaned to "12" and the last code was "12", the entry is put back and no signal
    // goes out. The code is stored before the signal, so a host that calls setCode() in response
    // finds consistent state.
    if (clean != m_lastCode) {
        m_lastCode = clean;
        Q_EMIT codeEdited(clean);
    }
    update();
}

// The highlight marks the box for the next digit, not the cursor position. With six boxes, an
// empty code gives index 0, three digits give 3, and a full code would give 6 but is held at 5,
// the last box. It follows the shared field, so without a focus object no box is highlighted.
std::optional<int> EmailCodeBoxes::highlightedBox() const
{
    if (!m_focus || m_focus->field() != EmailSignInField::code)
        return std::nullopt;
    return std::min<int>(int(code().size()), boxCount - 1);
}

// Expects an index from 0 to boxCount - 1. For example, a width of 320 with six boxes and gaps of
// 8 leaves 280 px: the base is 46 and the remainder 4, so the first four boxes are 47 px wide and
// the last two 46.
QRect EmailCodeBoxes::boxRect(int index) const
{
    // A widget narrower than its gaps gets boxes of zero width instead of negative ones.
    const int available = std::max(0, width() - (boxCount - 1) * spacing);
    // Whole pixels, the remainder spread over the first boxes, so the row fills exactly.
    const int base = available / boxCount;
    const int extra = available % boxCount;
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += base + (i < extra ? 1 : 0) + spacing;
    return {x, 0, base + (index < extra ? 1 : 0), height()};
}

QSize EmailCodeBoxes::sizeHint() const
{
    return {boxCount * 44 + (boxCount - 1) * spacing, minimumBoxHeight};
}

QSize EmailCodeBoxes::minimumSizeHint() const
{
    return {boxCount * 24 + (boxCount - 1) * spacing, minimumBoxHeight};
}

void EmailCodeBoxes::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QColor fill = resolved(this, EmailSignInColors::fieldFill());
    const QColor idle = resolved(this, EmailSignInColors::idleBorder());
    const QColor primary = primaryLabel(this);
    const QString typed = code();
    const std::optional<int> highlighted = highlightedBox();
    for (int index = 0; index < boxCount; ++index) {
        const QRectF box = boxRect(index);
        const bool isHighlighted = highlighted == index;
        paintEmailFieldBox(painter, box, fill, isHighlighted ? primary : idle, isHighlighted ? 1.5 : 1.0);
        // Boxes past the end of the code stay empty.
        if (index < typed.size()) {
            painter.setPen(primary);
            painter.drawText(box, Qt::AlignCenter, typed.mid(index, 1));
        }
    }
}

void EmailCodeBoxes::mousePressEvent(QMouseEvent *event)
{
    if (m_focus)
        m_focus->setField(EmailSignInField::code);
    // Needed besides setField(), which emits nothing when the code is already the current field
    // although the entry may have lost keyboard focus.
    m_entry->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void EmailCodeBoxes::resizeEvent(QResizeEvent *event)
{
    // The entry keeps no area of its own: its text cursor would otherwise blink over the
    // first box, whatever its colours. The boxes show what it holds.
    m_entry->setGeometry(0, 0, 0, 0);
    QWidget::resizeEvent(event);
}

bool EmailCodeBoxes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_entry && m_focus) {
        if (event->type() == QEvent::FocusIn)
            m_focus->setField(EmailSignInField::code);
        // Repaints explicitly, because setField() stays silent when the field is unchanged and a
        // FocusOut does not touch it.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
    }
    return QWidget::eventFilter(watched, event);
}

// MARK: - Link button

EmailLinkButton::EmailLinkButton(const QString &title, QWidget *parent)
    : PaintedButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setFont(textStyleFont(TextStyle::subheadline, QFont::DemiBold));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The look affects only the colour, so a repaint is enough; setSymbol() changes the width as well
// and so must also update the geometry.
void EmailLinkButton::setLook(Look look)
{
    m_look = look;
    update();
}

void EmailLinkButton::setSymbol(const QString &symbolName)
{
    m_symbol = symbolName;
    updateGeometry();
    update();
}

void EmailLinkButton::setContentAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void EmailLinkButton::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

// Zero stands for "no symbol" in both sizeHint() and paintEvent(), which then leave out the gap
// too.
int EmailLinkButton::symbolSide() const
{
    return m_symbol.isEmpty() ? 0 : QFontInfo(font()).pixelSize();
}

QSize EmailLinkButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int symbol = symbolSide() > 0 ? symbolSide() + symbolSpacing : 0;
    // The extra 4 px are the 2 px on either side that paintEvent() keeps clear.
    return {symbol + metrics.horizontalAdvance(text()) + 4, std::max(minimumHeight, metrics.height())};
}

QSize EmailLinkButton::minimumSizeHint() const
{
    // The minimum equals the preferred size, so a layout that respects it does not cut the title
    // short.
    return sizeHint();
}

QColor EmailLinkButton::titleColor() const
{
    // Only the link look turns grey when disabled; with another look the button keeps the primary
    // colour.
    const bool grey = m_look == Look::link && !isEnabled();
    QColor color = grey ? resolved(this, EmailSignInColors::secondaryGrey()) : primaryLabel(this);
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.85f);
    return color;
}

void EmailLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setFont(font());
    const QColor color = titleColor();
    painter.setPen(color);
    // The symbol and the title as one group, placed by the alignment, 2 px in from
    // the sides as the size hint leaves them.
    const QFontMetricsF metrics(font());
    const qreal side = symbolSide();
    const qreal content = (side > 0 ? side + symbolSpacing : 0) + metrics.horizontalAdvance(text());
    const QRectF inner = QRectF(rect()).adjusted(2, 0, -2, 0);
    qreal x = inner.left();
    // Any alignment other than centre or right keeps the left edge. In a button 104 px wide the
    // inner area runs from 2 to 102, so content 60 px wide starts at 52 - 30 = 22 when centred and
    // at 102 - 60 = 42 when right-aligned.
    if (m_alignment & Qt::AlignHCenter)
        x = inner.center().x() - content / 2;
    else if (m_alignment & Qt::AlignRight)
        x = inner.right() - content;
    if (side > 0) {
        SymbolIcon::paint(painter, QRectF(x, (height() - side) / 2, side, side), m_symbol, color);
        x += side + symbolSpacing;
    }
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
    // The opacity applies to the symbol and title only; the focus ring is drawn at full strength
    // even on a faded button.
    painter.setOpacity(1);
    focusRing().paint(painter, QRectF(rect()), 4);
}
