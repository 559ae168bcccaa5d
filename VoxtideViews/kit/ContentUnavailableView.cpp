/*
 * Stacks a symbol, a title and an optional description between two equal stretches, which keep the
 * group in the middle of any height. The labels themselves hold the title and description, and the
 * getters read them back from there; the symbol's name and painter are kept in the view and read
 * by the nested symbol widget when it paints. Colours come from the view environment and are
 * applied again when that or the parent changes.
 */
#include "kit/ContentUnavailableView.h"

#include "kit/AccessibleText.h"
#include "kit/PlainTextLabel.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QPainter>
#include <QVBoxLayout>

// Keeps no copy of what it draws: it reads the owner's name and painter at each paint, so the
// owner must call update() on it after changing either.
class ContentUnavailableView::Symbol final : public QWidget
{
public:
    explicit Symbol(ContentUnavailableView &owner)
        : QWidget(&owner)
        , m_owner(owner)
    {
        setFixedSize(symbolSize, symbolSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A custom painter replaces the named symbol entirely and gets the full 36 by 36 square,
        // with antialiasing already on.
        if (m_owner.m_symbolPainter) {
            m_owner.m_symbolPainter(painter, rect());
            return;
        }
        SymbolIcon::paint(painter, rect(), m_owner.m_symbolName,
                          ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    }

private:
    ContentUnavailableView &m_owner;
};

ContentUnavailableView::ContentUnavailableView(QWidget *parent)
    : QWidget(parent)
    , m_symbol(new Symbol(*this))
    , m_title(new PlainTextLabel(this))
    , m_description(new PlainTextLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    // Adds to the layout's spacing of 8, so the symbol stands further from the title than the
    // title from the description.
    layout->addSpacing(4);
    m_title->setFont(textStyleFont(TextStyle::title3, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("contentUnavailableTitle"));
    m_description->setObjectName(QStringLiteral("contentUnavailableDescription"));
    m_description->setFont(textStyleFont(TextStyle::callout));
    for (QLabel *label : {m_title, m_description}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    applyEnvironment();
}

ContentUnavailableView::~ContentUnavailableView() = default;

void ContentUnavailableView::setContent(const QString &title, const QString &symbolName,
                                        const std::optional<QString> &description)
{
    if (m_symbolName != symbolName) {
        m_symbolName = symbolName;
        m_symbol->update();
    }
    if (m_title->text() != title)
        m_title->setText(title);
    const QString text = description.value_or(QString());
    if (m_description->text() != text)
        m_description->setText(text);
    // An absent description leaves the layout, while an empty one that was given stays as an empty
    // label; description() tells the two apart by this flag.
    m_description->setVisible(description.has_value());
    // The view is read as one phrase: "No notes" with the description "Start one" becomes "No
    // notes, Start one".
    setAccessibleNameIfChanged(*this, description ? title + QStringLiteral(", ") + *description : title);
}

void ContentUnavailableView::setSymbolPainter(SymbolPainter painter)
{
    m_symbolPainter = std::move(painter);
    m_symbol->update();
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

std::optional<QString> ContentUnavailableView::description() const
{
    // isHidden() reports the label's own flag. isVisible() would also be false while a parent is
    // not shown, and a description that was set would then seem missing.
    if (m_description->isHidden())
        return std::nullopt;
    return m_description->text();
}

bool ContentUnavailableView::event(QEvent *event)
{
    // A new parent can bring another environment, so the colours are looked up then too.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        applyEnvironment();
    return QWidget::event(event);
}

void ContentUnavailableView::applyEnvironment()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    setTextColor(m_title, environment.labelColor(ViewEnvironment::LabelLevel::primary));
    setTextColor(m_description, environment.labelColor(ViewEnvironment::LabelLevel::secondary));
    m_symbol->update();
}
