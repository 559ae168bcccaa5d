#pragma once

#include "kit/WorkbenchSheet.h"
#include "notestore/NoteConflictResolution.h"
#include "notestore/NoteConflictSnapshot.h"

#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class WorkbenchButton;

// The review of one note conflict: this computer's version beside the cloud version, each
// with its revision and time, and the three choices. It shows the conflict as it was when
// it opened. A choice hands its resolution to the presenter and disables the choices until
// the presenter closes the sheet; the close button and Escape only close it, leaving the
// conflict for a later review. At least 360 wide (480 when there is room), 420 high.
//
// Main thread only; owned by the window's root.
class NoteConflictReviewSheet final : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteConflictReviewSheet)

public:
    using ChoiceAction = std::function<void(NoteConflictResolution resolution)>;
    using CloseAction = std::function<void()>;

    NoteConflictReviewSheet(QWidget &window, NoteConflictSnapshot conflict, ChoiceAction onChoice,
                            CloseAction onClose);
    ~NoteConflictReviewSheet() override;

    [[nodiscard]] const NoteConflictSnapshot &conflict() const { return m_conflict; }
    // The choice buttons in their order: "Keep this device", "Use cloud version" (only with
    // a cloud version), "Keep both".
    [[nodiscard]] const std::vector<WorkbenchButton *> &choiceButtons() const { return m_choices; }
    [[nodiscard]] QAbstractButton *closeButton() const { return m_close; }

    // "This note changed on another device." for a revision mismatch, else the general line.
    [[nodiscard]] static QString subtitle(NoteConflictReason reason);
    // "Revision 7, 19 Dec 2025, 09:41": what a card says under its title.
    [[nodiscard]] static QString revisionLine(const Note &note);

    void reject() override;

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    void choose(NoteConflictResolution resolution);

    NoteConflictSnapshot m_conflict;
    ChoiceAction m_onChoice;
    CloseAction m_onClose;
    std::vector<WorkbenchButton *> m_choices;
    QAbstractButton *m_close = nullptr;
};
