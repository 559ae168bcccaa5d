/*
 * Turns the build's distribution text into a channel; an absent setting compares unequal to
 * "direct" and so gives appStore.
 */
#include "app/AppDistribution.h"

namespace Distribution {

AppDistribution fromSetting(const std::optional<QString> &setting)
{
    return setting == u"direct" ? AppDistribution::direct : AppDistribution::appStore;
}

AppDistribution current()
{
    static const AppDistribution value = fromSetting(QStringLiteral(VOXTIDE_DISTRIBUTION));
    return value;
}

} // namespace Distribution
