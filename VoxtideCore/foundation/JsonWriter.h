#pragma once

#include "foundation/RawEnum.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>
#include <vector>

// A compact JSON writer that keeps members in the order they are written.
//
// QJsonObject sorts its keys and builds a tree before anything is written; files
// whose member order a reader sees, and large files written often (a long
// recording's metadata on every transcript autosave), are written with this
// instead. Output is UTF-8; strings are escaped as RFC 8259 requires, and a lone
// UTF-16 surrogate becomes U+FFFD so the output is always valid.
class JsonWriter final
{
public:
    explicit JsonWriter(qsizetype expectedSize = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // Member names are ASCII identifiers of our own and are written as they are.
    void key(QLatin1StringView name);

    void string(QStringView text);
    // An enumeration as its raw value, without making a QString of it.
    template <typename E>
    void enumeration(E value)
    {
        for (const auto &[e, raw] : RawValues<E>::values) {
            if (e == value) {
                asciiString(QLatin1StringView(raw.data(), qsizetype(raw.size())));
                return;
            }
        }
    }
    void integer(qint64 value);
    // The shortest text that reads back as the same double; a value JSON cannot hold
    // (infinite or NaN) is written as null, as QJsonDocument does.
    void number(double value);
    void boolean(bool value);
    void null();
    // Text that already is one complete JSON value.
    void raw(const QByteArray &json);

    [[nodiscard]] QByteArray take();

private:
    void asciiString(QLatin1StringView text); // no character needs escaping
    void beforeValue();
    void open(char bracket);
    void close(char bracket);

    // Room for n more bytes at the write position. The buffer is written through a
    // plain pointer: QByteArray's own append goes through insert() and costs more
    // than the escaping itself.
    char *room(qsizetype n);
    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    void put(const char *bytes, qsizetype n);

    QByteArray m_out; // its size is the capacity; m_used bytes are written
    qsizetype m_used = 0;
    std::vector<bool> m_hasMembers; // one entry per open object or array
    bool m_afterKey = false;
};
