/*
 * Shows the default microphone, the default audio source and the microphone access, and writes the
 * user's choices to the live model. refresh() fills the pickers from the capture state and the
 * stored preferences, while readAccess() alone asks for the access. Changes of the model go
 * through the refresh scheduler; showing the pane reads everything at once. The microphone
 * picker's tags and m_microphoneIDs belong together: tag 0 is the system default and tag n is the
 * id at n - 1.
 */
#include "settings/AudioPane.h"

#include "audio/AudioSourceMenu.h"
#include "kit/WorkbenchButton.h"
#include "model/AudioInputKind.h"
#include "settings/AppPreferences.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsFormMenuPicker.h"
#include "settings/SettingsFormRow.h"
#include "settings/SettingsFormText.h"
#include "workbench/WorkbenchModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The status and its button.
constexpr int accessSpacing = 8;
// The tag of "System default"; a microphone's tag is its place in the list after it.
constexpr int systemDefaultTag = 0;

} // namespace

AudioPane::AudioPane(WorkbenchModel &model, MicrophonePrivacy privacy, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_privacy(std::move(privacy))
    , m_microphone(new SettingsMenuPicker)
    , m_inputKind(new SettingsMenuPicker)
    , m_access(new SettingsFormText(SettingsFormText::Role::note))
    , m_openPrivacy(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Open System Settings")))
{
    auto *form = new SettingsForm(this);
    SettingsFormSection *defaults = form->addSection(
        {}, QStringLiteral("The toolbar's audio menu changes the source and microphone for one recording."));
    m_microphone->setObjectName(QStringLiteral("default-microphone-picker"));
    // activated comes only from the user's choice, not from selectTag() in code, so refresh() can
    // move the selection without writing it back as a new preference. The source picker below
    // relies on the same.
    connect(m_microphone, &QComboBox::activated, this, &AudioPane::chooseMicrophone);
    defaults->addLabeledRow(QStringLiteral("Default microphone"), m_microphone);

    m_inputKind->setObjectName(QStringLiteral("default-audio-source-picker"));
    // The tags are the enum's own values, so the choice is cast back without a table and refresh()
    // can select by the stored kind.
    m_inputKind->addOption(QStringLiteral("Microphone"), int(AudioInputKind::microphone));
    m_inputKind->addOption(QStringLiteral("System audio"), int(AudioInputKind::system));
    m_inputKind->addOption(QStringLiteral("Browser tab"), int(AudioInputKind::tab));
    connect(m_inputKind, &QComboBox::activated, this, [this](int index) {
        m_model.live().setDefaultInputKind(AudioInputKind(m_inputKind->tagAt(index)));
    });
    defaults->addLabeledRow(QStringLiteral("Default audio source"), m_inputKind);

    SettingsFormSection *access = form->addSection();
    auto *accessControls = new QWidget;
    auto *accessLayout = new QHBoxLayout(accessControls);
    accessLayout->setContentsMargins(0, 0, 0, 0);
    accessLayout->setSpacing(accessSpacing);
    m_access->setObjectName(QStringLiteral("microphone-access-status"));
    m_access->setWordWrap(false);
    accessLayout->addWidget(m_access);
    m_openPrivacy->setObjectName(QStringLiteral("open-microphone-privacy-settings"));
    m_openPrivacy->setControlSize(ControlSize::small);
    m_openPrivacy->setAccessibleName(QStringLiteral("Open microphone privacy settings"));
    // Decided once, at construction: without an address there is nothing for the button to open.
    m_openPrivacy->setVisible(m_privacy.settingsURL.has_value());
    connect(m_openPrivacy, &QAbstractButton::clicked, this, [this] {
        if (m_privacy.settingsURL && m_privacy.openURL)
            m_privacy.openURL(*m_privacy.settingsURL);
    });
    accessLayout->addWidget(m_openPrivacy);
    SettingsRow *accessRow = access->addLabeledRow(QStringLiteral("Microphone access"), accessControls);
    // Read as one line: its label, then the status.
    accessControls->setAccessibleName(QStringLiteral("Microphone access"));
    accessRow->setAccessibleName(QStringLiteral("Microphone access"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(form);

    connect(&model.live().capture(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&model.live().preferences(), &AppPreferences::changed, m_refresh, &RefreshScheduler::schedule);
    // The user may have changed the access in the system's settings meanwhile, and none of the
    // model's signals connected here stands for that; coming back to the application is the moment
    // to read it again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            readAccess();
    });
    // Fills the pickers before the first showing. The access is not read yet, so its text comes
    // from the initial m_accessState.
    refresh();
}

AudioPane::~AudioPane() = default;

void AudioPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Microphones may have come or gone while the pane was hidden. The direct refresh() below
    // shows what is known now; a later change of the capture state schedules another.
    m_model.live().refreshMicrophones();
    readAccess();
    refresh();
}

void AudioPane::readAccess()
{
    // Without a reader the access counts as not asked for.
    m_accessState = m_privacy.read ? microphoneAccess(m_privacy.read()) : MicrophoneAccess::notAsked;
    m_access->setText(microphoneAccessText(m_accessState));
}

void AudioPane::refresh()
{
    const WorkbenchCaptureState &capture = m_model.live().capture();
    QStringList ids;
    QStringList titles;
    const std::optional<QString> &defaultName = capture.defaultMicrophoneName.get();
    // Always the first title, so a title's index is also its tag. A default microphone named
    // "Desk" reads "System default – Desk".
    titles.append(defaultName ? QStringLiteral("System default – ") + *defaultName : QStringLiteral("System default"));
    for (const MicrophoneDevice &device : capture.microphones.get()) {
        const MicrophoneOptionRow row = microphoneOptionRow(device);
        ids.append(row.tag);
        titles.append(row.text);
    }
    QStringList shown;
    for (int index = 0; index < m_microphone->count(); ++index)
        shown.append(m_microphone->itemText(index));
    // The options are rebuilt only on a real difference, so a refresh for some other change leaves
    // the picker alone. The ids count as well as the titles: if one microphone is replaced by
    // another of the same title, the texts match but a choice would store the old id.
    if (shown != titles || ids != m_microphoneIDs) {
        m_microphone->clear();
        for (int index = 0; index < titles.size(); ++index)
            m_microphone->addOption(titles[index], index);
        m_microphoneIDs = ids;
    }
    // A stored microphone that is not connected shows as the system default, and stays stored.
    const std::optional<QString> stored = m_model.live().preferences().selectedMicrophoneID();
    // With the ids A and B, a stored B is found at 1 and selects tag 2; a stored C gives -1 and
    // selects tag 0, as does no stored id at all.
    const qsizetype place = stored ? m_microphoneIDs.indexOf(*stored) : -1;
    m_microphone->selectTag(place < 0 ? systemDefaultTag : int(place) + 1);

    m_inputKind->selectTag(int(m_model.live().preferences().defaultInputKind()));
    // Only fills an empty text, so a refresh never replaces what readAccess() has written.
    if (m_access->text().isEmpty())
        m_access->setText(microphoneAccessText(m_accessState));
}

void AudioPane::chooseMicrophone(int index)
{
    const int tag = m_microphone->tagAt(index);
    // Undoes the shift by one: tag 2 stores the id at 1. The system default is stored as no id,
    // not as the id of the present default, so it keeps following the system.
    m_model.live().setDefaultMicrophoneID(tag == systemDefaultTag ? std::nullopt
                                                                  : std::optional(m_microphoneIDs.value(tag - 1)));
}
