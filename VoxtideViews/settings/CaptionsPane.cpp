/*
 * Builds the controls for caption look and floating panel, and keeps them in step with the
 * AppPreferences store in both directions. A control's signal writes to the store and keeps no
 * value of its own; the store's changed signal goes through the refresh scheduler to refresh(),
 * which sets the controls again from the stored values. The two directions don't chase each other,
 * because the pickers and switches are wired to signals of user action and the slider is muted
 * while refresh() sets it. The controls must all exist before the first refresh() at the end of
 * the constructor.
 */
#include "settings/CaptionsPane.h"

#include "settings/AppPreferences.h"
#include "settings/CaptionDisplayMode.h"
#include "settings/CaptionTextSize.h"
#include "settings/OpacityPercentText.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsFormMenuPicker.h"
#include "settings/SettingsFormRow.h"
#include "settings/SettingsFormSwitch.h"
#include "settings/SettingsFormText.h"
#include "settings/SettingsSegmentedPicker.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int opacitySpacing = 8;

// Rounds to the nearest whole percent instead of cutting off: 0.29 * 100 is 28.999999999999996 as
// a double, which a plain cast would turn into 28, while lround gives 29.
int percentOf(double opacity)
{
    return static_cast<int>(std::lround(opacity * 100));
}

} // namespace

