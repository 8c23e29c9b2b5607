#pragma once
// Addresses that come from the backend (presigned uploads, audio files) are used only when they
// are absolute web addresses with a host: https anywhere, plain http only on this machine.
#include <QString>
#include <QUrl>

#include <optional>

namespace NetworkKit {

bool isAcceptableRemoteURL(const QUrl& url);
// Parses `text` strictly; nothing when it is empty, malformed or not acceptable.
std::optional<QUrl> acceptableRemoteURL(const QString& text);

} // namespace NetworkKit
