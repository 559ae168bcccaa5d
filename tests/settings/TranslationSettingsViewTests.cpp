// The translation settings on a model of fakes: what the pickers show of the capture
// settings, what a choice writes, the glossary line, the AI-enhanced translation toggle,
// the toolbar popover's form and the settings pane with its recording state. The PNGs
// land in the build's screenshots folder.

#include "settings/SettingsForm.h"
#include "settings/SettingsFormCard.h"
#include "settings/SettingsFormMenuPicker.h"
#include "settings/SettingsFormSwitch.h"
#include "settings/SettingsFormText.h"
#include "settings/SettingsViewTestSupport.h"
#include "settings/TranslationPane.h"
#include "settings/TranslationSettingsForm.h"
#include "settings/TranslationSettingsPickers.h"
#include "support/ScreenshotStage.h"
#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace SettingsViewTest;
using namespace WorkbenchTest;
using L = LanguageCode;
using S = AcademicSubject;

// A catalogue with different counts, so that the number in the glossary line tells which of them
// were used.
RemoteGlossaryMetadata catalogue()
{
    RemoteGlossaryMetadata metadata;
    metadata.snapshotVersion = s("2025-02");
    // The combined biology and chemistry subject shows 120 + 80 = 200 terms, and computer science
    // shows 510.
    metadata.counts = RemoteGlossaryCounts{120, 80, std::nullopt, 510, 0};
    return metadata;
}

// Chooses the option titled `title` as a person does: opens the menu and clicks it.
void choose(SettingsMenuPicker &picker, const QString &title)
{
    const int index = picker.findText(title);
    // findText gives -1 for a missing title. The assert leaves only this helper, so the caller's
    // later checks still run.
    ASSERT_GE(index, 0) << title.toStdString();
    picker.showPopup();
    QAbstractItemView *list = picker.view();
    ASSERT_TRUE(list->isVisible());
    const QModelIndex item = list->model()->index(index, 0);
    // An entry below the visible part of the list has a rectangle outside the viewport, and a
    // click at its centre would miss it.
    list->scrollTo(item);
    // Item views take their mouse events on the viewport, and visualRect is in the viewport's
    // coordinates, so the click is sent there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QApplication::processEvents();
}

QStringList titles(const SettingsMenuPicker &picker)
{
    QStringList out;
    for (int i = 0; i < picker.count(); ++i)
        out.append(picker.itemText(i));
    return out;
}

QStringList nativeNames(std::initializer_list<L> languages)
{
    QStringList out;
    for (const L language : languages)
        out.append(nativeName(language));
    return out;
}

// The popover's form on the model: 300 wide with 16 around, as the toolbar shows it.
class TranslationSettingsTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // A failed ASSERT in the base set-up returns only from that function. Without this check
        // the model would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        makeModel();
        // The model's construction loads the glossary catalogue on the next turn of the
        // event loop, and that load (no back end answers here) clears the catalogue when it
        // fails: it must be over before a test sets a catalogue of its own.
        processPendingEvents();
        // Gives the load up to ten seconds to end. The assert stops the set-up if it is still
        // running, since a late failure would wipe a test's catalogue.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->insights().isLoadingGlossaryMetadata(); }, 10000));
    }

    void TearDown() override
    {
        // The widgets hold a reference to the model, so they go before the base class takes the
        // model down.
        stage.reset();
        ModelTest::TearDown();
    }

    TranslationSettingsForm &showForm()
    {
        // Replaces any earlier stage, and with it the form shown before; references to the old
        // form's pickers must not be kept across a second call.
        stage = std::make_unique<ScreenshotStage>(QSize(300, 300));
        auto *popover = new QWidget;
        auto *padding = new QVBoxLayout(popover);
        padding->setContentsMargins(16, 16, 16, 16);
        form = new TranslationSettingsForm(*model, popover);
        padding->addWidget(form);
        stage->setContent(popover, {});
        stage->window().show();
        // Lets the form take up the model's state and its layout before the test reads it.
        settle();
        return *form;
    }

    // Valid only after showForm, because form is null until then.
    TranslationSettingsPickers &pickers() const { return form->pickers(); }
    // The model's own capture state, which tests write to directly to stand for changes made
    // outside the pickers.
    WorkbenchCaptureState &capture() const { return ModelTestAccess::capture(model->live()); }

    std::unique_ptr<ScreenshotStage> stage;
    TranslationSettingsForm *form = nullptr;
};

