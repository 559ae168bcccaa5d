#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// Tells a main window's root which native window hosts it: requests addressed to a main
// window, and the registry of windows that ask whether to stop, name windows by this
// number. An invisible widget placed in the root; whenever it moves into a shown window
// (the window is shown, or the reader is moved under another one) it reports that window's
// number, and when it moves out of one (the window is closed or hidden by the program, or
// the reader is taken out of it) it reports none. Minimising a window moves nothing.
//
// A report is read when the move happens and delivered on a later turn of the event loop,
// to the callback installed at delivery time; a reader destroyed before then delivers
// nothing. Main thread only.
class MainWindowNumberReader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowNumberReader)

public:
    using Callback = std::function<void(std::optional<qint64> number)>;

    explicit MainWindowNumberReader(Callback onChange = {}, QWidget *parent = nullptr);
    ~MainWindowNumberReader() override;

    void setOnChange(Callback onChange) { m_onChange = std::move(onChange); }

protected:
    bool event(QEvent *event) override;

private:
    void report(std::optional<qint64> number);
    // The number of the shown window this reader sits in, or none.
    [[nodiscard]] std::optional<qint64> currentNumber() const;

    Callback m_onChange;
};
