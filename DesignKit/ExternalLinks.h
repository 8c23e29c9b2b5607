#pragma once
// Opens links that came with backend or user text. Only absolute http(s) addresses with a host
// are opened, and only when the user activated them; anything else is refused.
#include <QString>
#include <QUrl>

#include <functional>

namespace DesignKit {

class ExternalLinks {
public:
    // True for absolute http/https URLs with a host.
    static bool isOpenable(const QUrl& url);
    // Opens `url` in the desktop's browser when openable; returns whether it was handed over.
    static bool open(const QUrl& url);

    // Tests replace the desktop opener; an empty function restores it.
    using Opener = std::function<void(const QUrl&)>;
    static void setOpenerForTesting(Opener opener);

    ExternalLinks() = delete;
};

} // namespace DesignKit