// The shown target is the first in the list that differs from the source. If none is left, it is
// Mandarin, or English when the source is Mandarin.
TEST_F(TranslationSettingsTest, TheTargetPickerShowsTheFirstTargetThatIsNotTheSource)
{
    showForm();
    const struct
    {
        const char *name;
        L source;
        QList<L> targets;
        L shown;
    } cases[] = {
        {"English without targets", L::english, {}, L::mandarin},
        {"Mandarin without targets", L::mandarin, {}, L::english},
        {"only the source as target", L::english, {L::english}, L::mandarin},
        {"two targets", L::english, {L::japanese, L::korean}, L::japanese},
        {"the source first among the targets", L::japanese, {L::japanese, L::french}, L::french},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        capture().sourceLanguage.set(c.source);
        // Source and targets are both set before settling, so the pickers are read for the
        // finished pair and not for a mix with the previous case.
        capture().targetLanguages.set(c.targets);
        settle();
        SettingsMenuPicker &target = pickers().targetPicker();
        EXPECT_EQ(target.currentText(), nativeName(c.shown));
        // Ten languages can be a source; leaving out the current one gives nine targets.
        EXPECT_EQ(target.count(), 9);
        EXPECT_EQ(target.findText(nativeName(c.source)), -1) << "the source is never offered";
        EXPECT_EQ(pickers().sourcePicker().currentText(), nativeName(c.source));
    }
}

// The picker shows one language while the model can hold several targets. A choice replaces the
// whole list and moves the selected output to the same language.
TEST_F(TranslationSettingsTest, ChoosingATargetLeavesExactlyThatOne)
{
    showForm();
    capture().sourceLanguage.set(L::english);
    capture().targetLanguages.set({L::japanese, L::korean});
    settle();

    choose(pickers().targetPicker(), nativeName(L::french));
    EXPECT_EQ(capture().targetLanguages.get(), QList<L>{L::french});
    EXPECT_EQ(capture().selectedOutput.get(), L::french);
    settle();
    EXPECT_EQ(pickers().targetPicker().currentText(), nativeName(L::french));

    // Choosing the one shown still drops the rest.
    capture().targetLanguages.set({L::french, L::korean});
    settle();
    choose(pickers().targetPicker(), nativeName(L::french));
    EXPECT_EQ(capture().targetLanguages.get(), QList<L>{L::french});
}

TEST_F(TranslationSettingsTest, ChoosingTheTargetAsSourceMovesTheTarget)
{
    showForm();
    SettingsMenuPicker &source = pickers().sourcePicker();
    EXPECT_EQ(titles(source), nativeNames({L::english, L::mandarin, L::cantonese, L::japanese, L::korean, L::spanish,
                                           L::french, L::german, L::portuguese, L::arabic}));
    capture().sourceLanguage.set(L::english);
    capture().targetLanguages.set({L::mandarin});
    capture().selectedOutput.set(L::mandarin);
    settle();

    // Mandarin is the target at this point, so taking it as the source would leave both the same.
    // The target and the selected output move to English together.
    choose(source, nativeName(L::mandarin));
    EXPECT_EQ(capture().sourceLanguage.get(), L::mandarin);
    EXPECT_EQ(capture().targetLanguages.get(), QList<L>{L::english});
    EXPECT_EQ(capture().selectedOutput.get(), L::english);
    settle();
    EXPECT_EQ(pickers().targetPicker().currentText(), nativeName(L::english));
    EXPECT_EQ(pickers().targetPicker().findText(nativeName(L::mandarin)), -1);
}

