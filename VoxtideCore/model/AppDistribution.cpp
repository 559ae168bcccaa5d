#include "model/AppDistribution.h"

namespace Distribution {

QString infoKey()
{
    return QStringLiteral("VoxtideDistribution");
}

AppDistribution from(const std::optional<QVariant> &infoValue)
{
    // Only real text counts: a number or a Boolean must not convert its way into "direct".
    if (infoValue && infoValue->typeId() == QMetaType::QString && infoValue->toString() == u"direct")
        return AppDistribution::direct;
    return AppDistribution::appStore;
}

AppDistribution current()
{
    // On Linux the setting is the build's VOXTIDE_STORE_EDITION option, compiled in as
    // VOXTIDE_DISTRIBUTION; it goes through the same reading as any stored value would.
    static const AppDistribution value = from(QVariant(QStringLiteral(VOXTIDE_DISTRIBUTION)));
    return value;
}

AppleSignInRoute appleSignInRoute(AppDistribution distribution)
{
    return distribution == AppDistribution::direct ? AppleSignInRoute::hosted : AppleSignInRoute::native;
}

} // namespace Distribution
