#pragma once

// Whole files read and written by the tests, by a path's bytes or by Qt's text.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorlane::test {

// The whole file; empty when it cannot be read.
inline QByteArray ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline QByteArray ReadFile(const QString& path) {
    return ReadFile(std::filesystem::path(QFile::encodeName(path).toStdString()));
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    const QByteArray bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

// Creates or empties the file and writes `bytes`; false when it cannot.
inline bool WriteFile(const std::filesystem::path& path, const QByteArray& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    return static_cast<bool>(out.flush());
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    return WriteFile(std::filesystem::path(QFile::encodeName(path).toStdString()), bytes);
}

}  // namespace vorlane::test
