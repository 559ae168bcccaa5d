/*
 * Lets the user record, replace or clear one keyboard shortcut, and shows it. A click starts a
 * recording in the KeyRecorderSession shared by the fields, under this field's title; while it
 * runs, an event filter on the application takes the key events, turns presses into a key code
 * with modifier flags and hands them to the session. The session's verdict comes back to the
 * field, which emits combinationEdited but doesn't change its own combination: the owner has to
 * answer with setCombination(). A conflict message likewise comes from outside.
 */
#include "settings/KeyRecorderField.h"

#include "kit/AccessibilityAnnouncement.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "settings/SettingsFormText.h"
#include "settings/VirtualKeyCodes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using Flags = KeyCombination::ModifierFlags;

constexpr int minimumLabelWidth = 120;
constexpr int clearSide = 22;
constexpr qreal ringRadius = 7;
constexpr qreal ringWidth = 2;

// The key's position: the X key code where the platform gives one, else the key Qt
// made of it (the offscreen platform gives no native code).
std::optional<quint16> virtualKeyOf(const QKeyEvent &event)
{
    // Zero means the platform gave no code. The upper bound protects the narrowing to eight bits:
    // 300 would otherwise become 44 and name a different key.
    if (const quint32 native = event.nativeScanCode(); native > 0 && native < 256) {
        if (const std::optional<quint16> code = VirtualKeyCodes::virtualKeyCode(quint8(native)))
            return code;
    }
    // Searches the codes from 0 to 127 backwards through keyForKeyCode(). Where several codes give
    // the same Qt key, the lowest one wins.
    for (quint16 code = 0; code < 128; ++code) {
        if (keyForKeyCode(code) == Qt::Key(event.key()))
            return code;
    }
    return std::nullopt;
}

// Control becomes command and Meta becomes control, so Ctrl+Shift yields command and shift. Other
// Qt modifiers, such as the keypad's, are dropped and don't make a combination differ.
Flags flagsOf(Qt::KeyboardModifiers modifiers)
{
    Flags flags;
    if (modifiers & Qt::ShiftModifier)
        flags.insert(Flags::shift);
    if (modifiers & Qt::ControlModifier)
        flags.insert(Flags::command);
    if (modifiers & Qt::AltModifier)
        flags.insert(Flags::option);
    if (modifiers & Qt::MetaModifier)
        flags.insert(Flags::control);
    return flags;
}

// Tells whether the key is a modifier or lock key, which can't end a recording by itself: on the
// way to Ctrl+K the press of Ctrl arrives first and has to be passed over.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// Takes every key event of the application while installed: presses go to the recorder,
// and nothing (no menu shortcut, no focused control) sees any of them.
class ApplicationKeyMonitor final : public QObject
{
public:
    explicit ApplicationKeyMonitor(KeyRecorderSession::KeyHandler handler)
        : m_handler(std::move(handler))
    {
        // A filter on the application object sees events before the objects they are meant for.
        // Keys are captured exactly as long as this object lives, so whoever holds it decides when
        // typing works again.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ApplicationKeyMonitor() override { QCoreApplication::instance()->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(ApplicationKeyMonitor)

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Accepted, the press comes as a key press instead of triggering a shortcut.
            event->accept();
            return true;
        case QEvent::KeyRelease:
            // Releases are swallowed as well, so that no control gets the release of a key whose
            // press it never saw.
            return true;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The event is consumed even when there is nothing to report. The modifiers held down
            // are read from the later press of an ordinary key.
            if (isModifierKey(key->key()) || !m_handler)
                return true;
            // A key without a known code beeps and isn't reported, so the handler doesn't learn of
            // it and the user can try another key.
            if (const std::optional<quint16> code = virtualKeyOf(*key))
                m_handler(*code, flagsOf(key->modifiers()));
            else
                QApplication::beep();
            return true;
        }
        default:
            // Mouse, paint and other events go on as usual, so the record button can still be
            // clicked to stop.
            return false;
        }
    }

private:
    KeyRecorderSession::KeyHandler m_handler;
};

// The ring round the record button while it records; clicks pass through to the button.
class RecordingRing final : public QWidget
{
public:
    explicit RecordingRing(QWidget *button)
        : QWidget(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // As a child placed outside any layout, the ring isn't resized with the button. It watches
        // the button's resize events and copies the size; the line below sets the first one.
        button->installEventFilter(this);
        setGeometry(button->rect());
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // The ring just observes; returning true would keep the button from handling its own
        // events.
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary), ringWidth));
        // A pen is drawn centred on its path, so half its width would fall outside the widget and
        // be cut off. With width 2 the path moves in by 1 on each side: a 120 by 24 button gets a
        // path of 118 by 22.
        const qreal inset = ringWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), ringRadius, ringRadius);
    }
};

} // namespace

