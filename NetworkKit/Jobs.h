#pragma once
// Generation jobs: a generation endpoint answers its result inline or names a queued job, which
// the caller follows through JobsAPI::poll until it completes, fails or runs out of time.
#include "NetworkKit/APIClient.h"

#include "NetworkKit/PathEncoding.h"
#include "Platform/Clock.h"

#include <QDateTime>
#include <variant>

namespace NetworkKit {

enum class GenerationJobStatus { queued, processing, complete, failed };
BOOST_DESCRIBE_ENUM(GenerationJobStatus, queued, processing, complete, failed)

QString rawValue(GenerationJobStatus status);
std::optional<GenerationJobStatus> generationJobStatus(const QString& raw);

struct EnqueuedJob {
    QString jobId;
    QString status;
    QString jobType;
};
BOOST_DESCRIBE_STRUCT(EnqueuedJob, (), (jobId, status, jobType))

template <typename R>
struct GenerationJobStatusResponse {
    QString jobId;
    QString userId;
    QString jobType;
    GenerationJobStatus status = GenerationJobStatus::queued;
    QString createdAt;
    std::optional<QString> startedAt;
    std::optional<QString> completedAt;
    std::optional<R> result;
    std::optional<QString> error;
    BOOST_DESCRIBE_CLASS(GenerationJobStatusResponse, (),
                         (jobId, userId, jobType, status, createdAt, startedAt, completedAt, result, error), (), ())
};

// The answer of a generation endpoint: a body carrying a job whose status is exactly "queued" is
// that job; anything else is decoded as the result record.
template <typename R>
struct InlineOrEnqueued {
    std::variant<R, EnqueuedJob> value;

    bool isInline() const { return std::holds_alternative<R>(value); }
    const R* inlineResult() const { return std::get_if<R>(&value); }
    const EnqueuedJob* enqueued() const { return std::get_if<EnqueuedJob>(&value); }

    static InlineOrEnqueued fromJson(const QJsonValue& json) {
        try {
            EnqueuedJob job = decodeJson<EnqueuedJob>(json);
            if (job.status == QLatin1String("queued")) return {std::move(job)};
        } catch (const DecodingError&) {
        }
        return {decodeJson<R>(json)};
    }
};

class JobsAPI {
public:
    using StatusCallback = std::function<void(GenerationJobStatus)>;

    explicit JobsAPI(APIClient client) : client(std::move(client)) {}

    template <typename R>
    QCoro::Task<GenerationJobStatusResponse<R>> status(QString jobId, std::stop_token st = {}) const {
        return client.get<GenerationJobStatusResponse<R>>(QStringLiteral("/api/jobs/") + pathSegment(jobId), st);
    }

    // Follows the job every `interval` seconds until it completes (its result), fails (server 500
    // with its error text), or is still pending at `timeout` (server 504). Fetch failures before
    // the deadline are retried; at the deadline the last fetch error is thrown. A stopped token
    // ends the poll with kv::Cancelled.
    template <typename R>
    QCoro::Task<R> poll(QString jobId, double interval, double timeout, StatusCallback onStatus = {},
                        std::stop_token st = {}) const {
        return pollImpl<R>(client, std::move(jobId), interval, timeout, std::move(onStatus), st);
    }

    // Turns a generation endpoint's answer into its result, polling with the usual 2 s / 240 s.
    template <typename R>
    QCoro::Task<R> resolve(InlineOrEnqueued<R> answer, StatusCallback onStatus = {}, std::stop_token st = {}) const {
        return resolveImpl<R>(client, std::move(answer), std::move(onStatus), st);
    }

    static QString timeoutText(const QString& jobId, double timeout, GenerationJobStatus last);

    APIClient client;

private:
    template <typename R>
    static QCoro::Task<R> resolveImpl(APIClient client, InlineOrEnqueued<R> answer, StatusCallback onStatus,
                                      std::stop_token st) {
        if (const R* r = answer.inlineResult()) co_return *r;
        co_return co_await JobsAPI(client).poll<R>(answer.enqueued()->jobId, 2.0, 240.0, onStatus, st);
    }

    template <typename R>
    static QCoro::Task<R> pollImpl(APIClient client, QString jobId, double interval, double timeout,
                                   StatusCallback onStatus, std::stop_token st) {
        const JobsAPI api(client);
        const QDateTime deadline = kv::Clock::now().addMSecs(qint64(timeout * 1000.0));
        const auto pause = std::chrono::milliseconds(qint64(interval * 1000.0));
        for (;;) {
            kv::throwIfCancelled(st);
            std::optional<GenerationJobStatusResponse<R>> fetched;
            std::exception_ptr failure;
            try {
                fetched = co_await api.status<R>(jobId, st);
            } catch (const kv::Cancelled&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                if (kv::Clock::now() < deadline) {
                    co_await kv::sleepFor(pause, st);
                    continue;
                }
                std::rethrow_exception(failure);
            }
            if (onStatus) onStatus(fetched->status);
            switch (fetched->status) {
            case GenerationJobStatus::queued:
            case GenerationJobStatus::processing:
                if (kv::Clock::now() < deadline) {
                    co_await kv::sleepFor(pause, st);
                    continue;
                }
                throw APIError::server(504, timeoutText(jobId, timeout, fetched->status));
            case GenerationJobStatus::complete:
                if (fetched->result) co_return std::move(*fetched->result);
                throw APIError::server(500, QStringLiteral("Generation job %1 completed without a result").arg(jobId));
            case GenerationJobStatus::failed:
                throw APIError::server(500, fetched->error.value_or(QStringLiteral("Generation job failed")));
            }
        }
    }
};

} // namespace NetworkKit
