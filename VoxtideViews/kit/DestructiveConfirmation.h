#pragma once

#include <QString>

#include <functional>

class QMessageBox;

// The warning alert that confirms an action that cannot be taken back: `message`, then a
// destructive button titled `confirmTitle` ("destructive-confirm") and "Cancel"
// ("destructive-cancel"). It is modal to the whole application, so it also shows while the
// main window is hidden. The application is activated with it. `answer` is called once,
// on the main thread, with true exactly when the destructive button was chosen; closing
// the alert in any other way answers false. The alert deletes itself once answered.
QMessageBox *confirmDestructiveAction(const QString &message, const QString &confirmTitle,
                                      std::function<void(bool)> answer);
