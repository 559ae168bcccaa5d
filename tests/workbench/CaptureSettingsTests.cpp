// Capture settings saved and restored per owner, and the rules that let the preferences
// choose the window's audio source until the user picks one in the window.

#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "audio/AudioCaptureCoordinator.h"
#include "auth/AuthManagerTestSupport.h"
#include "live/CaptureSettings.h"
#include "realtime/RealtimeSessionController.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

using namespace WorkbenchTest;

namespace {

using L = LanguageCode;

class CaptureSettingsTest : public ModelTest
{
protected:
    // Writes the bytes straight into the defaults under the owner's key, past the model. A model
    // reads them when makeModel() builds it or when restoreCaptureSettings() is called, so a
    // record stored later than both has no effect yet.
    void storeRecord(const QString &owner, const QByteArray &json)
    {
        defaults->set(CaptureSettings::key(owner), json);
    }
    // Returns the raw variant rather than bytes, so a test can also check the stored type, or that
    // something is stored at all.
    [[nodiscard]] QVariant storedValue(const QString &owner) const
    {
        return defaults->object(CaptureSettings::key(owner));
    }
    // The "sub" claim is what the account later reports as its user ID, and so it selects the key
    // the settings are stored under.
    static QString accountToken(const QString &subject)
    {
        return AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), subject}});
    }
};

TEST_F(CaptureSettingsTest, TheRecordIsCompactJsonDataWithTheTextsKeys)
{
    WorkbenchModel &m = makeModel();
    // The record's inputKind is this preference, not the window's current source: setting the
    // preference object directly leaves the window's own kind alone, yet "tab" is expected in the
    // record below.
    m.live().preferences().setDefaultInputKind(AudioInputKind::tab);
    // Setting the targets directly does not move the selected output. It stays at Mandarin, so the
    // record below holds "zh-CN" although the targets are now zh-HK and ar.
    ModelTestAccess::capture(m.live()).targetLanguages.set({L::cantonese, L::arabic});
    ModelTestAccess::capture(m.live()).subject.set(AcademicSubject::computerScience);

    const QVariant stored = storedValue(anonymousOwnerID);
    ASSERT_EQ(stored.typeId(), QMetaType::QByteArray) << "stored as data, not as text";
    const QJsonObject json = QJsonDocument::fromJson(stored.toByteArray()).object();
    // QJsonObject equality ignores the order of the keys but not an extra or a missing one, so a
    // new field in the record must be added here too.
    EXPECT_EQ(json, (QJsonObject{
                        {QStringLiteral("sourceLanguage"), QStringLiteral("en")},
                        {QStringLiteral("targetLanguages"), QJsonArray{QStringLiteral("zh-HK"), QStringLiteral("ar")}},
                        {QStringLiteral("selectedOutput"), QStringLiteral("zh-CN")},
                        {QStringLiteral("subject"), QStringLiteral("computer-science")},
                        {QStringLiteral("inputKind"), QStringLiteral("tab")},
                        {QStringLiteral("version"), 2},
                    }));
    EXPECT_FALSE(stored.toByteArray().contains('\n'));
}

