#include "shell/StopRecordingConfirmation.h"

#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"

#include <QHBoxLayout>

namespace {

constexpr int dialogMargin = 20;
constexpr int dialogSpacing = 16;
constexpr int buttonSpacing = 8;
constexpr int dialogWidth = 320;

} // namespace

StopRecordingConfirmation::StopRecordingConfirmation(QWidget &window)
    : WorkbenchSheet(window, Layout{dialogMargin, dialogSpacing, Qt::Alignment(), dialogWidth, dialogWidth, std::nullopt})
    , m_stop(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Stop Recording")))
    , m_cancel(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Cancel")))
{
    setWindowTitle(title());
    setAccessibleName(title());

    auto *heading = new PlainTextLabel(title());
    heading->setFont(textStyleFont(TextStyle::headline));
    heading->setWordWrap(true);
    heading->setAccessibleName(title());
    addContent(heading);

    m_stop->setDestructive(true);
    m_stop->setAccessibleName(m_stop->text());
    m_cancel->setAccessibleName(m_cancel->text());
    connect(m_stop, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);

    // In the order of the dialog's actions: the destructive one first, Cancel last, at
    // the trailing edge where the desktop puts a dialog's buttons.
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(buttonSpacing);
    row->addStretch(1);
    row->addWidget(m_stop);
    row->addWidget(m_cancel);
    addContent(buttons);

    m_cancel->setFocus(Qt::OtherFocusReason);
}

StopRecordingConfirmation::~StopRecordingConfirmation() = default;

QString StopRecordingConfirmation::title()
{
    return QStringLiteral("Stop the recording?");
}
