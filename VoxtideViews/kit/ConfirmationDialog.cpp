/*
 * Builds a question from a heading, a message and a list of buttons, and records which button
 * closed it. The constructor lays everything out once, in the order heading, message, buttons, and
 * fits the height last, when all the content is in place. Each click stores its index before the
 * dialog closes, so chosen() is already set when accept() or reject() reports the result.
 */
#include "kit/ConfirmationDialog.h"

#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"

#include <QBoxLayout>

namespace {

WorkbenchSheet::Layout layoutOf(ConfirmationDialog::Form form)
{
    const bool alert = form == ConfirmationDialog::Form::alert;
    const int width = alert ? ConfirmationDialog::alertWidth : ConfirmationDialog::dialogWidth;
    return {ConfirmationDialog::margin,
            alert ? ConfirmationDialog::alertSpacing : ConfirmationDialog::spacing,
            Qt::Alignment(),
            width,
            width,
            std::nullopt};
}

} // namespace

ConfirmationDialog::ConfirmationDialog(QWidget *window, const QString &title, const QString &message,
                                       const std::vector<Button> &buttons, Form form)
    : WorkbenchSheet(window, layoutOf(form))
    , m_title(title)
    , m_form(form)
    , m_message(new PlainTextLabel)
{
    const bool alert = form == Form::alert;
    setWindowTitle(title);
    setAccessibleName(title);

    auto *heading = new PlainTextLabel(title);
    heading->setObjectName(QStringLiteral("confirmation-title"));
    heading->setFont(textStyleFont(TextStyle::headline));
    heading->setWordWrap(true);
    addContent(heading);
    m_message->setObjectName(QStringLiteral("confirmation-message"));
    // The alert's message is a line of secondary text in the window's own font.
    if (!alert)
        m_message->setFont(textStyleFont(TextStyle::callout));
    m_message->setWordWrap(true);
    addContent(m_message);
    // Comes after addContent(): making a label visible while it has no parent would open it as a
    // window of its own.
    setMessage(message);
    applyColors();

    // Two buttons share a row, pushed to the trailing edge by the stretch before them; three or
    // more go in a column, each expanding to its full width.
    const bool stacked = buttons.size() > 2;
    auto *row = new QWidget;
    auto *layout = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, row);
    layout->setContentsMargins(0, alert ? 0 : buttonSpacing, 0, 0);
    layout->setSpacing(buttonSpacing);
    if (!stacked)
        layout->addStretch(1);
    // Stays null when no button has the cancel role, and the focus is then left alone; with
    // several, the last one gets it.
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
            // Emitted before accept(), so receivers run while the dialog is still open. The cancel
            // button returned above and is reported by the rejection and chosen() alone.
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
    // Measured at its fixed width: the dialog's first guess at the wrapped texts' heights
    // is for a narrower column, and the slack would open gaps around the title.
    fitHeightToContent();
}

ConfirmationDialog::~ConfirmationDialog() = default;

// An empty message hides the label as well as clearing it, so that the layout keeps no empty line
// and no spacing for it.
void ConfirmationDialog::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    setAccessibleDescription(message);
}

// The sheet form keeps the label's own colour; the alert's secondary colour depends on the
// environment, so it is looked up again at each change.
void ConfirmationDialog::applyColors()
{
    if (m_form == Form::alert)
        setTextColor(m_message, ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
}

bool ConfirmationDialog::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        applyColors();
    return WorkbenchSheet::event(event);
}
