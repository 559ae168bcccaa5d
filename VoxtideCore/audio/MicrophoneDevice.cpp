/*
 * Builds a label such as "Headset (USB)" for showing a device.
 */
#include "audio/MicrophoneDevice.h"

QString microphoneLabel(const MicrophoneDevice &device)
{
    if (!device.transport)
        return device.name;
    return device.name + QStringLiteral(" (") + *device.transport + QLatin1Char(')');
}
