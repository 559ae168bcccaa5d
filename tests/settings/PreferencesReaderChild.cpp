// A fresh process that opens the user defaults at the given path and prints every
// setting as the store reads it, then each stored value's type, so tests can see what
// survives the file and a restart.
#include "PreferencesDump.h"

#include "settings/UserDefaults.h"

#include <QCoreApplication>
#include <QVariant>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <defaults file>\n", argv[0]);
        return 2;
    }
    UserDefaults defaults(QString::fromLocal8Bit(argv[1]));
    const AppPreferences preferences(defaults);
    QString out = preferencesDump(preferences);
    for (const QLatin1StringView key : PreferenceKey::managed) {
        const QVariant stored = defaults.object(key);
        out += QStringLiteral("type %1=%2\n").arg(key, QString::fromLatin1(stored.metaType().name()));
    }
    std::fputs(out.toUtf8().constData(), stdout);
    return 0;
}
