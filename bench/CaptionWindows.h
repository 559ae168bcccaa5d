#pragma once

// The two windows that show a live session's captions at once, in process: the main window
// on its live page (1180 × 760) and the floating captions window (520 × 180), both on one
// workbench model of fakes whose session holds a lecture of English sources each followed
// by its Spanish translation, recording. Shared by the benchmarks of views.

#include "api/ClientUpdateGate.h"
#include "app/AppSession.h"
#include "auth/FakeAuthClock.h"
#include "auth/HostedAuthManager.h"
#include "auth/OfflineSignIn.h"
#include "captions/CaptionsPanel.h"
#include "captions/CaptionsPanelContent.h"
#include "captions/CaptionStageView.h"
#include "captions/LivePage.h"
#include "kit/FramePacedRepaint.h"
#include "LectureTranscript.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackController.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "style/FixedDesktopAppearance.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"
#include "workspace/FakeWorkbenchPlatform.h"
#include "workspace/ModelTestAccess.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

inline const char *const lectureLines[] = {
    "Enzymes lower the energy a reaction needs to get going.",
    "Notice that the enzyme itself comes out of the reaction unchanged, which is why a cell needs so little of "
    "it.",
    "Temperature matters too.",
    "Above a certain point the protein unfolds and the active site loses its shape for good.",
};
inline const char *const lectureTranslations[] = {
    "Las enzimas reducen la energía que una reacción necesita para arrancar.",
    "Fíjense en que la enzima sale de la reacción sin cambios, por eso una célula necesita tan poca.",
    "La temperatura también importa.",
    "Por encima de cierto punto la proteína se despliega y el sitio activo pierde su forma para siempre.",
};

// The n-th segment: a source line, then its translation, a caption every 1.2 s.
inline TranscriptSegment twoWindowsSegmentAt(qsizetype n)
{
    const int caption = int(n / 2);
    const bool isTranslation = n % 2 == 1;
    TranscriptSegment segment;
    segment.id = QStringLiteral("lecture:%1:%2").arg(isTranslation ? u"translation" : u"source").arg(caption);
    segment.language = isTranslation ? LanguageCode::spanish : LanguageCode::english;
    if (isTranslation)
        segment.targetLanguage = LanguageCode::spanish;
    const char *const *texts = isTranslation ? lectureTranslations : lectureLines;
    segment.text = QString::fromUtf8(texts[caption % int(std::size(lectureLines))]);
    segment.startMs = qint64(caption) * 1200;
    segment.endMs = segment.startMs + 1100;
    segment.isFinal = true;
    return segment;
}

// A main window and the floating captions window over one session of fakes, recording.
class TwoWindows final
{
public:
    explicit TwoWindows(qsizetype segments)
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        m_defaults = std::make_unique<UserDefaults>(m_home.filePath(QStringLiteral("Voxtide/Voxtide.json")));
        m_noteStore = std::make_unique<LocalNoteStore>(m_home.filePath(QStringLiteral("notes")));
        m_playback =
            std::make_unique<PlaybackController>([](const QUrl &) { return std::make_shared<FakeAudioPlayer>(60); });
        auto model = std::make_unique<WorkbenchModel>(
            QUrl(QStringLiteral("http://127.0.0.1:9/api")), std::nullopt, std::nullopt, HTTPSession(), *m_noteStore,
            QStringLiteral("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001"), m_playback.get(), *m_defaults, m_platform);

        // Signed out, with no network: the benchmark never signs in.
        auto auth =
            std::make_unique<HostedAuthManager>(OfflineSignIn::configuration(), OfflineSignIn::dependencies(), m_clock);
        session = std::make_unique<AppSession>(std::move(model), std::move(auth),
                                               std::make_unique<AppPreferences>(*m_defaults));

        WorkbenchModel &m = session->model();
        ModelTestAccess::capture(m.live()).sourceLanguage.set(LanguageCode::english);
        ModelTestAccess::capture(m.live()).selectedOutput.set(LanguageCode::spanish);
        ModelTestAccess::captions(m.live()).transcriptSegments.set(lectureTranscript(segments, twoWindowsSegmentAt));
        ModelTestAccess::session(m.live()).isRecording.set(true);
        m_next = segments;

        window = std::make_unique<WorkbenchView>(*session, m_desktop, m_gate);
        window->show();
        panel = std::make_unique<CaptionsPanel>(*session, m_desktop);
        panel->show();
        page = qobject_cast<LivePage *>(window->livePage());
        settle();
    }

    ~TwoWindows()
    {
        panel.reset();
        window.reset();
        settle();
        session.reset();
        settle();
    }

    TwoWindows(const TwoWindows &) = delete;
    TwoWindows &operator=(const TwoWindows &) = delete;

    // One transcript event, to both windows repainted.
    void event()
    {
        ModelTestAccess::captions(session->model().live()).transcriptSegments.modify(
            [this](CaptionTranscript &transcript) {
                transcript.append(twoWindowsSegmentAt(m_next++));
                return true; // an appended segment is always a change
            });
        // The windows' updates wait for the next turn of the event loop, and a live caption's
        // for the frame clock's next tick, brought forward here.
        QCoreApplication::processEvents();
        FramePacedRepaint::releaseAll();
        page->stage()->repaint();
        panel->content().stage()->repaint();
    }

    static void settle()
    {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // The fakes under the model (its realtime sockets, its microphone).
    [[nodiscard]] FakeWorkbenchPlatform &platform() { return m_platform; }

    std::unique_ptr<AppSession> session;
    std::unique_ptr<WorkbenchView> window;
    std::unique_ptr<CaptionsPanel> panel;
    LivePage *page = nullptr;

private:
    QTemporaryDir m_home;
    FakeWorkbenchPlatform m_platform;
    FakeAuthClock m_clock{QDateTime::currentDateTimeUtc()};
    FixedDesktopAppearance m_desktop;
    ClientUpdateGate m_gate;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<LocalNoteStore> m_noteStore;
    std::unique_ptr<PlaybackController> m_playback;
    qsizetype m_next = 0;
};
