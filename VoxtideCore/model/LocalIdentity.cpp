#include "model/LocalIdentity.h"

#include <QSettings>
#include <QUuid>
#include <QVariant>

namespace LocalIdentity {

QString makeAnonymousOwnerID()
{
    return QString(anonymousOwnerIDPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool isAnonymousOwnerID(QStringView text)
{
    return text.startsWith(anonymousOwnerIDPrefix);
}

QString anonymousOwnerID(QSettings &settings)
{
    const QVariant stored = settings.value(anonymousOwnerIDKey);
    // Only a stored text counts: a number or a list that happens to print as
    // "guest:..." is not an identifier we wrote.
    if (stored.typeId() == QMetaType::QString && isAnonymousOwnerID(stored.toString()))
        return stored.toString();
    const QString identifier = makeAnonymousOwnerID();
    settings.setValue(anonymousOwnerIDKey, identifier);
    return identifier;
}

} // namespace LocalIdentity
