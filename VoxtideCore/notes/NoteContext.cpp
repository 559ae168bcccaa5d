#include "notes/NoteContext.h"

QString normalizedContextName(const QString &name)
{
    // Upper then lower case folds the way a case-insensitive comparison does, including
    // the mappings to two letters ("ß" and "SS" are one); the marks go after that, since
    // upper-casing can produce some.
    const QString decomposed = name.trimmed().toUpper().toLower().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.normalized(QString::NormalizationForm_C);
}

QString slugified(const QString &text)
{
    const QString lower = text.toLower();
    QString slug;
    slug.reserve(lower.size());
    bool separatorPending = false;
    for (const QChar c : lower) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            if (separatorPending && !slug.isEmpty())
                slug.append(u'-');
            separatorPending = false;
            slug.append(c);
        } else {
            separatorPending = true;
        }
    }
    return slug;
}

QStringList utf8HexBytes(const QString &text)
{
    QStringList bytes;
    const QByteArray utf8 = text.toUtf8();
    bytes.reserve(utf8.size());
    for (const char byte : utf8)
        bytes.append(QString::number(quint8(byte), 16).rightJustified(2, u'0'));
    return bytes;
}

QString localContainerID(const QString &name)
{
    if (QString slug = slugified(name); !slug.isEmpty())
        return slug;
    if (const QString hex = utf8HexBytes(name).join(QString()); !hex.isEmpty())
        return QStringLiteral("local-") + hex;
    return QStringLiteral("local-context");
}
