/*
 * Makes unique bearer tokens and records in subjectByToken which account each belongs to.
 */
#include "standin/StandInState.h"

#include <QUuid>

QString StandInState::issueToken(const QString &subject)
{
    QString token = QStringLiteral("standin.") + QUuid::createUuid().toString(QUuid::Id128);
    subjectByToken.insert(token, subject);
    return token;
}