CaptionsPane::CaptionsPane(AppPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_textSize(new SettingsSegmentedPicker)
    , m_displayMode(new SettingsMenuPicker)
    , m_opacity(new QSlider(Qt::Horizontal))
    , m_percent(new SettingsFormText(SettingsFormText::Role::note))
{
    auto *form = new SettingsForm(this);
    SettingsFormSection *look = form->addSection();
    m_textSize->setObjectName(QStringLiteral("caption-text-size"));
    m_textSize->setAccessibleName(QStringLiteral("Text size"));
    // The enum value travels as the segment's int tag. The chosen handler casts it back and
    // refresh() selects by it, so the three places have to use the same enum.
    m_textSize->addSegment(QStringLiteral("S"), QStringLiteral("Small"), int(CaptionTextSize::s));
    m_textSize->addSegment(QStringLiteral("M"), QStringLiteral("Medium"), int(CaptionTextSize::m));
    m_textSize->addSegment(QStringLiteral("L"), QStringLiteral("Large"), int(CaptionTextSize::l));
    m_textSize->addSegment(QStringLiteral("XL"), QStringLiteral("Extra large"), int(CaptionTextSize::xl));
    connect(m_textSize, &SettingsSegmentedPicker::chosen, this,
            [this](int tag) { m_preferences.setTextSize(CaptionTextSize(tag)); });
    look->addLabeledRow(QStringLiteral("Text size"), m_textSize);

    m_displayMode->setObjectName(QStringLiteral("caption-display-mode"));
    m_displayMode->addOption(QStringLiteral("Source and translation"), int(CaptionDisplayMode::sourceAndTranslation));
    m_displayMode->addOption(QStringLiteral("Translation only"), int(CaptionDisplayMode::translationOnly));
    // activated comes from the user's choice and not from a selection made in code, so refresh()
    // can select a tag without writing the preference again. The index is a place in the list, so
    // it is turned into the option's tag before the cast.
    connect(m_displayMode, &QComboBox::activated, this, [this](int index) {
        m_preferences.setDisplayMode(CaptionDisplayMode(m_displayMode->tagAt(index)));
    });
    look->addLabeledRow(QStringLiteral("Show"), m_displayMode);

    m_timestamps = &look->addToggle(QStringLiteral("Show timestamps"))->toggle();
    m_timestamps->setObjectName(QStringLiteral("caption-timestamps"));
    // clicked, unlike toggled, isn't emitted by setChecked(), so refresh() doesn't write back what
    // it has just read.
    connect(m_timestamps, &QAbstractButton::clicked, this, [this](bool on) { m_preferences.setShowsTimestamps(on); });

    SettingsFormSection *panel = form->addSection(QStringLiteral("Floating panel"));
    auto *opacity = new QWidget;
    auto *opacityRow = new QHBoxLayout(opacity);
    opacityRow->setContentsMargins(0, 0, 0, 0);
    opacityRow->setSpacing(opacitySpacing);
    m_opacity->setObjectName(QStringLiteral("floating-panel-opacity"));
    m_opacity->setAccessibleName(QStringLiteral("Floating panel opacity"));
    // The range must be set before refresh() gives the slider a value: QSlider starts with 0 to 99
    // and would cut a stored 100 percent down to 99.
    m_opacity->setRange(percentOf(AppPreferences::minimumCaptionsPanelOpacity),
                        percentOf(AppPreferences::maximumCaptionsPanelOpacity));
    m_opacity->setMaximumWidth(sliderMaximumWidth);
    // The same number as the maximum, which fixes the slider's width at 200 whatever room the row
    // has.
    m_opacity->setMinimumWidth(sliderMaximumWidth);
    // Every step is written, not only where a drag ends.
    connect(m_opacity, &QSlider::valueChanged, this, [this](int percent) {
        // The comparison is in whole percent, so a stored value that already rounds to the
        // slider's position is left alone. With 0.854 stored, position 85 writes nothing, and
        // position 86 writes 0.86.
        if (percent != percentOf(m_preferences.captionsPanelOpacity()))
            m_preferences.setCaptionsPanelOpacity(percent / 100.0);
    });
    opacityRow->addWidget(m_opacity);
    m_percent->setObjectName(QStringLiteral("floating-panel-opacity-percent"));
    m_percent->setWordWrap(false);
    m_percent->setMinimumWidth(percentMinimumWidth);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The slider's value says it already.
    m_percent->setAccessibleName(QStringLiteral(" "));
    opacityRow->addWidget(m_percent);
    panel->addLabeledRow(QStringLiteral("Opacity"), opacity);

    m_onAllWorkspaces = &panel->addToggle(QStringLiteral("Show on all workspaces"))->toggle();
    m_onAllWorkspaces->setObjectName(QStringLiteral("floating-panel-all-workspaces"));
    m_onAllWorkspaces->setAccessibleName(QStringLiteral("Floating panel: show on all workspaces"));
    connect(m_onAllWorkspaces, &QAbstractButton::clicked, this,
            [this](bool on) { m_preferences.setCaptionsPanelOnAllSpaces(on); });
    m_remembersPosition = &panel->addToggle(QStringLiteral("Remember position"))->toggle();
    m_remembersPosition->setObjectName(QStringLiteral("floating-panel-remembers-position"));
    m_remembersPosition->setAccessibleName(QStringLiteral("Floating panel: remember position"));
    connect(m_remembersPosition, &QAbstractButton::clicked, this,
            [this](bool on) { m_preferences.setCaptionsPanelRemembersPosition(on); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(form);

    // This also brings in changes made elsewhere. The first fill below is called directly, so the
    // pane has its values before it is shown.
    connect(&preferences, &AppPreferences::changed, m_refresh, &RefreshScheduler::schedule);
    refresh();
}

CaptionsPane::~CaptionsPane() = default;

// Reads the whole state anew instead of tracking which preference changed, so it may run at any
// time and any number of times.
void CaptionsPane::refresh()
{
    m_textSize->selectTag(int(m_preferences.textSize()));
    m_displayMode->selectTag(int(m_preferences.displayMode()));
    m_timestamps->setChecked(m_preferences.showsTimestamps());
    const double opacity = m_preferences.captionsPanelOpacity();
    {
        // valueChanged fires for setValue() too, unlike the signals used for the other controls.
        // Without the blocker, showing a stored value would run the handler that writes it.
        const QSignalBlocker quiet(m_opacity);
        m_opacity->setValue(percentOf(opacity));
    }
    m_percent->setText(opacityPercentText(opacity));
    // The percent label has a blank accessible name, so its text is given to the slider as a
    // description. It has to follow the setText() above, or the description would lag one change
    // behind.
    m_opacity->setAccessibleDescription(m_percent->text());
    m_onAllWorkspaces->setChecked(m_preferences.captionsPanelOnAllSpaces());
    m_remembersPosition->setChecked(m_preferences.captionsPanelRemembersPosition());
}
