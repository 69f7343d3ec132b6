/*
 * Converts between path bytes and the text Qt shows for them.
 */
#include "app/ShownNames.h"

#include <QDir>
#include <QFile>

#include "core/files/PathBytes.h"

QString Shown(const std::filesystem::path& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes.native()));
}

std::optional<std::filesystem::path> PathOfShownText(const QString& text, std::error_code& error) {
    // The lambda decodes names just as Shown does, so they can be compared in the form the person
    // saw.
    return vorlane::PathFromShownText(
        QDir::cleanPath(text).toStdString(),
        [](std::string_view name) {
            return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())))
                .toStdString();
        },
        error);
}
