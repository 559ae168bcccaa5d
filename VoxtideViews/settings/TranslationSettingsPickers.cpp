/*
 * Builds the language, subject and translation controls and keeps them in step with the model in
 * both directions. A user's choice runs through a choose method straight into the model or the
 * preferences; a change signal from there schedules a refresh, which reads the values again and
 * sets the controls. This does not go round in circles, because activated and clicked are emitted
 * for user actions and not when refresh sets a value.
 */
#include "settings/TranslationSettingsPickers.h"

#include "model/AcademicSubject.h"
#include "model/LanguageCode.h"
#include "settings/AppPreferences.h"
#include "settings/GlossaryTermCount.h"
#include "settings/SettingsFormMenuPicker.h"
#include "settings/SettingsFormRow.h"
#include "settings/SettingsFormSwitch.h"
#include "settings/SettingsFormText.h"
#include "workbench/WorkbenchModel.h"

#include <QLocale>
#include <QVBoxLayout>

namespace {

// Between the toggle and its explanation.
constexpr int toggleNoteSpacing = 4;

} // namespace

// The options' tags are the enum values cast to int, which the choose methods cast back. The
// target picker gets no options here, since its list depends on the source; the refresh at the end
// fills it.
TranslationSettingsPickers::TranslationSettingsPickers(WorkbenchModel &model, QWidget &host)
    : QObject(&host)
    , m_model(model)
    , m_source(new SettingsMenuPicker)
    , m_subject(new SettingsMenuPicker)
    , m_glossaryLine(new SettingsFormText(SettingsFormText::Role::detail, {}, &host))
    , m_target(new SettingsMenuPicker)
{
    m_source->setObjectName(QStringLiteral("source-language-picker"));
    for (const LanguageCode language : allCases<LanguageCode>())
        m_source->addOption(nativeName(language), int(language));
    connect(m_source, &QComboBox::activated, this, &TranslationSettingsPickers::chooseSource);

    m_subject->setObjectName(QStringLiteral("subject-glossary-picker"));
    for (const AcademicSubject subject : selectableSubjects())
        m_subject->addOption(title(subject), int(subject));
    connect(m_subject, &QComboBox::activated, this, &TranslationSettingsPickers::chooseSubject);

    m_glossaryLine->setObjectName(QStringLiteral("subject-glossary-metadata"));
    m_glossaryLine->hide();

    m_target->setObjectName(QStringLiteral("target-language-picker"));
    connect(m_target, &QComboBox::activated, this, &TranslationSettingsPickers::chooseTarget);

    auto *enhanced = new QWidget(&host);
    auto *enhancedColumn = new QVBoxLayout(enhanced);
    enhancedColumn->setContentsMargins(0, 0, 0, 0);
    enhancedColumn->setSpacing(toggleNoteSpacing);
    auto *toggleRow = new SettingsSwitchRow(QStringLiteral("AI-enhanced translation"), enhanced);
    // Must be set before the constructor's closing refresh, which writes the toggle's state
    // through this pointer.
    m_enhanced = &toggleRow->toggle();
    m_enhanced->setObjectName(QStringLiteral("enhanced-translation-toggle"));
    connect(m_enhanced, &QAbstractButton::clicked, this, &TranslationSettingsPickers::chooseEnhancedTranslation);
    enhancedColumn->addWidget(toggleRow);
    enhancedColumn->addWidget(new SettingsFormText(SettingsFormText::Role::detail,
                                                   QStringLiteral("Polishes each sentence a moment after it appears."),
                                                   enhanced));

    m_views = {new SettingsRow(QStringLiteral("Source language"), m_source, &host),
               new SettingsRow(QStringLiteral("Subject glossary"), m_subject, &host), m_glossaryLine,
               new SettingsRow(QStringLiteral("Target language"), m_target, &host), enhanced};

    connect(&model.live().capture(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&model.insights().state(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    // Called directly rather than scheduled, so the controls hold their values as soon as they
    // exist. It also makes the first connection to the preferences, which is not among the
    // connects above.
    refresh();
}

TranslationSettingsPickers::~TranslationSettingsPickers() = default;

void TranslationSettingsPickers::followPreferences()
{
    // The application session puts its own store into the model after it is built.
    AppPreferences *preferences = &m_model.live().preferences();
    // The followed pointer becomes null when its store is destroyed, so a new store that lands at
    // the same address still counts as new and gets connected.
    if (m_followedPreferences == preferences)
        return;
    if (m_followedPreferences)
        disconnect(m_followedPreferences, nullptr, this, nullptr);
    m_followedPreferences = preferences;
    connect(preferences, &AppPreferences::changed, m_refresh, &RefreshScheduler::schedule);
}

void TranslationSettingsPickers::refresh()
{
    followPreferences();
    const WorkbenchCaptureState &capture = m_model.live().capture();

    m_source->selectTag(int(capture.sourceLanguage.get()));
    // Biology and chemistry alone are no longer offered; the combined subject stands for
    // them.
    m_subject->selectTag(int(selectableSubject(capture.subject.get())));

    const std::optional<RemoteGlossaryMetadata> &metadata = m_model.insights().state().glossaryMetadata.get();
    if (metadata)
        m_glossaryLine->setText(glossaryMetadataLine(capture.subject.get(), *metadata, QLocale::system()));
    // Without metadata the line keeps its former text but is hidden, so nothing outdated shows.
    m_glossaryLine->setVisible(metadata.has_value());

    // Refilling comes before selecting, because clearing the options also drops the current
    // selection.
    refillTargets();
    // The model holds a list of targets while the picker shows one, so the list is first reduced
    // to a single language, with the source taken into account.
    m_target->selectTag(
        int(LiveSessionModel::singleTargetLanguage(capture.sourceLanguage.get(), capture.targetLanguages.get())));

    m_enhanced->setChecked(m_model.live().preferences().enhancedTranslation());
}

// Offers the languages other than the source: when the source changes from one language to
// another, the first returns to the list and the second leaves it.
void TranslationSettingsPickers::refillTargets()
{
    const LanguageCode source = m_model.live().capture().sourceLanguage.get();
    QList<int> offered;
    for (const LanguageCode language : allCases<LanguageCode>()) {
        if (language != source)
            offered.append(int(language));
    }
    // Both lists follow the order of allCases, so an unchanged source gives equal lists and a
    // refresh for some other reason leaves the options alone.
    if (m_target->tags() == offered)
        return;
    m_target->clear();
    for (const int tag : offered)
        m_target->addOption(nativeName(LanguageCode(tag)), tag);
}

void TranslationSettingsPickers::chooseSource(int index)
{
    m_model.live().selectSourceLanguage(LanguageCode(m_source->tagAt(index)));
}

void TranslationSettingsPickers::chooseSubject(int index)
{
    m_model.live().selectSubject(AcademicSubject(m_subject->tagAt(index)));
}

void TranslationSettingsPickers::chooseTarget(int index)
{
    m_model.live().selectTargetLanguage(LanguageCode(m_target->tagAt(index)));
}

void TranslationSettingsPickers::chooseEnhancedTranslation(bool on)
{
    m_model.live().preferences().setEnhancedTranslation(on);
}