TEST_F(CaptureSettingsTest, RestoringAppliesTheLanguagesWithoutTheSourceAmongTheTargets)
{
    struct Case
    {
        const char *name;
        const char *record;
        L source;
        QList<L> targets;
        L output;
        AcademicSubject subject;
    };
    // The source is applied first and may itself change the targets; then the record's targets are
    // applied without the source. With fr, [de, es] and output ko, ko is not a target, so German
    // is selected. With ja and [ja] nothing remains, so the Mandarin target stays. With zh-CN and
    // [], Mandarin has become the source, so the source change has already put English in its
    // place. That last record also shows that a null version and an unknown key do not stop
    // decoding.
    const std::vector<Case> cases{
        {"the source is dropped from the targets",
         R"({"sourceLanguage":"en","targetLanguages":["en","ja"],"selectedOutput":"ja","subject":"history","inputKind":"microphone","version":2})",
         L::english, {L::japanese}, L::japanese, AcademicSubject::history},
        {"an output outside the targets becomes the first target",
         R"({"sourceLanguage":"fr","targetLanguages":["de","es"],"selectedOutput":"ko","subject":"general","inputKind":"microphone","version":2})",
         L::french, {L::german, L::spanish}, L::german, AcademicSubject::general},
        {"only the source as target keeps what the source change chose",
         R"({"sourceLanguage":"ja","targetLanguages":["ja"],"selectedOutput":"ja","subject":"economics","inputKind":"microphone","version":2})",
         L::japanese, {L::mandarin}, L::mandarin, AcademicSubject::economics},
        {"no targets at all keeps what the source change chose",
         R"({"sourceLanguage":"zh-CN","targetLanguages":[],"selectedOutput":"en","subject":"general","inputKind":"microphone","version":null,"note":"x"})",
         L::mandarin, {L::english}, L::english, AcademicSubject::general},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's model goes before the next record is stored, so makeModel() starts
        // from that record and not from settings already in memory.
        model.reset();
        storeRecord(anonymousOwnerID, c.record);
        WorkbenchModel &m = makeModel();
        EXPECT_EQ(m.live().capture().sourceLanguage.get(), c.source);
        EXPECT_EQ(m.live().capture().targetLanguages.get(), c.targets);
        EXPECT_EQ(m.live().capture().selectedOutput.get(), c.output);
        // The realtime controller keeps its own selected target, which has to end up on the same
        // language as the capture settings.
        EXPECT_EQ(m.live().realtime().selectedTargetLanguage().value_or(L::mandarin), c.output);
        EXPECT_EQ(m.live().capture().subject.get(), c.subject);
        // Comparing bytes catches even a harmless rewrite: the last record has a null version and
        // an extra key that a fresh save would not reproduce.
        EXPECT_EQ(storedValue(anonymousOwnerID).toByteArray(), QByteArray(c.record)) << "restoring saves nothing";
    }
}

TEST_F(CaptureSettingsTest, ARecordThatDoesNotDecodeChangesNothingAndStaysStored)
{
    // Decoding is all or nothing: one unknown code or missing field rejects the whole record,
    // valid fields included. The valid parts differ from the defaults (ja against Mandarin,
    // history against general), so a partly applied record would show. A version given as text
    // fails, while a record without a version is a valid first-format one. The last entry has good
    // content but the wrong stored type.
    const std::vector<std::pair<const char *, QVariant>> records{
        {"an unknown source language",
         QByteArray(R"({"sourceLanguage":"xx","targetLanguages":["ja"],"selectedOutput":"ja","subject":"history","inputKind":"system","version":2})")},
        {"an unknown target",
         QByteArray(R"({"sourceLanguage":"en","targetLanguages":["ja","xx"],"selectedOutput":"ja","subject":"history","inputKind":"system","version":2})")},
        {"an unknown subject",
         QByteArray(R"({"sourceLanguage":"en","targetLanguages":["ja"],"selectedOutput":"ja","subject":"law","inputKind":"system","version":2})")},
        {"an unknown input kind",
         QByteArray(R"({"sourceLanguage":"en","targetLanguages":["ja"],"selectedOutput":"ja","subject":"history","inputKind":"window"})")},
        {"a missing output",
         QByteArray(R"({"sourceLanguage":"en","targetLanguages":["ja"],"subject":"history","inputKind":"system"})")},
        {"a version that is text",
         QByteArray(R"({"sourceLanguage":"en","targetLanguages":["ja"],"selectedOutput":"ja","subject":"history","inputKind":"system","version":"2"})")},
        {"not JSON", QByteArray("{sourceLanguage")},
        {"an array", QByteArray("[]")},
        {"the JSON as text instead of data",
         QString::fromLatin1(R"({"sourceLanguage":"en","targetLanguages":["ja"],"selectedOutput":"ja","subject":"history","inputKind":"system","version":2})")},
    };
    for (const auto &[name, record] : records) {
        SCOPED_TRACE(name);
        model.reset();
        // Set without storeRecord(), because that takes bytes and the last record must stay a
        // QString.
        defaults->set(CaptureSettings::key(anonymousOwnerID), record);
        // Tab is neither the "system" in most of the records nor the microphone an unset
        // preference gives, so the checks can tell which source won.
        defaults->set(PreferenceKey::defaultInputKind, QStringLiteral("tab"));
        WorkbenchModel &m = makeModel();
        EXPECT_EQ(m.live().capture().sourceLanguage.get(), L::english);
        EXPECT_EQ(m.live().capture().targetLanguages.get(), QList<L>{L::mandarin});
        EXPECT_EQ(m.live().capture().subject.get(), AcademicSubject::general);
        EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::tab) << "only the default input kind is applied";
        EXPECT_EQ(m.live().preferences().defaultInputKind(), AudioInputKind::tab) << "no migration from a bad record";
        // A record that cannot be read is neither removed nor overwritten by the start of the
        // model.
        EXPECT_EQ(storedValue(anonymousOwnerID), record);
    }
}

