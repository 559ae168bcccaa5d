#include "audio/AudioSourceMenu.h"

#include "audio/AudioCaptureCoordinator.h"
#include "foundation/PollUntil.h"
#include "kit/AccessibleMenu.h"
#include "kit/AccessibleText.h"
#include "kit/MenuPalette.h"
#include "kit/MenuSymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "live/CaptureSourceLabel.h"
#include "workbench/WorkbenchModel.h"

#include <QActionGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

// Between the symbol and the label of the button, as the button draws them.
constexpr int symbolSpacing = 6;
constexpr double labelOpacity = 0.9;

QString kindSymbol(AudioInputKind kind)
{
    switch (kind) {
    case AudioInputKind::microphone:
        return QStringLiteral("mic");
    case AudioInputKind::system:
        return QStringLiteral("speaker.wave.2");
    case AudioInputKind::tab:
        return QStringLiteral("rectangle.on.rectangle");
    }
    return QStringLiteral("mic");
}

// The kind's own title: its source label without a device or target.
QString kindTitle(AudioInputKind kind)
{
    return captureSourceLabel(kind, QString(), std::nullopt);
}

QString lockedHelp(bool locked, bool isRecording)
{
    if (locked)
        return QStringLiteral("Stop recording to change the audio source");
    if (isRecording)
        return QStringLiteral("Choose another microphone");
    return QStringLiteral("Choose the audio source");
}

// An exclusive group of checkable rows under a section title.
QActionGroup *pickerSection(QMenu &menu, const QString &title)
{
    menu.addSection(title);
    auto *group = new QActionGroup(&menu);
    group->setExclusive(true);
    return group;
}

QAction *pickerRow(QMenu &menu, QActionGroup &group, const QString &text, const QVariant &tag, bool checked)
{
    QAction *row = menu.addAction(text);
    row->setCheckable(true);
    row->setChecked(checked);
    row->setData(tag);
    group.addAction(row);
    return row;
}

} // namespace

MicrophoneOptionRow microphoneOptionRow(const MicrophoneDevice &device)
{
    return {microphoneLabel(device), device.id};
}

