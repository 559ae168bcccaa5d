#include "library/LibraryConfirmationDialog.h"

#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"

#include <QHBoxLayout>

namespace {

constexpr int dialogMargin = 20;
constexpr int dialogSpacing = 12;
constexpr int buttonSpacing = 8;

} // namespace

LibraryConfirmationDialog::LibraryConfirmationDialog(QWidget &window, const LibraryConfirmationTexts &texts)
    : WorkbenchSheet(window, Layout{dialogMargin, dialogSpacing, Qt::Alignment(), width, width, std::nullopt})
    , m_texts(texts)
    , m_confirm(new WorkbenchButton(WorkbenchButton::Style::secondary, texts.confirmTitle))
    , m_cancel(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Cancel")))
{
    setObjectName(QStringLiteral("library-confirmation"));
    setWindowTitle(texts.title);
    setAccessibleName(texts.title);
    setAccessibleDescription(texts.message);

    auto *heading = new PlainTextLabel(texts.title);
    heading->setFont(textStyleFont(TextStyle::headline));
    heading->setWordWrap(true);
    heading->setAccessibleName(texts.title);
    addContent(heading);

    auto *message = new PlainTextLabel(texts.message);
    message->setObjectName(QStringLiteral("library-confirmation-message"));
    message->setFont(textStyleFont(TextStyle::body));
    message->setWordWrap(true);
    message->setAccessibleName(texts.message);
    addContent(message);

    m_confirm->setObjectName(QStringLiteral("library-confirmation-confirm"));
    m_confirm->setDestructive(texts.isDestructive);
    m_confirm->setAccessibleName(texts.confirmTitle);
    m_cancel->setObjectName(QStringLiteral("library-confirmation-cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    connect(m_confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);

    // The action first, Cancel last, at the trailing edge.
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(buttonSpacing);
    row->addStretch(1);
    row->addWidget(m_confirm);
    row->addWidget(m_cancel);
    addContent(buttons);

    // Nothing is erased by a Return pressed out of habit.
    m_cancel->setFocus(Qt::OtherFocusReason);
}

LibraryConfirmationDialog::~LibraryConfirmationDialog() = default;
