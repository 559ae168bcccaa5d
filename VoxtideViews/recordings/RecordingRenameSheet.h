#pragma once

#include "kit/WorkbenchSheet.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class WorkbenchButton;

// The sheet in which the user names a recording: "Rename Recording", the name field, a hint
// under it ("Leave it empty to use Tovi's name or the date.", or the length message while the
// name breaks the rule), then Cancel and Save. 400 wide, padded 24, its rows 16 apart.
//
// Save and Return take the name only while it keeps the rule (validatedRecordingName); then
// the sheet closes first and hands the trimmed name to `onSave` unless it is the name the
// sheet opened with. Cancel and Escape close it without a word. The field holds the keyboard
// as the sheet opens.
//
// Window-modal over the main window, which owns it. Main thread only.
class RecordingRenameSheet final : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingRenameSheet)

public:
    static constexpr int sheetWidth = 400;
    static constexpr int padding = 24;
    static constexpr int rowSpacing = 16;
    static constexpr int fieldSpacing = 8;

    // Performs the rename (it runs after the sheet has closed; failures are the window's).
    using SaveAction = std::function<void(const QString &name)>;

    RecordingRenameSheet(QWidget *window, QString name, SaveAction onSave);
    ~RecordingRenameSheet() override;

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] QLineEdit *field() const { return m_field; }
    [[nodiscard]] QLabel *hint() const { return m_hint; }
    [[nodiscard]] WorkbenchButton *saveButton() const { return m_save; }
    [[nodiscard]] WorkbenchButton *cancelButton() const { return m_cancel; }

    // The save action of Save and Return.
    void save();

    static constexpr QStringView emptyNameHint = u"Leave it empty to use Tovi's name or the date.";

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void textEdited();
    void applyColors();

    QString m_name;
    SaveAction m_onSave;
    QLineEdit *m_field;
    QLabel *m_hint;
    WorkbenchButton *m_cancel;
    WorkbenchButton *m_save;
};