TEST_F(TranslationSettingsTest, BiologyAndChemistryShowAsTheCombinedSubject)
{
    // Set before the form is shown, so the glossary line has its text from the start.
    ModelTestAccess::state(model->insights()).glossaryMetadata.set(catalogue());
    showForm();
    SettingsMenuPicker &subject = pickers().subjectPicker();
    QStringList offered;
    for (const S option : selectableSubjects())
        offered.append(title(option));
    EXPECT_EQ(titles(subject), offered);
    EXPECT_EQ(subject.findText(s("Biology")), -1);
    EXPECT_EQ(subject.findText(s("Chemistry")), -1);

    // Chemistry can be in the model though the picker does not offer it. The picker maps it to the
    // combined entry and leaves the model's value alone until someone chooses.
    capture().subject.set(S::chemistry);
    settle();
    EXPECT_EQ(subject.currentText(), s("Biology & Chemistry"));
    // The line counts the model's own subject, which shares the combined glossary.
    EXPECT_EQ(pickers().glossaryLine().text(), s("Authoritative glossary \u2022 200 terms \u2022 2025-02"));

    // Choosing the combined subject writes it in place of chemistry.
    choose(subject, s("Biology & Chemistry"));
    // The combined entry was already shown, so this also covers a choice that changes the model
    // but not the picker's text.
    EXPECT_EQ(capture().subject.get(), S::biologyChemistry);

    choose(subject, s("History"));
    EXPECT_EQ(capture().subject.get(), S::history);
    settle();
    // No term count is shown for history even with the catalogue loaded; the line names the
    // general profile instead.
    EXPECT_EQ(pickers().glossaryLine().text(), s("General translation profile"));
    choose(subject, s("Computer Science"));
    settle();
    EXPECT_EQ(pickers().glossaryLine().text(), s("Authoritative glossary \u2022 510 terms \u2022 2025-02"));
}

// Takes the catalogue from absent to present and back on a form that is already open, so the line
// has to follow the model and not only its state at construction.
TEST_F(TranslationSettingsTest, TheGlossaryLineShowsOnlyWithTheCatalogue)
{
    showForm();
    SettingsFormText &line = pickers().glossaryLine();
    EXPECT_FALSE(line.isVisible());
    EXPECT_EQ(line.objectName(), s("subject-glossary-metadata"));

    ModelTestAccess::state(model->insights()).glossaryMetadata.set(catalogue());
    settle();
    EXPECT_TRUE(line.isVisible());
    ModelTestAccess::state(model->insights()).glossaryMetadata.set(std::nullopt);
    settle();
    EXPECT_FALSE(line.isVisible());
}

TEST_F(TranslationSettingsTest, TheToggleWritesTheEnhancedTranslationPreference)
{
    showForm();
    // The same switch is held throughout, so the test also shows that it is updated in place and
    // not rebuilt.
    SettingsSwitch &toggle = pickers().enhancedTranslationToggle();
    EXPECT_EQ(toggle.objectName(), s("enhanced-translation-toggle"));
    EXPECT_EQ(toggle.accessibleName(), s("AI-enhanced translation"));
    EXPECT_TRUE(toggle.isChecked()) << "on while nothing is stored";

    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(model->live().preferences().enhancedTranslation());
    // Reads the store itself under its key, so the value is known to have left the preferences
    // object and not just the switch.
    EXPECT_EQ(defaults->object(s("preferences.translation.enhanced")), QVariant(false));

    // A change made elsewhere shows here.
    model->live().preferences().setEnhancedTranslation(true);
    settle();
    EXPECT_TRUE(toggle.isChecked());
}

// Checks the whole form in each appearance, since texts, widths and wrapping must hold after every
// change of theme.
TEST_F(TranslationSettingsTest, ThePopoverForm)
{
    ModelTestAccess::state(model->insights()).glossaryMetadata.set(catalogue());
    capture().subject.set(S::biologyChemistry);
    showForm();
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        stage->shoot(s("translation-settings-popover"), appearance);
        // visibleTexts gathers labels only, so the languages and the subject chosen in the pickers
        // are not in this list and are checked separately below.
        EXPECT_EQ(visibleTexts(*form),
                  (QStringList{s("Source language"), s("Subject glossary"),
                               s("Authoritative glossary \u2022 200 terms \u2022 2025-02"), s("Target language"),
                               s("AI-enhanced translation"), s("Polishes each sentence a moment after it appears.")}));
        for (const char *id : {"source-language-picker", "subject-glossary-picker", "target-language-picker"}) {
            // Found by object name, which ties these ids to the form: renaming one fails here.
            const auto *picker = form->findChild<SettingsMenuPicker *>(s(id));
            ASSERT_NE(picker, nullptr) << id;
            EXPECT_TRUE(picker->isEnabled());
            // At the right edge of the form's 300 - 2 × 16.
            EXPECT_EQ(picker->mapTo(form, QPoint(picker->width(), 0)).x(), 300 - 32);
        }
        // The popover is 300 wide with 16 on either side, which leaves 268 for the form.
        EXPECT_EQ(form->width(), 300 - 32);
        // "Subject glossary" wraps beside the long subject rather than losing a line.
        expectNoTextCut(*form);
        EXPECT_EQ(pickers().sourcePicker().currentText(), nativeName(L::english));
        EXPECT_EQ(pickers().targetPicker().currentText(), nativeName(L::mandarin));
        EXPECT_EQ(pickers().subjectPicker().currentText(), s("Biology & Chemistry"));
    }
}

