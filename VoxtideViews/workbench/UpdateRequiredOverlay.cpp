#include "workbench/UpdateRequiredOverlay.h"

#include "kit/AccessibleText.h"
#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int messageWidth = 420;

} // namespace

UpdateRequiredOverlay::UpdateRequiredOverlay(QWidget *parent)
    : QWidget(parent)
    , m_message(new PlainTextLabel)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Takes every click and key, so the window under it cannot be used.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    m_message->setFont(textStyleFont(TextStyle::title3));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFixedWidth(messageWidth);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message, 0, Qt::AlignCenter);
}

UpdateRequiredOverlay::~UpdateRequiredOverlay() = default;

void UpdateRequiredOverlay::setRequired(const ClientUpdateRequired &required)
{
    m_message->setText(required.message);
    setAccessibleNameIfChanged(*this, required.message);
}

QString UpdateRequiredOverlay::message() const
{
    return m_message->text();
}

void UpdateRequiredOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(WorkbenchStyle::paperShade()));
}
