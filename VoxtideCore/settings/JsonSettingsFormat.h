#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMetaType>
#include <QSettings>
#include <optional>

// A QSettings file format that keeps the type of every value, so a value reads back
// as what was written: the text "true" stays text, 1 stays a whole number, 1.0 stays
// a real number, byte data stay byte data.
//
// The file is one JSON object from key to value:
//   true / false                  a Boolean
//   "text"                        text
//   0.92                          a real number (finite)
//   {"@double": "nan"}            a real number JSON cannot keep: "nan", "inf", "-inf", "-0"
//   {"@int": 42}                  a whole number (int when it fits, else qlonglong)
//   {"@bytes": "<base64>"}        byte data
//   [ ... ]                       a list, each element in this same form
//   {"@variant": "<base64>"}      any other type, as QDataStream (Qt 6.0 format) writes it
//   null                          an invalid QVariant
//
// An entry in none of these forms (written by a later version, or edited by hand) is
// kept as the JSON it was and written back unchanged, so saving never drops it.
namespace JsonSettingsFormat {

// What the settings hold for an entry this format cannot read: its JSON, untouched.
struct UnreadableEntry
{
    QJsonValue json;

    friend bool operator==(const UnreadableEntry &, const UnreadableEntry &) = default;
};

[[nodiscard]] bool isUnreadableEntry(const QVariant &value);

// What a file holds, as QSettings keeps it: every entry that reads, each other entry as
// an UnreadableEntry. A file that is not a whole JSON object is `damaged`; its map then
// holds the members that still read (a file cut short keeps the members before the cut).
struct FileContents
{
    QSettings::SettingsMap map;
    bool damaged = false;
};

[[nodiscard]] FileContents read(const QByteArray &bytes);

// Registered with QSettings on first use; safe to call from any thread.
[[nodiscard]] QSettings::Format format();

// An UnreadableEntry is written as the JSON it holds.
[[nodiscard]] QByteArray encode(const QSettings::SettingsMap &map);

// None when the bytes are not a JSON object (an empty file is an empty map). An entry
// whose value is in no form above is left out, so it reads as absent.
[[nodiscard]] std::optional<QSettings::SettingsMap> decode(const QByteArray &bytes);

} // namespace JsonSettingsFormat

Q_DECLARE_METATYPE(JsonSettingsFormat::UnreadableEntry)