// Takes over the model set-up and the tear-down but shows the settings pane instead of the
// popover. The inherited form stays null here, so tests reach the pickers through the pane and not
// through pickers().
class TranslationPaneTest : public TranslationSettingsTest
{
protected:
    TranslationPane &showPane()
    {
        stage = std::make_unique<ScreenshotStage>(QSize(520, 400));
        pane = new TranslationPane(*model);
        stage->setContent(pane, {});
        stage->window().show();
        settle();
        return *pane;
    }

    TranslationPane *pane = nullptr;
};

TEST_F(TranslationPaneTest, TheNoteAndTheSectionFollowTheRecording)
{
    // The catalogue is there before the pane is built, so the glossary line is on screen with the
    // pickers when the rows are counted.
    ModelTestAccess::state(model->insights()).glossaryMetadata.set(catalogue());
    showPane();
    const SettingsFormSection &section = pane->section();
    EXPECT_TRUE(section.heading().isHidden());
    // Every view of the pickers is one row of the card.
    EXPECT_EQ(section.card().separatorRects().size(), 4);

    // The first state comes back as the third, which shows that the note and the controls recover
    // after a recording and do not only switch off.
    const struct
    {
        bool recording;
        const char *note;
        const char *screenshot;
    } states[] = {
        {false, "New recordings start with these. The toolbar's language button changes the same settings.",
         "translation-pane"},
        {true, "Stop recording to change the languages.", "translation-pane-recording"},
        {false, "New recordings start with these. The toolbar's language button changes the same settings.",
         "translation-pane"},
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.screenshot);
        // Sets the flag on the session directly, so no audio or real recording is involved.
        ModelTestAccess::session(model->live()).isRecording.set(state.recording);
        settle();
        for (const Appearance appearance : appearances) {
            SCOPED_TRACE(nameOf(appearance));
            stage->shoot(s(state.screenshot), appearance);
            EXPECT_EQ(section.note().text(), s(state.note));
            expectNoTextCut(*pane);
            EXPECT_TRUE(section.note().isVisible());
            EXPECT_EQ(section.isEnabled(), !state.recording);
            // The casts give the three pointers one type, which the braced list needs. A widget
            // inside a disabled parent also reports itself disabled, so the controls follow the
            // section.
            for (const QWidget *control : {static_cast<QWidget *>(&pane->pickers().sourcePicker()),
                                           static_cast<QWidget *>(&pane->pickers().targetPicker()),
                                           static_cast<QWidget *>(&pane->pickers().enhancedTranslationToggle())})
                EXPECT_EQ(control->isEnabled(), !state.recording);
        }
    }

    // While recording, the controls do not respond.
    ModelTestAccess::session(model->live()).isRecording.set(true);
    settle();
    QTest::mouseClick(&pane->pickers().enhancedTranslationToggle(), Qt::LeftButton);
    // Still on, the value it has while nothing is stored, so the click did not get through.
    EXPECT_TRUE(model->live().preferences().enhancedTranslation());
    // On an enabled picker the Down key would move to the next language; the source must stay
    // English.
    QTest::keyClick(&pane->pickers().sourcePicker(), Qt::Key_Down);
    EXPECT_EQ(capture().sourceLanguage.get(), L::english);
}

} // namespace
