/*
 * Builds a row of buttons that turn the held document and selection into a changed document
 * through RichTextDocumentFormatting. A click runs its command and gives the result to apply(),
 * which stores it, recomputes the checks and then emits documentChanged. The owner feeds the other
 * direction through setDocument(), setSelection() and setTextWidget(). All these paths meet in
 * refreshMarks(), so a mark button's check follows from the held state and not from the click
 * itself.
 */
#include "notes/RichNoteFormattingToolbar.h"

#include "kit/PaintedButton.h"
#include "kit/SymbolIcon.h"
#include "kit/ViewEnvironment.h"
#include "notes/RichTextAttributeMapping.h"
#include "notes/RichTextDocumentFormatting.h"
#include "style/WorkbenchStyle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextDocument>

#include <functional>

namespace {

// One formatting button: a symbol in a 28 × 26 frame in the secondary grey, borderless; a
// checked one (a mark that the selected lines carry) stands on a faint rounded plate with
// its symbol in the primary colour. A Tab stop that a click does not focus.
class FormattingSymbolButton final : public PaintedButton
{
public:
    FormattingSymbolButton(QString symbol, const QString &label, QWidget *parent)
        : PaintedButton(parent)
        , m_symbol(std::move(symbol))
    {
        setFixedSize(28, 26);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
        setToolTip(label);
        // This name is also the key by which RichNoteFormattingToolbar::button() finds the button,
        // so a changed label changes that lookup too.
        setAccessibleName(label);
    }

    // The click now reported came from a pointer (not a key, nor a screen reader's press).
    [[nodiscard]] bool isClickedByPointer() const { return m_clickedByPointer; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ViewEnvironment &environment = ViewEnvironment::of(this);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(environment.color(WorkbenchStyle::faintShade()));
            painter.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        QColor color = environment.labelColor(isChecked() ? ViewEnvironment::LabelLevel::primary
                                                          : ViewEnvironment::LabelLevel::secondary);
        // The factors multiply the alpha the label colour already has, and disabled wins over
        // pressed: an alpha of 0.5 becomes 0.2 when disabled and 0.3 when held down.
        if (!isEnabled())
            color.setAlphaF(color.alphaF() * 0.4f);
        else if (isDown())
            color.setAlphaF(color.alphaF() * 0.6f);
        // The symbol as large as a line of body text, centred in the frame.
        const QRectF symbolRect(QPointF(7, 6), QSizeF(14, 14));
        // The offsets 7 and 6 are (28 − 14) / 2 and (26 − 14) / 2, so they have to change together
        // with the fixed size set in the constructor.
        SymbolIcon::paint(painter, symbolRect, m_symbol, color);
        focusRing().paint(painter, QRectF(rect()), 4);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base handler emits clicked before it returns, so the flag is up exactly while the
        // connected slot runs. A key press or an accessibility press emits clicked without passing
        // through here and reads false.
        m_clickedByPointer = true;
        QAbstractButton::mouseReleaseEvent(event);
        m_clickedByPointer = false;
    }

private:
    QString m_symbol;
    bool m_clickedByPointer = false;
};

// The divider between the mark buttons and the block buttons: a hairline of the text colour,
// faint, as the platform draws a divider.
class FormattingDivider final : public QWidget
{
public:
    explicit FormattingDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(1, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor color = ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary);
        // This replaces the label colour's own alpha, where the buttons scale it.
        color.setAlphaF(0.15f);
        painter.fillRect(rect(), color);
    }
};

// The toolbar is one container to assistive technology, which only a factory can say of a
// plain widget.
QAccessibleInterface *formattingToolbarAccessible(const QString &className, QObject *object)
{
    // Qt offers the factory other class names as well; null leaves those to the rest of the
    // lookup. The match is also what makes the cast below valid.
    if (className != QLatin1StringView(RichNoteFormattingToolbar::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::ToolBar);
}

} // namespace