KeyRecorderField::KeyRecorderField(const QString &title, KeyRecorderSession &recorder, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_recorder(recorder)
    , m_record(new WorkbenchButton(WorkbenchButton::Style::secondary))
    , m_clear(new WorkbenchButton(WorkbenchButton::Style::icon))
    , m_ring(new RecordingRing(m_record))
    , m_conflict(new SettingsFormText(SettingsFormText::Role::error))
{
    m_record->setMinimumWidth(minimumLabelWidth);
    m_record->setAccessibleName(title);
    m_clear->setSymbol(QStringLiteral("xmark"));
    m_clear->setFixedSize(clearSide, clearSide);
    m_clear->setToolTip(QStringLiteral("Clear the shortcut"));
    m_clear->setAccessibleName(QStringLiteral("Clear ") + title);
    // Keeps its place while hidden, so the record buttons of a pane line up.
    QSizePolicy keepsPlace = m_clear->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    m_clear->setSizePolicy(keepsPlace);
    m_conflict->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    buttons->addWidget(m_record, 0, Qt::AlignVCenter);
    buttons->addWidget(m_clear, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignRight);
    column->addWidget(m_conflict);

    connect(m_record, &QAbstractButton::clicked, this, &KeyRecorderField::toggleRecording);
    connect(m_clear, &QAbstractButton::clicked, this, &KeyRecorderField::clear);
    // The signal concerns whichever field is active, so each field listens and compares the title
    // with its own. When another field takes over the recording, this one drops its ring and
    // prompt here.
    connect(&m_recorder, &KeyRecorderSession::activeFieldChanged, this, &KeyRecorderField::refresh);
    refresh();
}

// Ends a recording this field started; the session outlives it and would otherwise go on capturing
// keys for a field that is gone.
KeyRecorderField::~KeyRecorderField()
{
    if (isRecording())
        m_recorder.stopRecording();
}

// Supplies the session with the real key capture and beep; a caller can pass other hooks instead.
// The monitor is handed over as a unique_ptr, and destroying that ends the capture.
KeyRecorderSession::Hooks KeyRecorderField::systemHooks()
{
    return {[](KeyRecorderSession::KeyHandler handler) -> std::unique_ptr<QObject> {
                return std::make_unique<ApplicationKeyMonitor>(std::move(handler));
            },
            [] { QApplication::beep(); }};
}

void KeyRecorderField::setCombination(const std::optional<KeyCombination> &combination)
{
    // An unchanged value needs no redraw. An owner may therefore call this freely with the current
    // combination, also in reply to combinationEdited.
    if (combination == m_combination)
        return;
    m_combination = combination;
    refresh();
}

void KeyRecorderField::setConflictMessage(const std::optional<QString> &message)
{
    const QString text = message.value_or(QString());
    // Text and visibility are both compared, since no message and an empty message have the same
    // text. isVisibleTo(this) ignores whether the field's window is shown, which isVisible() would
    // not. The early return also keeps a repeated message from being announced again.
    if (text == m_conflict->text() && m_conflict->isVisibleTo(this) == message.has_value())
        return;
    m_conflict->setText(text);
    m_conflict->setAccessibleName(text);
    m_conflict->setVisible(message.has_value());
    if (message)
        announceForAccessibility(this, *message);
}

// The title is the field's identity in the session, so two fields sharing a session need different
// titles or both would appear to record.
bool KeyRecorderField::isRecording() const
{
    return m_recorder.activeField() == m_title;
}

// Happens for instance when the user changes to another tab. The capture works on the whole
// application, so leaving it running would swallow keys with no visible sign of why.
void KeyRecorderField::hideEvent(QHideEvent *event)
{
    if (isRecording())
        m_recorder.stopRecording();
    QWidget::hideEvent(event);
}

void KeyRecorderField::toggleRecording()
{
    if (isRecording()) {
        m_recorder.stopRecording();
        return;
    }
    // The handler is kept by the session and may be called after the field is gone, so it holds a
    // QPointer, which turns null then, and not a bare this.
    m_recorder.startRecording(m_title, [field = QPointer(this)](const KeyRecorderInput &input) {
        if (!field)
            return;
        switch (input.kind) {
        case KeyRecorderInput::Kind::record:
            Q_EMIT field->combinationEdited(input.combination);
            break;
        case KeyRecorderInput::Kind::clear:
            Q_EMIT field->combinationEdited(std::nullopt);
            break;
        // Neither outcome edits anything: the field keeps the combination it had.
        case KeyRecorderInput::Kind::cancel:
        case KeyRecorderInput::Kind::refuse:
            break;
        }
    });
}

void KeyRecorderField::clear()
{
    // The recording is ended before the signal goes out, so a receiver finds the field idle and no
    // later key press can undo the clearing.
    if (isRecording())
        m_recorder.stopRecording();
    Q_EMIT combinationEdited(std::nullopt);
}

// Derives all that is shown from two facts: whether this field records and whether it has a
// combination. Recording takes precedence, so a field with a shortcut shows the prompt while it
// records and its shortcut again after a cancel.
void KeyRecorderField::refresh()
{
    const bool recording = isRecording();
    const QString shown = m_combination ? m_combination->displayString() : QString();
    m_record->setText(recording ? QStringLiteral("Type shortcut…") : m_combination ? shown : QStringLiteral("Record Shortcut"));
    // The dimmer shade marks the text as a placeholder; a real shortcut and the recording prompt
    // use the button's normal colour.
    m_record->setLabelShade(!recording && !m_combination ? std::optional(WorkbenchStyle::AdaptiveColor::shades({1, 0.62}, {0, 0.62}))
                                                         : std::nullopt);
    m_record->setToolTip(recording ? QStringLiteral("Type the shortcut, or press Escape to cancel")
                                   : QStringLiteral("Record a shortcut"));
    const QString value = recording ? QStringLiteral("Recording. Type the shortcut.")
                                    : m_combination ? shown : QStringLiteral("None");
    const QString hint = recording ? QStringLiteral("Press Escape to cancel") : QStringLiteral("Records a new shortcut");
    m_record->setAccessibleDescription(value + u' ' + hint);
    m_ring->setVisible(recording);

    const bool clearable = m_combination.has_value();
    m_clear->setEnabled(clearable);
    m_clear->setVisible(clearable);

    // Announces only the change from idle to recording. refresh() also runs when setCombination()
    // brings a new value, and m_wasRecording keeps that from repeating the announcement during the
    // same recording.
    if (recording && !m_wasRecording)
        announceForAccessibility(this, value);
    m_wasRecording = recording;
}
