#pragma once

#include <QPointer>
#include "foundation/RefreshScheduler.h"

#include <QWidget>

class AudioSourceMenu;
class NotesSyncBadge;
class QMenu;
struct Recording;
class TranslationSettingsForm;
class WorkbenchButton;
class WorkbenchWindow;

// The toolbar's trailing group. On the live page: the audio source menu, the floating
// captions toggle and the languages button with its popover; on a recording's page the
// export menu of that recording; always: the inspector toggle and the notes sync badge.
//
// Every child's state comes from the window and its model on each refresh, which runs
// once per turn of the event loop after any change it reads. The popover is open exactly
// while the window says it is presented; closing it by clicking elsewhere or pressing
// Escape tells the window so. Main thread only; the window outlives the group.
class WorkbenchPrimaryItems final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchPrimaryItems)

public:
    // The popover: its width and the padding around the form.
    static constexpr int popoverWidth = 300;
    static constexpr int popoverPadding = 16;

    explicit WorkbenchPrimaryItems(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~WorkbenchPrimaryItems() override;

    [[nodiscard]] AudioSourceMenu *audioSourceMenu() const { return m_audioSource; }
    [[nodiscard]] WorkbenchButton *captionsToggle() const { return m_captions; }
    [[nodiscard]] WorkbenchButton *languagesButton() const { return m_languages; }
    [[nodiscard]] WorkbenchButton *inspectorToggle() const { return m_inspector; }
    // "Export", shown on the page of a recording the model knows; its menu is filled for that
    // recording as it opens.
    [[nodiscard]] WorkbenchButton *exportButton() const { return m_export; }
    [[nodiscard]] QMenu *exportMenu() const { return m_exportMenu; }
    [[nodiscard]] NotesSyncBadge *notesSyncBadge() const { return m_notesBadge; }
    // The languages popover (a window of its own) and its form: null until the popover is
    // first presented, then kept, shown while presented.
    [[nodiscard]] QWidget *languagePopover() const { return m_popover; }
    [[nodiscard]] TranslationSettingsForm *languageForm() const { return m_form; }

    // Runs a pending refresh now.
    void refresh();

private:
    void refreshPopover(bool onLivePage);
    void popoverClosed();
    // The recording whose page is on top of the detail column, when the model knows it.
    [[nodiscard]] const Recording *shownRecording() const;

    WorkbenchWindow &m_window;
    AudioSourceMenu *m_audioSource;
    WorkbenchButton *m_captions;
    WorkbenchButton *m_languages;
    WorkbenchButton *m_inspector;
    WorkbenchButton *m_export;
    QMenu *m_exportMenu;
    NotesSyncBadge *m_notesBadge;
    QPointer<QWidget> m_popover;
    TranslationSettingsForm *m_form = nullptr;
    // Coalesces the changes the view follows into one refresh per turn of the event loop.
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
