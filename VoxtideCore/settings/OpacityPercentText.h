#pragma once

#include <QString>

// The floating panel's opacity as the captions pane shows and reads it out: the store's
// range kept, in whole percent rounded half away from zero ("92 %").
[[nodiscard]] QString opacityPercentText(double opacity);