TEST_F(CaptureSettingsTest, AFirstFormatScreenSourceSeedsAnUnsetPreferenceOnly)
{
    // The missing "version" key is what marks the first format. Its source was the user's own
    // choice, so it may fill the preference when none is stored.
    const QByteArray firstFormat
        = R"({"sourceLanguage":"en","targetLanguages":["ja"],"selectedOutput":"ja","subject":"history","inputKind":"system"})";
    storeRecord(anonymousOwnerID, firstFormat);
    {
        WorkbenchModel &m = makeModel();
        EXPECT_EQ(m.live().preferences().defaultInputKind(), AudioInputKind::system);
        EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::system);
        // The source reaches the window through the seeded preference and does not count as a
        // pick, so later changes of the preference are still followed.
        EXPECT_FALSE(m.live().capture().hasInputKindOverride());
    }

    model.reset();
    // With a value stored under the preference key the seeding is skipped, even though that value
    // is the same one an unset preference would give.
    defaults->set(PreferenceKey::defaultInputKind, QStringLiteral("microphone"));
    WorkbenchModel &m = makeModel();
    EXPECT_EQ(m.live().preferences().defaultInputKind(), AudioInputKind::microphone) << "a set preference stays";
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::microphone);

    // Version 2 records carry the preference as it was: they never seed it.
    model.reset();
    // The preference has to be unset again, otherwise it would block the seeding by itself and the
    // version would not be tested.
    defaults->remove(PreferenceKey::defaultInputKind);
    // The replacement works on a copy, as firstFormat is const. The record has no nested objects,
    // so its single closing brace becomes ,"version":2} and the JSON stays valid.
    storeRecord(anonymousOwnerID, QByteArray(firstFormat).replace("}", R"(,"version":2})"));
    WorkbenchModel &again = makeModel();
    // Checking the key itself matters here: reading the preference would give microphone whether
    // or not something had been written.
    EXPECT_FALSE(defaults->contains(PreferenceKey::defaultInputKind));
    EXPECT_EQ(again.live().capture().inputKind.get(), AudioInputKind::microphone);
}

TEST_F(CaptureSettingsTest, EachOwnerKeepsItsOwnSettings)
{
    WorkbenchModel &m = makeModel();
    // Changing a capture field saves at once under the current owner, which is why the next line
    // can already expect a record.
    ModelTestAccess::capture(m.live()).subject.set(AcademicSubject::history);
    ASSERT_TRUE(storedValue(anonymousOwnerID).isValid());

    // Another owner takes over the window.
    m.account().setAPIClient(SessionAPIClient{m.account().apiClient().baseURL, std::nullopt, accountToken(s("user-b")), HTTPSession()});
    // The storage key follows from the current user ID. If the token had not switched the owner,
    // the rest would read and write the signed-out record.
    ASSERT_EQ(m.account().currentUserID(), s("user-b"));
    storeRecord(s("user-b"),
                R"({"sourceLanguage":"ko","targetLanguages":["en"],"selectedOutput":"en","subject":"statistics","inputKind":"microphone","version":2})");
    // The record was stored after the model was built and the owner switched, so it has to be
    // restored explicitly.
    m.live().restoreCaptureSettings();
    EXPECT_EQ(m.live().capture().sourceLanguage.get(), L::korean);
    EXPECT_EQ(m.live().capture().subject.get(), AcademicSubject::statistics);

    // This save must land under user-b alone. The two decodes below read both records back,
    // psychology for user-b and history for the signed-out owner.
    ModelTestAccess::capture(m.live()).subject.set(AcademicSubject::psychology);
    EXPECT_EQ(CaptureSettings::decode(storedValue(s("user-b")).toByteArray())->subject, AcademicSubject::psychology);
    EXPECT_EQ(CaptureSettings::decode(storedValue(anonymousOwnerID).toByteArray())->subject, AcademicSubject::history)
        << "the signed-out workspace keeps its record";

    // Back to the signed-out workspace: its settings return.
    ModelTestAccess::setAnonymousWorkspace(m.account(), true);
    // The switch is followed by a restore here as well, which replaces user-b's Korean and
    // psychology with English and history from the signed-out record.
    m.live().restoreCaptureSettings();
    EXPECT_EQ(m.live().capture().sourceLanguage.get(), L::english);
    EXPECT_EQ(m.live().capture().subject.get(), AcademicSubject::history);
}

