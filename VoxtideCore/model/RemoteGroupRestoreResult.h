#pragma once

#include <QJsonValue>

// The answer to restoring a trashed course space or notebook. Read only.
struct RemoteGroupRestoreResult
{
    bool alreadyRestored = false;

    // Throws DecodingError when the answer is not a JSON object; inside it only
    // JSON true counts as already restored.
    [[nodiscard]] static RemoteGroupRestoreResult fromJson(const QJsonValue &value);

    friend bool operator==(const RemoteGroupRestoreResult &, const RemoteGroupRestoreResult &) = default;
};
