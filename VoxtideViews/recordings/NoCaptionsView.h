#pragma once

#include <QWidget>

class QLabel;

// The platform's view for content that is not there, as a recording's page shows it
// without captions: the "captions.bubble" symbol over the title "No captions" and the
// description "This recording has no synced captions yet.", centred in the room above the
// bottom padding. Transparent: it sits on the page. Main thread only.
class NoCaptionsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoCaptionsView)

public:
    static constexpr int symbolSide = 44;

    NoCaptionsView(int bottomPadding, QWidget *parent = nullptr);
    ~NoCaptionsView() override;

    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] QLabel *description() const { return m_description; }

protected:
    bool event(QEvent *event) override;

private:
    class Symbol;
    void applyColors();

    Symbol *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
};