TEST_F(CaptureSettingsTest, NothingIsRestoredWhileASessionRunsOrStops)
{
    // The model is built before the record exists, so the German source can come in only through
    // the restore calls in the loop.
    WorkbenchModel &m = makeModel();
    storeRecord(anonymousOwnerID,
                R"({"sourceLanguage":"de","targetLanguages":["en"],"selectedOutput":"en","subject":"history","inputKind":"microphone","version":2})");
    // The stored preference now differs from the window's microphone. A restore that went ahead
    // would move the source to system, which the last check in the loop would notice.
    m.live().preferences().setDefaultInputKind(AudioInputKind::system);

    using Stage = LiveSessionLifecycle::Stage;
    // Any one of these states is enough to block a restore. The last one keeps the idle stage and
    // passes 1 as the extra argument, so looking at the stage alone would miss it.
    const std::vector<std::pair<const char *, std::function<void(LiveSessionModel &)>>> busy{
        {"recording", [](LiveSessionModel &l) { ModelTestAccess::session(l).isRecording.set(true); }},
        {"an active recording",
         [](LiveSessionModel &l) { ModelTestAccess::bookkeeping(l).activeRecordingID = QStringLiteral("r1"); }},
        {"stopping", [](LiveSessionModel &l) { ModelTestAccess::setLifecycle(l, Stage::stopping); }},
        {"a stop wrapping up", [](LiveSessionModel &l) { ModelTestAccess::setLifecycle(l, Stage::idle, 1); }},
    };
    for (const auto &[name, makeBusy] : busy) {
        SCOPED_TRACE(name);
        // All the busy marks are cleared before the next one is set, so that a case cannot pass
        // thanks to a state left by the one before.
        ModelTestAccess::session(m.live()).isRecording.set(false);
        ModelTestAccess::bookkeeping(m.live()).activeRecordingID.reset();
        ModelTestAccess::setLifecycle(m.live(), Stage::idle);
        makeBusy(m.live());
        m.live().restoreCaptureSettings();
        EXPECT_EQ(m.live().capture().sourceLanguage.get(), L::english);
        EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::microphone) << "not even the input kind";
    }
}

TEST_F(CaptureSettingsTest, AnInputKindPickedInTheWindowHoldsUntilAResetOrStop)
{
    WorkbenchModel &m = makeModel();
    // Setting the source on the capture settings counts as a pick in the window, and from here on
    // it overrides the preference.
    ModelTestAccess::capture(m.live()).inputKind.set(AudioInputKind::system);
    // Unlike the setter on the preferences object, this one also passes the new default on to the
    // window, unless a pick holds as it does here.
    m.live().setDefaultInputKind(AudioInputKind::tab);
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::system);
    // A restore applies the default input kind too, but it has to respect the pick in the same
    // way.
    m.live().restoreCaptureSettings();
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::system);

    // The stop's reset while the recording is still being finished clears the pick only.
    ModelTestAccess::bookkeeping(m.live()).activeRecordingID = s("r1");
    m.live().resetInputKindToDefault();
    EXPECT_FALSE(m.live().capture().hasInputKindOverride());
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::system);
    ModelTestAccess::bookkeeping(m.live()).activeRecordingID.reset();
    // The first reset dropped the pick but left the source at system. With the recording gone, a
    // second reset brings in the tab default set earlier, so the caller has to reset again once
    // finishing is done.
    m.live().resetInputKindToDefault();
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::tab);

    // A new pick that differs from the tab default, so that the combined reset below has something
    // to undo.
    ModelTestAccess::capture(m.live()).inputKind.set(AudioInputKind::microphone);
    m.live().resetAudioSourcesToDefaults();
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::tab);
    EXPECT_FALSE(m.live().capture().hasInputKindOverride());
}

