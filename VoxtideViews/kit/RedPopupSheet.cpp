#include "kit/RedPopupSheet.h"

#include "kit/SheetFocusReturn.h"
#include "kit/ViewEnvironment.h"

#include <QCloseEvent>
#include <QDialog>
#include <QVBoxLayout>

#include <utility>

namespace {

// The sheet's window. It draws in its host window's appearance (a dialog is a window
// of its own and does not take the host's palette by itself), and it hands every
// attempt to close it by the user or the system to the presenter while it shows.
class SheetDialog final : public QDialog
{
public:
    SheetDialog(QWidget &window, std::function<void()> onCloseAttempt)
        : QDialog(&window)
        , m_onCloseAttempt(std::move(onCloseAttempt))
    {
        setAutoFillBackground(true);
        applyEnvironment();
        new SheetFocusReturn(*this);
    }

    void reject() override { m_onCloseAttempt(); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // A hidden sheet shows no card and has nothing to keep: refusing there would only
        // stop whoever closes every window (the app's end) for nothing.
        if (!isVisible()) {
            event->accept();
            return;
        }
        event->ignore();
        m_onCloseAttempt();
    }

    bool event(QEvent *event) override
    {
        if (event->type() == ViewEnvironment::changeEventType())
            applyEnvironment();
        return QDialog::event(event);
    }

private:
    void applyEnvironment() { setPalette(ViewEnvironment::of(this).palette()); }

    std::function<void()> m_onCloseAttempt;
};

} // namespace

RedPopupSheet::RedPopupSheet(QWidget &window, Dismissal dismissal, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_dismissal(dismissal)
{
}

RedPopupSheet::~RedPopupSheet()
{
    delete m_dialog;
}

bool RedPopupSheet::isPresented() const
{
    return m_dialog && m_dialog->isVisible();
}

void RedPopupSheet::present(const QString &itemID, const std::function<QWidget *()> &makeCard)
{
    if (m_dialog && m_card && m_itemID == itemID) {
        refit();
        if (!m_dialog->isVisible())
            m_dialog->show();
        return;
    }
    if (!m_dialog) {
        m_dialog = new SheetDialog(m_window, [this] {
            if (m_dismissal == Dismissal::cardOnly)
                return;
            dismiss();
            Q_EMIT clearRequested();
        });
        m_dialog->setWindowModality(Qt::WindowModal);
        if (m_dismissal == Dismissal::cardOnly)
            m_dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        auto *layout = new QVBoxLayout(m_dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Another item: its own card in place of the one that showed.
    retireCard();
    m_itemID = itemID;
    m_card = makeCard();
    m_card->setParent(m_dialog);
    m_dialog->layout()->addWidget(m_card);
    m_dialog->setWindowTitle(m_card->windowTitle());
    refit();
    m_dialog->show();
    m_card->setFocus(Qt::OtherFocusReason);
}

void RedPopupSheet::dismiss()
{
    m_itemID.clear();
    if (!m_dialog)
        return;
    retireCard();
    m_dialog->hide();
}

void RedPopupSheet::retireCard()
{
    if (!m_card)
        return;
    // The host usually clears its item from a handler of the card's own button, so the
    // card may still be inside its event handling: it goes away on the next turn, and
    // says nothing more meanwhile.
    QWidget *card = m_card;
    m_card = nullptr;
    QObject::disconnect(card, nullptr, nullptr, nullptr);
    card->hide();
    card->deleteLater();
}

void RedPopupSheet::refit()
{
    if (!m_dialog || !m_card)
        return;
    // Exactly as tall as the card needs at the sheet's width; the card's texts wrap.
    m_dialog->setFixedSize(width, std::max(1, m_card->heightForWidth(width)));
}
