#pragma once
#include <QUrl>

namespace NetworkKit {

// Re-points every redirect of a backend request at the backend's own scheme, host and port,
// keeping the redirect's path, query and fragment.
class RedirectRewriter {
public:
    explicit RedirectRewriter(QUrl baseURL) : m_baseURL(std::move(baseURL)) {}
    QUrl baseURL() const { return m_baseURL; }
    QUrl rewrite(const QUrl& proposed) const;

private:
    QUrl m_baseURL;
};

} // namespace NetworkKit