AudioSourceMenu::AudioSourceMenu(WorkbenchModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_button(new WorkbenchButton(WorkbenchButton::Style::secondary))
    , m_menu(new QMenu(this))
{
    // Read beside the button, under this widget that holds it.
    readMenuUnder(*m_menu, *this);
    m_menu->setAccessibleName(QStringLiteral("Audio source"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_button, 0, Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMaximumWidth(maximumButtonWidth);

    m_button->setObjectName(QStringLiteral("audio-source-picker"));
    m_button->setFont(textStyleFont(TextStyle::body));
    m_button->setMaximumWidth(maximumButtonWidth);
    connect(m_button, &WorkbenchButton::clicked, this, &AudioSourceMenu::popup);
    openMenuWithKeys(*m_button);
    // Coming near the button is the first sign that the menu will be wanted.
    m_button->installEventFilter(this);
    // The rows show the model as it is when the menu opens, and the keyboard starts on the
    // current choice.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        rebuildMenu();
        selectCurrentChoice();
    });

    connect(&model.live().capture(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&model.live().session(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    applyColors();
    refresh();
}

AudioSourceMenu::~AudioSourceMenu() = default;

bool AudioSourceMenu::isSourceLocked(bool isRecording, AudioInputKind kind, bool isFinishingRecording)
{
    return isRecording && (kind != AudioInputKind::microphone || isFinishingRecording);
}

bool AudioSourceMenu::isSourceLocked() const
{
    return isSourceLocked(m_model.live().session().isRecording.get(), m_model.live().capture().inputKind.get(),
                          m_model.live().session().isFinishingRecording.get());
}

void AudioSourceMenu::popup()
{
    if (m_model.live().audio().hasListedDevices()) {
        showMenu();
        return;
    }
    (void)popupOnceListed();
}

void AudioSourceMenu::showMenu()
{
    m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
}

void AudioSourceMenu::prepareDevices()
{
    if (m_listingRequested || m_model.live().audio().hasListedDevices())
        return;
    m_listingRequested = true;
    (void)m_model.live().audio().listDevices();
}

QCoro::Task<void> AudioSourceMenu::popupOnceListed()
{
    if (m_waitingToOpen)
        co_return; // a second press while the first waits
    m_waitingToOpen = true;
    prepareDevices();
    QPointer self(this);
    std::function<bool()> listed = [self] { return !self || self->m_model.live().audio().hasListedDevices(); };
    co_await pollUntil(std::move(listed), devicesWaitLimit);
    if (!self)
        co_return;
    // The model takes the new list in work already queued; the menu opens after it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_waitingToOpen = false;
            showMenu();
        },
        Qt::QueuedConnection);
}

bool AudioSourceMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseButtonPress:
            prepareDevices();
            break;
        case QEvent::FocusIn:
            // The user's own move to the button; not the focus a window hands its first
            // control when it opens.
            switch (static_cast<QFocusEvent *>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                prepareDevices();
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AudioSourceMenu::refresh()
{
    const bool locked = isSourceLocked();
    const bool isRecording = m_model.live().session().isRecording.get();
    const QString name = m_model.live().audioSourceName();
    const QString symbol = kindSymbol(m_model.live().capture().inputKind.get());

    // One line, cut in the middle so that both the kind and the end of a long device
    // name stay readable.
    const ButtonPadding padding = WorkbenchButtonMetrics::padding(m_button->controlSize());
    const QFontMetrics metrics(m_button->font());
    const int symbolSide = QFontInfo(m_button->font()).pixelSize();
    const int textWidth
        = maximumButtonWidth - static_cast<int>(2 * padding.horizontal) - symbolSide - symbolSpacing - 1;
    m_button->setSymbol(symbol);
    m_button->setText(metrics.elidedText(name, Qt::ElideMiddle, textWidth));
    m_button->setEnabled(!locked);
    m_button->setToolTip(lockedHelp(locked, isRecording));
    setAccessibleNameIfChanged(*m_button, QStringLiteral("Audio source: ") + name);

    // An open menu is left alone; it shows the model as of its opening, unless it opened
    // before the devices were listed.
    if (!m_menu->isVisible()) {
        rebuildMenu();
    } else if (m_builtBeforeListing && m_model.live().audio().hasListedDevices()) {
        rebuildMenu();
        selectCurrentChoice();
    }
}

void AudioSourceMenu::selectCurrentChoice()
{
    // Only on the open menu: the active row of a closed one would be announced for nothing.
    if (m_currentChoice)
        m_menu->setActiveAction(m_currentChoice);
}

void AudioSourceMenu::rebuildMenu()
{
    m_menu->clear();
    m_currentChoice = nullptr;
    m_builtBeforeListing = !m_model.live().audio().hasListedDevices();
    for (QActionGroup *group : m_menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly))
        delete group;

    const WorkbenchCaptureState &capture = m_model.live().capture();
    const bool isRecording = m_model.live().session().isRecording.get();
    const bool locked = isSourceLocked();
    const AudioInputKind current = capture.inputKind.get();
    const QColor iconColor = ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary);

    QActionGroup *kinds = pickerSection(*m_menu, QStringLiteral("Audio source"));
    for (const AudioInputKind kind : {AudioInputKind::microphone, AudioInputKind::system, AudioInputKind::tab}) {
        const QString text = kind == current ? m_model.live().audioSourceName() : kindTitle(kind);
        QAction *row = pickerRow(*m_menu, *kinds, text, static_cast<int>(kind), kind == current);
        row->setIcon(menuSymbolIcon(kindSymbol(kind), iconColor));
        row->setEnabled(!isRecording);
        if (kind == current)
            m_currentChoice = row;
        connect(row, &QAction::triggered, this, [this, kind] { m_model.live().selectInputKind(kind); });
    }

    if (current == AudioInputKind::microphone) {
        const QList<MicrophoneDevice> &devices = capture.microphones.get();
        // The device in use while recording; else the pick when it is still listed; else
        // the system default.
        QString selected;
        const std::optional<MicrophoneDevice> &capturing = m_model.live().audio().capturingMicrophone();
        if (isRecording && capturing)
            selected = capturing->id;
        else if (const std::optional<QString> &id = capture.selectedMicrophoneID.get();
                 id && std::any_of(devices.cbegin(), devices.cend(), [&](const MicrophoneDevice &d) { return d.id == *id; }))
            selected = *id;

        QActionGroup *microphones = pickerSection(*m_menu, QStringLiteral("Microphone"));
        const std::optional<QString> &defaultName = capture.defaultMicrophoneName.get();
        QList<MicrophoneOptionRow> rows{{defaultName ? QStringLiteral("Default \u2013 ") + *defaultName
                                                     : QStringLiteral("System default"),
                                         QString()}};
        for (const MicrophoneDevice &device : devices)
            rows.append(microphoneOptionRow(device));
        for (const MicrophoneOptionRow &option : rows) {
            QAction *row = pickerRow(*m_menu, *microphones, option.text, option.tag, option.tag == selected);
            row->setEnabled(!locked);
            if (option.tag == selected && row->isEnabled())
                m_currentChoice = row;
            const QString tag = option.tag;
            connect(row, &QAction::triggered, this, [this, tag] {
                // The model's observer of the selection hands it to the coordinator, which
                // moves a running capture; applying it here as well would move it twice.
                m_model.live().selectMicrophone(tag.isEmpty() ? std::nullopt : std::optional(tag), false);
            });
        }
    } else {
        const QString selected = capture.selectedScreenAudioTargetID.get().value_or(QString());
        QActionGroup *targets = pickerSection(*m_menu, QStringLiteral("Share audio from"));
        for (const ScreenAudioTargetInfo &target : capture.screenAudioTargets.get()) {
            QAction *row = pickerRow(*m_menu, *targets, target.title, target.id, target.id == selected);
            row->setEnabled(!isRecording);
            if (target.id == selected && row->isEnabled())
                m_currentChoice = row;
            const QString tag = target.id;
            connect(row, &QAction::triggered, this, [this, tag] {
                m_model.live().selectScreenAudioTarget(tag.isEmpty() ? std::nullopt : std::optional(tag));
            });
        }
        m_menu->addSeparator();
        QAction *refresh = m_menu->addAction(menuSymbolIcon(QStringLiteral("arrow.clockwise"), iconColor),
                                             QStringLiteral("Refresh sources"));
        refresh->setEnabled(!isRecording);
        connect(refresh, &QAction::triggered, this, [this] { (void)m_model.live().refreshScreenAudioTargets(); });
    }
}

bool AudioSourceMenu::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType()) {
        applyColors();
        if (!m_menu->isVisible())
            rebuildMenu();
    }
    return QWidget::event(event);
}

void AudioSourceMenu::applyColors()
{
    QPalette palette = m_button->palette();
    QColor label = ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary);
    label.setAlphaF(label.alphaF() * labelOpacity);
    palette.setColor(QPalette::ButtonText, label);
    m_button->setPalette(palette);
    // A menu is a window of its own and does not take the palette of the window it
    // opens from: it stands on the menu surface of every menu of the window.
    m_menu->setPalette(menuPalette(ViewEnvironment::of(this)));
}
