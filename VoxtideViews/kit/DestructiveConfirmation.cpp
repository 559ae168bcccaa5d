#include "kit/DestructiveConfirmation.h"

#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"

#include <QHBoxLayout>

#include <memory>

namespace {

constexpr int dialogMargin = 20;
constexpr int dialogSpacing = 16;
constexpr int buttonSpacing = 8;
constexpr int dialogWidth = 320;

} // namespace

DestructiveConfirmation::DestructiveConfirmation(QWidget *window, const QString &question, const QString &confirmTitle)
    : WorkbenchSheet(window, Layout{dialogMargin, dialogSpacing, Qt::Alignment(), dialogWidth, dialogWidth, std::nullopt})
    , m_question(question)
    , m_message(new PlainTextLabel)
    , m_confirm(new WorkbenchButton(WorkbenchButton::Style::secondary, confirmTitle))
    , m_cancel(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Cancel")))
{
    setWindowTitle(question);
    setAccessibleName(question);

    auto *heading = new PlainTextLabel(question);
    heading->setFont(textStyleFont(TextStyle::headline));
    heading->setWordWrap(true);
    heading->setAccessibleName(question);
    addContent(heading);
    m_message->setWordWrap(true);
    m_message->hide();
    addContent(m_message);
    applyColors();

    m_confirm->setObjectName(QStringLiteral("destructive-confirm"));
    m_confirm->setDestructive(true);
    m_confirm->setAccessibleName(confirmTitle);
    m_cancel->setObjectName(QStringLiteral("destructive-cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    connect(m_confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);

    // In the order of the dialog's actions: the destructive one first, Cancel last, at
    // the trailing edge where the desktop puts a dialog's buttons.
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(buttonSpacing);
    row->addStretch(1);
    row->addWidget(m_confirm);
    row->addWidget(m_cancel);
    addContent(buttons);

    m_cancel->setFocus(Qt::OtherFocusReason);
}

DestructiveConfirmation::~DestructiveConfirmation() = default;

void DestructiveConfirmation::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    setAccessibleDescription(message);
}

void DestructiveConfirmation::applyColors()
{
    setTextColor(m_message, ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
}

bool DestructiveConfirmation::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        applyColors();
    return WorkbenchSheet::event(event);
}

DestructiveConfirmation *confirmDestructiveAction(const QString &message, const QString &confirmTitle,
                                                  std::function<void(bool)> answer, QWidget *host)
{
    auto *alert = new DestructiveConfirmation(host ? host->window() : nullptr, message, confirmTitle);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    // Answered once: by the button chosen, or as a refusal when the alert goes otherwise.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(alert, &QDialog::finished, alert, [answer = std::move(answer), answered](int result) {
        if (*answered)
            return;
        *answered = true;
        answer(result == QDialog::Accepted);
    });
    alert->show();
    alert->raise();
    alert->activateWindow();
    return alert;
}