RichNoteFormattingToolbar::RichNoteFormattingToolbar(QWidget *parent)
    : QWidget(parent)
    , m_document(RichTextDocument::withBlocks(RichTextDocument::emptyBlocks()))
{
    // A static initialiser runs once per process, so the first toolbar installs the factory and
    // later ones skip it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&formattingToolbarAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(QStringLiteral("Note formatting"));
    auto *scroll = new QScrollArea(this);
    // Only a container: Tab goes from button to button, and a click on one must not leave
    // the focus on the area around it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row grows to the viewport's width but never shrinks below its minimum: seven buttons of
    // 28, the divider of 1 and seven gaps of 4 make 225. In a narrower toolbar it overflows, and
    // that is what makes it scroll.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);

    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(4);
    const auto addButton = [&](const char *symbol, const char *label, std::function<RichTextDocument()> command) {
        auto *button = new FormattingSymbolButton(QString::fromLatin1(symbol), QString::fromLatin1(label), row);
        // The commands capture the toolbar and not copies of its state, so each works on the
        // document and selection held at the moment of the click. m_text is a QPointer: once the
        // text widget is destroyed it reads null and the focus step is skipped.
        connect(button, &QAbstractButton::clicked, this, [this, button, command = std::move(command)] {
            const bool byPointer = button->isClickedByPointer();
            apply(command());
            // A click formats the text being written: the keyboard stays with the text.
            if (byPointer && m_text && m_text->isVisible() && m_text->isEnabled())
                m_text->setFocus(Qt::OtherFocusReason);
        });
        layout->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    const auto addMarkButton = [&](const char *symbol, const char *label, RichMark mark) {
        QAbstractButton *button = addButton(symbol, label, [this, mark]() -> RichTextDocument {
            return RichTextDocumentFormatting::toggleMark(mark, m_document, m_selection);
        });
        // A checkable button flips its own check before clicked is emitted. The refreshMarks()
        // call in apply() then sets it to what the resulting document says, so a command that
        // changed nothing does not leave a false check.
        button->setCheckable(true);
        m_markButtons.push_back({mark, button});
    };
    using F = RichTextDocument;
    addMarkButton("bold", "Bold", RichMark::bold);
    addMarkButton("italic", "Italic", RichMark::italic);
    addMarkButton("chevron.left.forwardslash.chevron.right", "Code", RichMark::code);
    auto *divider = new FormattingDivider(row);
    divider->setObjectName(QStringLiteral("formattingDivider"));
    layout->addWidget(divider, 0, Qt::AlignVCenter);
    addButton("textformat.size", "Heading", [this]() -> F {
        return RichTextDocumentFormatting::setBlockType(RichBlock::BlockType::heading, 2, m_document, m_selection);
    });
    addButton("list.bullet", "Bulleted list", [this]() -> F {
        return RichTextDocumentFormatting::setBlockType(RichBlock::BlockType::bulletList, 0, m_document, m_selection);
    });
    addButton("checklist", "Toggle checklist",
              [this]() -> F { return RichTextDocumentFormatting::toggleChecklist(m_document, m_selection); });
    addButton("quote.opening", "Quote", [this]() -> F {
        return RichTextDocumentFormatting::setBlockType(RichBlock::BlockType::quote, 0, m_document, m_selection);
    });
    layout->addStretch(1);
    // The row was created without a parent; from here the scroll area owns it, and with it the
    // buttons that m_markButtons points to.
    scroll->setWidget(row);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // A button's height of 26 plus the row's margins of 3 above and 3 below.
    setFixedHeight(26 + 6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RichNoteFormattingToolbar::setDocument(const RichTextDocument &document)
{
    // An owner that hands back the document it got from documentChanged stops here, because
    // apply() has already stored it.
    if (document == m_document)
        return;
    m_document = document;
    refreshMarks();
}

void RichNoteFormattingToolbar::setSelection(const RichTextSelection &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    refreshMarks();
}

void RichNoteFormattingToolbar::setTextWidget(QWidget *text, const QTextDocument *rendering)
{
    // Neither object is owned. If the rendering is destroyed later, its pointer turns null and
    // refreshMarks() goes back to rendering the document itself.
    m_text = text;
    m_rendering = rendering;
    refreshMarks();
}

QAbstractButton *RichNoteFormattingToolbar::button(const QString &label) const
{
    for (QAbstractButton *candidate : findChildren<QAbstractButton *>()) {
        if (candidate->accessibleName() == label)
            return candidate;
    }
    return nullptr;
}

void RichNoteFormattingToolbar::refreshMarks()
{
    // Selection positions have a meaning only in rendered text, while the marks are read from the
    // document; the block ids carry the selected lines from one to the other.
    QSet<QString> ids;
    if (m_rendering) {
        ids = RichTextDocumentFormatting::selectedBlockIds(*m_rendering, m_selection);
    } else {
        QTextDocument rendering;
        RichTextAttributeMapping::render(m_document.blocks, rendering);
        ids = RichTextDocumentFormatting::selectedBlockIds(rendering, m_selection);
    }
    for (const MarkButton &entry : m_markButtons)
        entry.button->setChecked(RichTextDocumentFormatting::allCarryMark(entry.mark, m_document, ids));
}

void RichNoteFormattingToolbar::apply(RichTextDocument document)
{
    // The new document is stored before the signal goes out, so a slot that calls noteDocument()
    // or setDocument() already meets the new state.
    m_document = std::move(document);
    refreshMarks();
    Q_EMIT documentChanged(m_document);
}
