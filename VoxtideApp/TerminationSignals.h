#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (a terminal's Ctrl+C, a script stopping the app) into a Qt
// signal on the main thread, so that the app closes its windows and tears its session
// down in order instead of dying in the middle of a write. Install once, after the
// application object exists.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the handlers could not be installed; the signals then keep their default.
    [[nodiscard]] bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};
