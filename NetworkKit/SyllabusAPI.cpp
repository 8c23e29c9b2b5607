/*
 * Checks syllabus results and implements both ways of submitting a syllabus. Each public method
 * forwards its arguments into a free coroutine that takes the client and the data by value, so the
 * coroutine frame holds its own copies. Both coroutines post to the same path and pass the
 * inline-or-enqueued answer to JobsAPI::resolve, which yields the result or follows the job while
 * reporting to onStatus. Only the text path turns a reported failure into an APIError.
 */
#include "NetworkKit/SyllabusAPI.h"

namespace NetworkKit {

bool SyllabusProcessResult::isSuccess() const {
    // Either signal is enough: a result with status "failed" but a non-empty class title still
    // counts as success.
    if (status && *status == u"success") return true;
    return extractedData && extractedData->classTitle && !extractedData->classTitle->isEmpty();
}

// Uses the same title test as isSuccess, so a title of "" gives nothing.
std::optional<QString> SyllabusProcessResult::extractedTitle() const {
    if (extractedData && extractedData->classTitle && !extractedData->classTitle->isEmpty())
        return extractedData->classTitle;
    return std::nullopt;
}

bool SyllabusTextJobResult::saysFailed() const {
    if (!status) return false;
    // An absent status is not a failure, so an answer carrying only documentId and chunkCount
    // passes.
    return status->compare(u"failed", Qt::CaseInsensitive) == 0 || status->compare(u"error", Qt::CaseInsensitive) == 0;
}

namespace {

QCoro::Task<SyllabusProcessResult> uploadImpl(APIClient client, QByteArray data, QString filename, QString mimeType,
                                              QString source, SyllabusAPI::StatusCallback onStatus,
                                              std::stop_token st) {
    const qint64 size = data.size();
    // Checked before any field is built, so an oversized file throws without a request: 5,500,001
    // bytes throws, while 5,500,000 is sent.
    if (size > SyllabusAPI::maxImageBytes) throw SyllabusAPI::SyllabusUploadError(size, SyllabusAPI::maxImageBytes);
    // Arguments are locals: g++ 12 mishandles braced temporaries inside a co_await expression.
    QList<APIClient::MultipartField> fields;
    fields.append(APIClient::MultipartField{QStringLiteral("source"), source});
    APIClient::MultipartFile file{QStringLiteral("file"), filename, mimeType, std::move(data)};
    const QString path = SyllabusAPI::path();
    auto answer = co_await client.postMultipart<InlineOrEnqueued<SyllabusProcessResult>>(path, std::move(fields),
                                                                                          std::move(file), st);
    const JobsAPI jobs(client);
    co_return co_await jobs.resolve(std::move(answer), std::move(onStatus), st);
}

QCoro::Task<SyllabusProcessResult> processTextImpl(APIClient client, QString text, QString source,
                                                   SyllabusAPI::StatusCallback onStatus, std::stop_token st) {
    APIClient::FormPairs pairs;
    pairs.append({QStringLiteral("documentContent"), text});
    pairs.append({QStringLiteral("source"), source});
    const QString path = SyllabusAPI::path();
    auto answer = co_await client.postForm<InlineOrEnqueued<SyllabusTextJobResult>>(path, std::move(pairs), st);
    const JobsAPI jobs(client);
    const SyllabusTextJobResult result = co_await jobs.resolve(std::move(answer), std::move(onStatus), st);
    if (result.saysFailed()) {
        // The result decodes even when the backend reports failure, so the reason is the first
        // non-empty of error, then message, then the fixed text. An empty error with the message
        // "bad scan" gives "bad scan".
        const QString reason = result.error && !result.error->isEmpty()       ? *result.error
                               : result.message && !result.message->isEmpty() ? *result.message
                                                                               : SyllabusAPI::processingFailedText();
        throw APIError::server(500, reason);
    }
    // The text answer carries no class data, so success comes back as a bare record with only
    // status set.
    co_return SyllabusProcessResult{QStringLiteral("success"), std::nullopt, std::nullopt};
}

} // namespace

QCoro::Task<SyllabusProcessResult> SyllabusAPI::uploadImage(QByteArray data, QString filename, QString mimeType,
                                                            QString source, StatusCallback onStatus,
                                                            std::stop_token st) const {
    return uploadImpl(client, std::move(data), std::move(filename), std::move(mimeType), std::move(source),
                      std::move(onStatus), st);
}

QCoro::Task<SyllabusProcessResult> SyllabusAPI::processText(QString text, QString source, StatusCallback onStatus,
                                                            std::stop_token st) const {
    return processTextImpl(client, std::move(text), std::move(source), std::move(onStatus), st);
}

} // namespace NetworkKit
