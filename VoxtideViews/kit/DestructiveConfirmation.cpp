#include "kit/DestructiveConfirmation.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

QMessageBox *confirmDestructiveAction(const QString &message, const QString &confirmTitle,
                                      std::function<void(bool)> answer)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Voxtide"), message);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    QPushButton *confirm = alert->addButton(confirmTitle, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("destructive-confirm"));
    confirm->setAccessibleName(confirmTitle);
    QPushButton *cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("destructive-cancel"));
    cancel->setAccessibleName(cancel->text());
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // Answered once: by the button chosen, or as a refusal when the alert goes otherwise.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, confirm, answer, answered](int) {
        if (*answered)
            return;
        *answered = true;
        answer(alert->clickedButton() == confirm);
    });
    alert->show();
    alert->raise();
    alert->activateWindow();
    return alert;
}
