/*
 * Shows one recorder field per shortcut action and keeps the fields in step with the stored table.
 * A typed combination reaches setBinding(), which stores it or remembers it as refused; refresh()
 * then fills every field again from the preferences, the refusals and the monitor's scope. Changes
 * to the stored shortcuts, the scope or the application's state lead to the same refresh(). The
 * fields share one recorder session, which is stopped when the pane is hidden or the focus goes
 * elsewhere.
 */
#include "settings/ShortcutsPane.h"

#include "foundation/RawEnum.h"
#include "kit/WorkbenchButton.h"
#include "settings/AppPreferences.h"
#include "settings/GlobalShortcutMonitor.h"
#include "settings/KeyRecorderField.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsFormRow.h"
#include "settings/SettingsFormText.h"

#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWindow>

// The recorder takes its hooks from m_services because the parameter has been moved from, so
// m_services must be declared before m_recorder.
ShortcutsPane::ShortcutsPane(AppPreferences &preferences, GlobalShortcutMonitor &monitor, Services services,
                             QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_monitor(monitor)
    , m_services(std::move(services))
    , m_recorder(std::make_unique<KeyRecorderSession>(m_services.recorderHooks))
    , m_scopeText(new SettingsFormText(SettingsFormText::Role::note))
    , m_allow(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Open Desktop Settings")))
{
    auto *form = new SettingsForm(this);
    SettingsFormSection *fields = form->addSection(
        {}, QStringLiteral("Press a field, then type the shortcut. Escape cancels; Delete clears it."));
    for (const ShortcutAction action : allCases<ShortcutAction>()) {
        auto *field = new KeyRecorderField(title(action), *m_recorder);
        m_fields.insert(action, field);
        fields->addLabeledRow(title(action), field);
        connect(field, &KeyRecorderField::combinationEdited, this,
                [this, action](const std::optional<KeyCombination> &combination) { setBinding(action, combination); });
    }

    // One element to assistive technology, holding the text and the button.
    auto *scope = new QWidget;
    scope->setAccessibleName(QStringLiteral("Where the shortcuts work"));
    auto *scopeColumn = new QVBoxLayout(scope);
    scopeColumn->setContentsMargins(0, 0, 0, 0);
    scopeColumn->setSpacing(8);
    scopeColumn->addWidget(m_scopeText);
    m_allow->setControlSize(ControlSize::small);
    m_allow->setAccessibleName(QStringLiteral("Open input monitoring privacy settings"));
    scopeColumn->addWidget(m_allow, 0, Qt::AlignLeft);
    form->addSection()->addRow(scope);
    connect(m_allow, &QAbstractButton::clicked, &m_monitor, &GlobalShortcutMonitor::requestAccess);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(form);

    connect(&m_preferences, &AppPreferences::changed, this, [this](const QString &key) {
        if (key == PreferenceKey::shortcuts)
            refresh();
    });
    connect(&m_monitor, &GlobalShortcutMonitor::scopeChanged, this, &ShortcutsPane::refresh);
    // Switching to another window ends a recording without a change.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        const QWidget *own = window();
        // No focused window, or a pane whose window has no native handle yet, counts as being
        // elsewhere.
        if (m_recorder->activeField() && (!focused || !own->windowHandle() || focused != own->windowHandle()))
            m_recorder->stopRecording();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            m_recorder->stopRecording();
        // Runs on return to the application too, so the scope is read again after the user has
        // been in the desktop's settings.
        refresh();
    });
    refresh();
}

// Left to QWidget's destructor, the child fields would be deleted after the members, when
// m_recorder is already gone.
ShortcutsPane::~ShortcutsPane()
{
    // The fields go first: each stops its own recording while the recorder is there.
    qDeleteAll(m_fields);
}

// An empty combination clears the binding and any refusal. A conflicting one changes only
// m_refused, so the old binding stays in force: if an action has one shortcut and the user types
// another that conflicts, the field still shows the first, with the message beside it. A free one
// is stored and ends the refusal.
void ShortcutsPane::setBinding(ShortcutAction action, const std::optional<KeyCombination> &combination)
{
    const ShortcutTable current = m_preferences.shortcuts();
    ShortcutTable candidate = current;
    if (!combination) {
        candidate.remove(action);
        m_refused.remove(action);
    } else if (ShortcutConflicts::conflictMessage(combination->keyCode, combination->modifiers, action, current,
                                                  m_services.layoutCharacter)) {
        m_refused.insert(action, *combination);
    } else {
        candidate.insert(action, *combination);
        m_refused.remove(action);
    }
    if (candidate != m_preferences.shortcuts())
        m_preferences.setShortcuts(candidate);
    // Needed even when nothing was stored, since a new or cleared refusal alters only m_refused
    // and the preferences do not announce it.
    refresh();
}

// Checks the refused combination against the table as it is now, not as it was when typed. Once
// the action that held it is cleared, the message goes away by itself, though the refusal stays on
// record until this action is edited again.
std::optional<QString> ShortcutsPane::conflictMessage(ShortcutAction action) const
{
    const auto refused = m_refused.constFind(action);
    if (refused == m_refused.cend())
        return std::nullopt;
    return ShortcutConflicts::conflictMessage(refused->keyCode, refused->modifiers, action, m_preferences.shortcuts(),
                                              m_services.layoutCharacter);
}

// Choosing another tab hides the pane without changing the focused window, so the focus handler
// would not end the recording.
void ShortcutsPane::hideEvent(QHideEvent *event)
{
    m_recorder->stopRecording();
    QWidget::hideEvent(event);
}

void ShortcutsPane::refresh()
{
    const ShortcutTable table = m_preferences.shortcuts();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const auto bound = table.constFind(it.key());
        (*it)->setCombination(bound == table.cend() ? std::nullopt : std::optional(*bound));
        (*it)->setConflictMessage(conflictMessage(it.key()));
    }
    const ShortcutScope scope = m_monitor.scope();
    m_scopeText->setText(text(scope));
    // The button has a use only while access can still be asked for; in other scopes the text
    // stands alone.
    m_allow->setVisible(scope == ShortcutScope::frontmostUntilAllowed);
}
