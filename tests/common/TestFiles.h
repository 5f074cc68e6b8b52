#pragma once
// Whole files for tests.

#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

// The bytes of a file; empty when it cannot be read.
inline std::vector<uint8_t> FileBytes(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return std::vector<uint8_t>(all.begin(), all.end());
}
