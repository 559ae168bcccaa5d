#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// Presents red pop-up cards, one at a time, in a window-modal sheet over a window: 440
// points wide and exactly as tall as the card needs. The host hands it the item to show
// (by identity) or none; a new identity replaces the card, the same one keeps it.
//
// With `Dismissal::cardOnly` the user can close the sheet only through the card's own
// buttons and keys (Escape and the window's close button do nothing). Otherwise a
// dismissal by the user or the system emits `clearRequested`, and the host clears its
// item; the sheet never changes the item itself. The sheet is a dialog named by its card's
// title and hands the keyboard back to its window when it goes (SheetFocusReturn).
// Main thread only; owned by the host window's root.
class RedPopupSheet final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RedPopupSheet)

public:
    static constexpr int width = 440;

    enum class Dismissal {
        interactive,
        cardOnly,
    };

    RedPopupSheet(QWidget &window, Dismissal dismissal, QObject *parent = nullptr);
    ~RedPopupSheet() override;

    // Shows the card for the item `itemID`, built by `makeCard` only when the item is
    // new. The sheet takes the card.
    void present(const QString &itemID, const std::function<QWidget *()> &makeCard);
    // No item: the sheet goes away without asking the host to clear anything.
    void dismiss();
    // The card changed what it shows: the sheet takes its new height.
    void refit();

    [[nodiscard]] bool isPresented() const;
    [[nodiscard]] const QString &itemID() const { return m_itemID; }
    [[nodiscard]] QWidget *card() const { return m_card; }
    [[nodiscard]] QDialog *dialog() const { return m_dialog; }

Q_SIGNALS:
    // The sheet was dismissed other than through `dismiss`.
    void clearRequested();

private:
    void retireCard();

    QWidget &m_window;
    Dismissal m_dismissal;
    QPointer<QDialog> m_dialog;
    QPointer<QWidget> m_card;
    QString m_itemID;
};
