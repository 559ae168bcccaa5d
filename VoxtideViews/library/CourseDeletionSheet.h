#pragma once

#include "library/LibrarySheet.h"
#include "library/LibraryTrashTexts.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// The sheet that confirms moving a course or notebook, with everything in it, to Recently
// Deleted on all the user's devices: "Delete “name”?", what goes with it in the danger
// colour, and a field in which the user types the name. 420 wide.
//
// "Delete" (and Return) runs only while the typed name is the container's
// (typedNameMatches); it hands the deletion to the presenter's action, which answers a
// failure text (the sheet stays open with the name kept and the text under its controls)
// or none (the sheet asks the presenter to close it and stays busy until it is gone). The
// name field holds the keyboard as the sheet opens.
//
// Main thread only.
class CourseDeletionSheet final : public LibrarySheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CourseDeletionSheet)

public:
    static constexpr int sheetWidth = 420;

    // The failure text, or none once deleted.
    using DeleteAction = std::function<QCoro::Task<std::optional<QString>>()>;

    CourseDeletionSheet(QWidget *window, PendingContainerDeletion pending, DeleteAction onDelete,
                        CloseAction onClose);
    ~CourseDeletionSheet() override;

    [[nodiscard]] const PendingContainerDeletion &pending() const { return m_pending; }
    [[nodiscard]] QLineEdit *nameField() const { return m_nameField; }
    [[nodiscard]] QLabel *consequenceLabel() const { return m_consequence; }

protected:
    [[nodiscard]] bool canConfirm() const override;
    void startConfirm() override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyColors();

    PendingContainerDeletion m_pending;
    DeleteAction m_onDelete;
    QLabel *m_consequence;
    QLineEdit *m_nameField;
};
