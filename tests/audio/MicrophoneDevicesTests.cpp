/*
 * Checks how microphones are derived from a snapshot of audio devices: which sources count as
 * input, how their connection is named, which one is the default and which one a user's choice
 * resolves to. The snapshots are built in memory, so no sound server is involved. Two tables drive
 * the naming and choice rules, while the plain tests share one typical snapshot or build a small
 * one of their own.
 */
#include "AudioSnapshotBuilder.h"

#include "audio/MicrophoneDevices.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace MicrophoneDevices;

namespace {

struct TransportCase
{
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique and made of letters, digits or underscores.
    std::string name;
    QHash<QString, QString> properties;
    // Empty when the properties name no connection known to the function.
    std::optional<QString> transport;
};

// GoogleTest finds this by argument type and prints the name in failure messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const TransportCase &c, std::ostream *os)
{
    *os << c.name;
}

class TransportTable : public ::testing::TestWithParam<TransportCase>
{
};

TEST_P(TransportTable, NamesTheConnectionKindFromTheDeviceProperties)
{
    EXPECT_EQ(transportName(GetParam().properties), GetParam().transport);
}

// Where several properties are present, the rows fix which one decides. A usb bus with a headset
// form factor is still "USB", while a pci bus with an internal form factor is "Built-in" and the
// same bus alone is "PCI". An unlisted bus such as isa yields nothing.
INSTANTIATE_TEST_SUITE_P(
    MicrophoneDevices, TransportTable,
    ::testing::Values(
        TransportCase{"usb", {{s("device.bus"), s("usb")}, {s("device.form_factor"), s("headset")}}, s("USB")},
        TransportCase{"bluetoothBus", {{s("device.bus"), s("bluetooth")}}, s("Bluetooth")},
        // Bluetooth Low Energy and classic devices alike come through the BlueZ API.
        TransportCase{"bluezApi", {{s("device.api"), s("bluez5")}}, s("Bluetooth")},
        // An internal card sits on the PCI bus; what makes it built-in is its form factor.
        TransportCase{"internal", {{s("device.bus"), s("pci")}, {s("device.form_factor"), s("internal")}},
                      s("Built-in")},
        TransportCase{"pciCard", {{s("device.bus"), s("pci")}}, s("PCI")},
        TransportCase{"firewire", {{s("device.bus"), s("firewire")}}, s("FireWire")},
        TransportCase{"thunderbolt", {{s("device.bus"), s("thunderbolt")}}, s("Thunderbolt")},
        TransportCase{"remapSource", {{s("device.class"), s("filter")}}, s("Virtual")},
        TransportCase{"nullSource", {{s("device.class"), s("abstract")}}, s("Virtual")},
        TransportCase{"unknownBus", {{s("device.bus"), s("isa")}, {s("device.class"), s("sound")}}, std::nullopt},
        TransportCase{"nothing", {}, std::nullopt}),
    [](const auto &info) { return info.param.name; });

// One source for each way of being left out: the speakers bring a monitor, device 4 has no name to
// show and device 5 has zero channels. Devices 2 and 3 are the usable ones.
AudioDeviceSnapshot typicalSnapshot()
{
    return AudioSnapshotBuilder()
        .sink(0, s("speakers"), 1)
        .microphone(2, s("usb-mic"), s("USB Headset"), {{s("device.bus"), s("usb")}})
        .microphone(3, s("internal-mic"), s("Internal Microphone"), {{s("device.form_factor"), s("internal")}})
        .microphone(4, s("unnamed"), QString())
        .microphone(5, s("no-channels"), s("Broken"), {}, 48000, 0)
        .defaults(s("internal-mic"), s("speakers"));
}

// The ID list and the record list differ on purpose: device 4 can be recorded from, so its ID is
// listed, but it has no readable name to offer in a menu.
TEST(MicrophoneDevices, ListsSourcesThatAreNotMonitorsWithReadableNames)
{
    const AudioDeviceSnapshot snapshot = typicalSnapshot();
    // The monitor and the source without channels are no input; the one without a name is no record.
    EXPECT_EQ(inputDeviceIDs(snapshot), (QList<AudioObjectID>{2, 3, 4}));
    const QList<MicrophoneDevice> expected{
        {s("usb-mic"), s("USB Headset"), s("USB")},
        {s("internal-mic"), s("Internal Microphone"), s("Built-in")},
    };
    EXPECT_EQ(availableMicrophones(snapshot), expected);
    EXPECT_EQ(microphoneLabel(expected[0]), s("USB Headset (USB)"));
    // Without a transport the label is the bare name, with no empty brackets.
    EXPECT_EQ(microphoneLabel({s("x"), s("Plain"), std::nullopt}), s("Plain"));
    EXPECT_EQ(deviceID(snapshot, s("internal-mic")), 3u);
    // A monitor is not found even by its exact name, and the lookup below shows that names are
    // case-sensitive.
    EXPECT_EQ(deviceID(snapshot, s("speakers.monitor")), std::nullopt);
    EXPECT_EQ(deviceID(snapshot, s("Internal-mic")), std::nullopt);
}

TEST(MicrophoneDevices, TheDefaultMicrophoneIsNeverAMonitorOrAnUnnamedSource)
{
    AudioDeviceSnapshot snapshot = typicalSnapshot();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(defaultMicrophone(snapshot),
              (MicrophoneDevice {s("internal-mic"), s("Internal Microphone"), s("Built-in")}));

    // With no real input the server makes a monitor its default source.
    snapshot.defaultSourceName = s("speakers.monitor");
    EXPECT_EQ(defaultInputDeviceID(snapshot), std::nullopt);
    EXPECT_EQ(defaultMicrophone(snapshot), std::nullopt);

    snapshot.defaultSourceName = s("unnamed");
    // The ID resolves although there is no record, so a caller can have a default device and still
    // get no MicrophoneDevice for it.
    EXPECT_EQ(defaultInputDeviceID(snapshot), 4u);
    EXPECT_EQ(defaultMicrophone(snapshot), std::nullopt);

    EXPECT_TRUE(availableMicrophones(AudioDeviceSnapshot{}).isEmpty());
    EXPECT_EQ(defaultMicrophone(AudioDeviceSnapshot{}), std::nullopt);
}

// Stream 7 belongs to client 40 and stays in the snapshot throughout. Becoming client 41 changes
// nothing, and the probe turns true once stream 8 of client 41 is added.
TEST(MicrophoneDevices, ProcessInputProbeCountsOnlyOurOwnRecordStreams)
{
    AudioSnapshotBuilder builder = AudioSnapshotBuilder().microphone(2, s("mic"), s("Mic")).recording(7, 2, 40);
    EXPECT_FALSE(isProcessRunningAudioInput(builder.build())); // our client id unknown
    builder.ownClient(41);
    EXPECT_FALSE(isProcessRunningAudioInput(builder.build()));
    builder.recording(8, 2, 41);
    EXPECT_TRUE(isProcessRunningAudioInput(builder.build()));
}

// The inputs of one choice. A previous microphone means one was already in use, and its absence
// means a fresh start, which follows different rules.
struct ChoiceCase
{
    std::string name;
    std::optional<QString> previous;
    std::optional<QString> preferred;
    QList<MicrophoneDevice> devices;
    std::optional<QString> defaultID;
    std::optional<QString> expected;
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class MicrophoneChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(MicrophoneChoice, FollowsTheRule)
{
    const ChoiceCase &c = GetParam();
    EXPECT_EQ(chooseMicrophone(c.previous, c.preferred, c.devices, c.defaultID), c.expected);
}

const MicrophoneDevice usb{s("usb"), s("USB Mic"), s("USB")};
const MicrophoneDevice builtIn{s("builtin"), s("Internal"), s("Built-in")};
// A second built-in device, so that the table can show that the first one in list order wins.
const MicrophoneDevice builtIn2{s("builtin2"), s("Internal 2"), s("Built-in")};
const MicrophoneDevice virt{s("virt"), s("Loopback"), s("Virtual")};

// A previous microphone that is still listed stays, whatever is preferred. If it is gone, the
// first built-in one wins even over a connected preference and default, as in the second row.
// Without a built-in one the default is taken if listed, otherwise the first device, and an empty
// list gives nothing. On a fresh start a connected preference wins, then the default.
INSTANTIATE_TEST_SUITE_P(
    MicrophoneDevices, MicrophoneChoice,
    ::testing::Values(
        ChoiceCase{"previousStillListed", s("usb"), s("virt"), {virt, usb, builtIn}, s("virt"), s("usb")},
        ChoiceCase{"previousGoneFirstBuiltIn", s("gone"), s("usb"), {usb, builtIn, builtIn2}, s("usb"), s("builtin")},
        ChoiceCase{"previousGoneNoBuiltInDefault", s("gone"), std::nullopt, {usb, virt}, s("virt"), s("virt")},
        ChoiceCase{"previousGoneDefaultNotListed", s("gone"), std::nullopt, {usb, virt}, s("elsewhere"), s("usb")},
        ChoiceCase{"previousGoneNothingLeft", s("gone"), s("usb"), {}, s("usb"), std::nullopt},
        ChoiceCase{"freshStartPreferred", std::nullopt, s("virt"), {usb, virt}, s("usb"), s("virt")},
        ChoiceCase{"preferredNotConnected", std::nullopt, s("gone"), {usb, virt}, s("usb"), s("usb")},
        ChoiceCase{"noPreferenceNoDefault", std::nullopt, std::nullopt, {usb}, std::nullopt, std::nullopt},
        // The default is handed back even when unlisted: the start resolves it itself.
        ChoiceCase{"defaultUnlisted", std::nullopt, std::nullopt, {usb}, s("elsewhere"), s("elsewhere")}),
    [](const auto &info) { return info.param.name; });

} // namespace
