/*
 * Picks a fixed title by input kind and appends the matching name when there is one.
 */
#include "live/CaptureSourceLabel.h"

QString captureSourceLabel(AudioInputKind kind, const QString &microphoneName, const std::optional<QString> &targetName)
{
    QString title;
    QString detail;
    switch (kind) {
    case AudioInputKind::microphone:
        title = QStringLiteral("Microphone");
        detail = microphoneName;
        break;
    case AudioInputKind::system:
        title = QStringLiteral("System audio");
        detail = targetName.value_or(QString());
        break;
    case AudioInputKind::tab:
        title = QStringLiteral("Browser tab");
        detail = targetName.value_or(QString());
        break;
    }
    detail = detail.trimmed();
    // Tested after trimming, so a name of spaces gives "Microphone" without a dangling separator,
    // while " USB " gives "Microphone · USB".
    if (detail.isEmpty())
        return title;
    return title + QStringLiteral(" \u00B7 ") + detail;
}