TEST_F(CaptureSettingsTest, AMicrophoneThatIsOnlyBeingFinishedDoesNotHoldTheDefault)
{
    // The snapshot is in place before the model is built, so it knows the desk and lapel
    // microphones from the start.
    platform.directory.setSnapshot(deskAndLapel());
    WorkbenchModel &m = makeModel();
    // Only the recording ID is set, not isRecording. The two defaults react differently: the input
    // kind waits for the ID to go, the microphone only for isRecording.
    ModelTestAccess::bookkeeping(m.live()).activeRecordingID = s("r1");

    m.live().setDefaultInputKind(AudioInputKind::system);
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::microphone) << "the input kind waits for the recording";
    m.live().setDefaultMicrophoneID(s("lapel"));
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), s("lapel")) << "the microphone does not";
    EXPECT_FALSE(m.live().capture().hasMicrophoneOverride());

    // Now the recording really runs. The new desk default must not replace the lapel microphone in
    // use, although no override is set.
    ModelTestAccess::session(m.live()).isRecording.set(true);
    m.live().setDefaultMicrophoneID(s("desk"));
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), s("lapel")) << "a running recording holds it";
}

TEST_F(CaptureSettingsTest, APickedMicrophoneHoldsUntilResetAndAPreferenceIsFollowed)
{
    platform.directory.setSnapshot(deskAndLapel());
    WorkbenchModel &m = makeModel();

    // The second argument decides where the choice goes: false picks the microphone for this
    // window, true stores it as the preference. The window's pick also has to reach the audio
    // coordinator.
    m.live().selectMicrophone(s("lapel"), false);
    EXPECT_TRUE(m.live().capture().hasMicrophoneOverride());
    EXPECT_EQ(m.live().audio().preferredMicrophoneID(), s("lapel"));
    EXPECT_FALSE(m.live().preferences().selectedMicrophoneID()) << "a pick for this window is not the preference";

    // The preference moves to desk while the window stays on lapel, so the two now differ and the
    // reset below has a visible effect.
    m.live().selectMicrophone(s("desk"), true);
    EXPECT_EQ(m.live().preferences().selectedMicrophoneID(), s("desk"));
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), s("lapel")) << "the pick holds";

    // Dropping the pick makes the window take up the desk preference at once, and the displayed
    // name changes along with the ID.
    m.live().resetMicrophoneToDefault();
    EXPECT_FALSE(m.live().capture().hasMicrophoneOverride());
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), s("desk"));
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Desk"));

    // No ID together with true clears the preference. As no pick is left, the window follows and
    // has no chosen microphone either.
    m.live().selectMicrophone(std::nullopt, true);
    EXPECT_FALSE(m.live().preferences().selectedMicrophoneID());
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), std::nullopt);
}

TEST_F(CaptureSettingsTest, TheDefaultMicrophoneNameShowsItsConnectionWhenKnown)
{
    // Only the first microphone carries a bus property, which is where the text in parentheses
    // after its name comes from.
    platform.directory.setSnapshot(AudioSnapshotBuilder()
                                       .microphone(1, s("usb"), s("Podcast Mic"), {{s("device.bus"), s("usb")}})
                                       .microphone(2, s("desk"), s("Desk"))
                                       .defaults(s("usb")));
    WorkbenchModel &m = makeModel();
    ASSERT_TRUE(m.live().capture().defaultMicrophoneName.get());
    // The check stops at the opening parenthesis, so the wording for the connection can change
    // without breaking the test.
    EXPECT_TRUE(m.live().capture().defaultMicrophoneName.get()->startsWith(s("Podcast Mic (")))
        << m.live().capture().defaultMicrophoneName.get()->toStdString();
    EXPECT_EQ(m.live().capture().microphones.get().size(), 2);

    // The default moves to a microphone without a bus property, whose name must appear bare. The
    // model already exists this time, so settle() has to run before the checks see the new
    // snapshot.
    platform.directory.setSnapshot(AudioSnapshotBuilder().microphone(2, s("desk"), s("Desk")).defaults(s("desk")));
    settle();
    EXPECT_EQ(m.live().capture().defaultMicrophoneName.get(), s("Desk"));

    // With no devices there is no default name at all, but the microphone name shown to the user
    // falls back to a general label instead of becoming empty.
    platform.directory.setSnapshot(AudioSnapshotBuilder());
    settle();
    EXPECT_EQ(m.live().capture().defaultMicrophoneName.get(), std::nullopt);
    EXPECT_TRUE(m.live().capture().microphones.get().isEmpty());
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Default microphone"));
}

} // namespace
