#include "App/Core/FriendlyError.h"

#include "NetworkKit/APIError.h"
#include "NetworkKit/WireCodec.h"
#include "Platform/Async.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTextBoundaryFinder>

namespace {

constexpr int kDetailLimit = 140; // user-perceived characters
constexpr QChar kEllipsis(0x2026);

// The first `count` grapheme clusters of `text`, or nothing when it has `count` or fewer.
std::optional<QString> cutToGraphemes(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    qsizetype cutAt = -1;
    while (finder.toNextBoundary() != -1) {
        ++clusters;
        if (clusters == count)
            cutAt = finder.position();
        if (clusters > count)
            return text.left(cutAt);
    }
    return std::nullopt;
}

bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString describeOther(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

std::optional<QString> FriendlyError::messageText() const {
    if (m_kind == Kind::message)
        return m_text;
    return std::nullopt;
}

std::optional<QString> FriendlyError::standardText() const {
    switch (m_kind) {
    case Kind::noDetail:
        return std::nullopt;
    case Kind::signedOut:
        return QStringLiteral("you're signed out");
    case Kind::notFound:
        return QStringLiteral("the server couldn't find it");
    case Kind::rateLimited:
        return QStringLiteral("we're rate limited right now");
    case Kind::message:
        return m_text;
    }
    return std::nullopt;
}

FriendlyError friendlyErrorMessage(std::exception_ptr error) {
    using NetworkKit::APIError;
    if (!error)
        return FriendlyError::noDetail();
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        switch (e.kind()) {
        case APIError::Kind::server:
            if (e.status() == 404)
                return FriendlyError::notFound();
            if (e.status() == 429)
                return FriendlyError::rateLimited();
            return FriendlyError::message(serverErrorText(e.status(), e.body()));
        case APIError::Kind::decoding:
            return FriendlyError::noDetail();
        case APIError::Kind::transport: {
            const QString underlying = e.underlyingDescription();
            return FriendlyError::message(underlying.isEmpty() ? e.errorDescription() : underlying);
        }
        case APIError::Kind::unauthorized:
            // A refused token of a signed-in student: the session is being renewed, not over.
            if (e.tokenRefused())
                return FriendlyError::message(QStringLiteral("your sign-in had to be renewed"));
            return FriendlyError::signedOut();
        }
        return FriendlyError::noDetail();
    } catch (const NetworkKit::DecodingError& e) {
        return FriendlyError::message(e.description());
    } catch (const kv::Cancelled&) {
        return FriendlyError::message(QStringLiteral("the operation was cancelled"));
    } catch (const std::exception& e) {
        return FriendlyError::message(describeOther(e));
    } catch (...) {
        return FriendlyError::message(QStringLiteral("something unexpected went wrong"));
    }
}

std::optional<QString> serverErrorDetail(const std::optional<QString>& body) {
    if (!body || body->isEmpty())
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body->toUtf8(), &parseError);
    if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonValue detail = doc.object().value(QStringLiteral("detail"));
        if (detail.isString())
            return detail.toString();
    }
    return body->trimmed();
}

QString serverErrorText(int status, const std::optional<QString>& body) {
    const std::optional<QString> detail = serverErrorDetail(body);
    if (detail && !detail->isEmpty()) {
        const std::optional<QString> cut = cutToGraphemes(*detail, kDetailLimit);
        if (!cut)
            return *detail;
        return trimSpacesAndTabs(*cut) + kEllipsis;
    }
    return QStringLiteral("the server returned %1").arg(status);
}

QString sentenceWithFullStop(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    const QChar last = trimmed.back();
    if (last == u'.' || last == u'!' || last == u'?' || last == kEllipsis)
        return trimmed;
    return trimmed + u'.';
}
