/*
 * Builds a form around one text field and checks the text again on each edit; the result picks the
 * hint and enables or disables the Save button. The button, Return in the field and Return
 * elsewhere in the sheet all lead to save(), which repeats the check, closes the sheet and then
 * calls the save action. The hint's colour is resolved for the current appearance, so it is set
 * again whenever the view environment changes.
 */
#include "recordings/RecordingRenameSheet.h"

#include "kit/PlainTextLabel.h"
#include "kit/ReturnKeyClick.h"
#include "kit/RoundedBorderField.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "recordings/RecordingName.h"
#include "style/WorkbenchStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The hint's grey: the adaptive shade at 0.62, white in the dark appearance, black in the light.
WorkbenchStyle::AdaptiveColor renameHintShade()
{
    return WorkbenchStyle::AdaptiveColor::shades({1, 0.62}, {0, 0.62});
}

WorkbenchSheet::Layout renameSheetLayout()
{
    return {RecordingRenameSheet::padding, RecordingRenameSheet::rowSpacing, Qt::Alignment(),
            RecordingRenameSheet::sheetWidth, RecordingRenameSheet::sheetWidth, std::nullopt};
}

} // namespace

RecordingRenameSheet::RecordingRenameSheet(QWidget *window, QString name, SaveAction onSave)
    : WorkbenchSheet(window, renameSheetLayout())
    , m_name(std::move(name))
    , m_onSave(std::move(onSave))
    , m_field(new RoundedBorderField)
    , m_hint(new QLabel)
    , m_cancel(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Cancel")))
    , m_save(new WorkbenchButton(WorkbenchButton::Style::primary, QStringLiteral("Save")))
{
    setWindowTitle(QStringLiteral("Rename Recording"));
    setAccessibleName(windowTitle());
    setFixedWidth(sheetWidth);

    auto *heading = new QLabel(windowTitle());
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(textStyleFont(TextStyle::headline));
    addContent(heading);

    // The field and its hint share a column of their own, so they sit 8 apart instead of the 16
    // between the sheet's rows.
    auto *fieldColumn = new QWidget;
    auto *column = new QVBoxLayout(fieldColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(fieldSpacing);
    m_field->setPlaceholderText(QStringLiteral("Name"));
    m_field->setAccessibleName(QStringLiteral("Recording name"));
    // Filled before textChanged is connected, so this does not reach textEdited(); the constructor
    // calls that itself at the end.
    m_field->setText(m_name);
    m_field->setClearButtonEnabled(false);
    column->addWidget(m_field);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(textStyleFont(TextStyle::caption));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    addContent(fieldColumn);

    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(fieldSpacing);
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    m_cancel->setAccessibleName(m_cancel->text());
    m_save->setAccessibleName(m_save->text());
    addContent(buttons);

    connect(m_field, &QLineEdit::textChanged, this, &RecordingRenameSheet::textEdited);
    connect(m_field, &QLineEdit::returnPressed, this, &RecordingRenameSheet::save);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_save, &QAbstractButton::clicked, this, &RecordingRenameSheet::save);

    applyColors();
    // Sets the first hint and the Save button's state, which no edit has triggered yet.
    textEdited();
    m_field->setFocus(Qt::OtherFocusReason);
}

RecordingRenameSheet::~RecordingRenameSheet() = default;

void RecordingRenameSheet::textEdited()
{
    // An empty result means that the name breaks the rule. The check runs on the raw text, so the
    // field itself is never rewritten while the user types.
    const bool valid = validatedRecordingName(m_field->text()).has_value();
    m_hint->setText(valid ? emptyNameHint.toString() : RecordingName::lengthMessage());
    m_save->setEnabled(valid);
}

void RecordingRenameSheet::save()
{
    // Checked again because Return gets here without passing the Save button, even while that is
    // disabled. A name that breaks the rule leaves the sheet open.
    const std::optional<QString> trimmed = validatedRecordingName(m_field->text());
    if (!trimmed)
        return;
    // Closing comes first, so whatever the action shows does not appear under an open sheet. The
    // name is held in a local value and does not depend on the field any more.
    accept();
    // Compared after trimming: opened with "Standup" and saved as " Standup ", the sheet closes
    // without calling the action. An empty action is skipped too, as calling it would throw.
    if (*trimmed == m_name || !m_onSave)
        return;
    m_onSave(*trimmed);
}

void RecordingRenameSheet::keyPressEvent(QKeyEvent *event)
{
    // Return anywhere in the sheet is its default action, Save.
    if (ReturnKeyClick::isPlainReturn(*event)) {
        // The key counts as handled even if save() refuses the name, so it never reaches the base
        // class's own handling of Return.
        save();
        event->accept();
        return;
    }
    WorkbenchSheet::keyPressEvent(event);
}

void RecordingRenameSheet::applyColors()
{
    setTextColor(m_hint, ViewEnvironment::of(this).color(renameHintShade()));
}

bool RecordingRenameSheet::event(QEvent *event)
{
    // The base class still gets the event below, as it may have its own work to do on the change.
    if (event->type() == ViewEnvironment::changeEventType())
        applyColors();
    return WorkbenchSheet::event(event);
}
