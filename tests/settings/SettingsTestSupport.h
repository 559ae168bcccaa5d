#pragma once

#include "settings/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Failures show text as text rather than as UTF-16 code units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A private defaults file in a temporary folder: tests never touch the user's own.
class SettingsTest : public ::testing::Test
{
protected:
    [[nodiscard]] QString defaultsPath() const { return folder.filePath(QStringLiteral("Voxtide/Voxtide.json")); }
    [[nodiscard]] std::unique_ptr<UserDefaults> openDefaults() const
    {
        return std::make_unique<UserDefaults>(defaultsPath());
    }

    QTemporaryDir folder;
};
