#pragma once

#include "captions/CaptionFind.h"
#include "captions/CaptionScrollRequest.h"
#include "captions/CaptionTimelinePair.h"
#include "model/AccountRestriction.h"
#include "model/SignInReason.h"
#include "notes/RichTextSelection.h"
#include "shell/LiveSessionPhase.h"
#include "workbench/LibraryHandoff.h"
#include "workbench/WorkbenchCommandActions.h"
#include "workbench/WorkbenchNavigation.h"

#include <QMainWindow>
#include <QPoint>
#include <QUrl>
#include <QString>

#include <optional>
#include <span>

class AppSession;
class WorkbenchBannerColumn;
class WorkbenchNavigator;
class QuickNoteDrafts;
class WorkbenchModel;

// What the pages and toolbar items of a main window ask of the window they sit in: its
// session and navigation, the start and stop routes, the find over the captions and the
// toolbar's own state. The window root implements it; pages hold this type and never the
// root's, so the root can build them without the two including each other.
//
// Main thread only.
class WorkbenchWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchWindow)

public:
    using QMainWindow::QMainWindow;
    ~WorkbenchWindow() override = default;

    [[nodiscard]] virtual AppSession &session() = 0;
    [[nodiscard]] virtual WorkbenchModel &model() = 0;
    [[nodiscard]] virtual WorkbenchNavigator &navigation() = 0;
    [[nodiscard]] virtual WorkbenchBannerColumn &bannerColumn() = 0;
    // The widget the window shows in its detail column now (a page or its placeholder).
    [[nodiscard]] virtual QWidget *currentPage() const = 0;

    // The live session as the window's controls show it, and the account's restriction that
    // keeps a new session from starting (nothing while recording).
    [[nodiscard]] virtual LiveSessionPhase liveSessionPhase() const = 0;
    [[nodiscard]] virtual std::optional<AccountRestriction> restrictionBlockingStart() const = 0;
    // The start route (or the sign-in it asks for first), the record button's toggle and
    // the stop route, which may ask first.
    virtual void startRecording() = 0;
    virtual void toggleRecording() = 0;
    virtual void requestStop() = 0;
    virtual void presentSignIn(SignInReason reason) = 0;
    // A request of a place outside the pages (the account menu): a sheet of the window, a
    // web page.
    virtual void presentHandoff(const LibraryHandoff &request) = 0;
    // The context menu of a library page's row, at `globalPosition`; none by default.
    virtual void presentLibraryRowMenu(const WorkbenchDetail &, const QPoint &, QWidget &) {}
    virtual void showLive() = 0;
    // After an export or the original audio was asked for: the export-ready sheet, when the
    // model holds a prepared file or an export failure.
    virtual void presentExportOutcome() = 0;
    virtual void toggleInspector() = 0;

    // The find over the captions, shared by the live page and a recording's page.
    [[nodiscard]] virtual const CaptionFind &captionFind() const = 0;
    [[nodiscard]] virtual bool isCaptionFindPresented() const = 0;
    virtual void updateCaptionFind(const QString &query, std::span<const CaptionTimelinePair> pairs) = 0;
    virtual void refreshCaptionFind(std::span<const CaptionTimelinePair> pairs) = 0;
    virtual void findNextCaptionMatch() = 0;
    virtual void findPreviousCaptionMatch() = 0;
    virtual void closeCaptionFind() = 0;
    // Whether the live captions follow the newest line, and a request to bring one caption
    // row into view.
    [[nodiscard]] virtual bool sourceCaptionFollowing() const = 0;
    virtual void setSourceCaptionFollowing(bool following) = 0;
    [[nodiscard]] virtual const std::optional<CaptionScrollRequest> &macCaptionScrollRequest() const = 0;
    // Whether a recording page's captions follow the playing row.
    [[nodiscard]] virtual bool macDetailFollowing() const = 0;
    virtual void setDetailFollowing(bool following) = 0;

    // What the window offers the commands now; the toolbar's captions and languages toggles.
    [[nodiscard]] virtual WorkbenchCommandActions macCommandActions() = 0;
    [[nodiscard]] virtual bool isCaptionsPanelOpen() const = 0;
    [[nodiscard]] virtual bool isLanguagePopoverPresented() const = 0;
    virtual void setLanguagePopoverPresented(bool presented) = 0;

    // The note editor's selection, shared with its formatting toolbar, and the note whose
    // editor should take the keyboard focus (cleared by the editor once it has).
    [[nodiscard]] virtual const RichTextSelection &noteEditorSelection() const = 0;
    virtual void setNoteEditorSelection(const RichTextSelection &selection) = 0;
    [[nodiscard]] virtual const std::optional<QString> &noteEditorFocusID() const = 0;
    virtual void setNoteEditorFocusID(std::optional<QString> noteID) = 0;
    // The note page shows `noteID` (the note being edited is written first).
    virtual void showNote(const QString &noteID) = 0;
    // The notes panel's New note: a note (linked to the running recording when new notes
    // are), whose document the editor then shows.
    virtual void createNoteFromPanel() = 0;
    // A link to a moment of a recording clicked in a note: the recording's page comes up at
    // that moment. Anything else is not followed here.
    virtual void followRecordingLink(const QUrl &url) = 0;
    // The window's quick-note drafts, which every quick-note dock of the window shares.
    [[nodiscard]] virtual QuickNoteDrafts &quickNoteDrafts() = 0;

Q_SIGNALS:
    // After a change of the captions' view state: the find, its bar, the follow flags,
    // the scroll request.
    void captionViewStateChanged();
    // After the note editor's selection or focus request changed.
    void noteEditorStateChanged();
    // The find field should take the keyboard focus.
    void captionFindFocusRequested();
    // Every edit of the find field by the user, with the field's whole text; the caption
    // page shown searches its own rows.
    void captionFindQueryEdited(const QString &query);
    // After the window's command actions changed (by their equality).
    void commandActionsChanged();
    // After the captions window or the languages popover opened or closed.
    void toolbarStateChanged();
};
