#include "kit/ConfirmationDialog.h"

#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"

#include <QBoxLayout>

ConfirmationDialog::ConfirmationDialog(QWidget *window, const QString &title, const QString &message,
                                       const std::vector<Button> &buttons)
    : WorkbenchSheet(window, Layout{margin, spacing, Qt::Alignment(), dialogWidth, dialogWidth, std::nullopt})
    , m_title(title)
    , m_message(new PlainTextLabel(message))
{
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(message);

    auto *heading = new PlainTextLabel(title);
    heading->setObjectName(QStringLiteral("confirmation-title"));
    heading->setFont(textStyleFont(TextStyle::headline));
    heading->setWordWrap(true);
    addContent(heading);
    m_message->setObjectName(QStringLiteral("confirmation-message"));
    m_message->setFont(textStyleFont(TextStyle::callout));
    m_message->setWordWrap(true);
    addContent(m_message);

    const bool stacked = buttons.size() > 2;
    auto *row = new QWidget;
    auto *layout = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, row);
    layout->setContentsMargins(0, buttonSpacing, 0, 0);
    layout->setSpacing(buttonSpacing);
    if (!stacked)
        layout->addStretch(1);
    WorkbenchButton *cancel = nullptr;
    for (int index = 0; index < int(buttons.size()); ++index) {
        const Button &button = buttons[std::size_t(index)];
        auto *control = new WorkbenchButton(WorkbenchButton::Style::secondary, button.title);
        control->setAccessibleName(button.title);
        const bool isCancel = button.role == Button::Role::cancel;
        control->setDestructive(button.role == Button::Role::destructive);
        if (stacked)
            control->setSizePolicy(QSizePolicy::Expanding, control->sizePolicy().verticalPolicy());
        control->setObjectName(isCancel ? QStringLiteral("confirmation-cancel")
                                               : QStringLiteral("confirmation-button-%1").arg(index));
        connect(control, &QAbstractButton::clicked, this, [this, index, isCancel] {
            m_chosen = index;
            if (isCancel) {
                reject();
                return;
            }
            Q_EMIT buttonChosen(index);
            accept();
        });
        layout->addWidget(control);
        m_buttons.push_back(control);
        if (isCancel)
            cancel = control;
    }
    addContent(row);
    if (cancel)
        cancel->setFocus(Qt::OtherFocusReason);
}

ConfirmationDialog::~ConfirmationDialog() = default;
