/*
 * Maps a generation job status to and from its wire text and builds the text a poll throws when a
 * job outlives its timeout.
 */
#include "NetworkKit/Jobs.h"

namespace NetworkKit {

QString rawValue(GenerationJobStatus status) { return wire::enumRawValue(status); }

std::optional<GenerationJobStatus> generationJobStatus(const QString& raw) {
    return wire::enumFromRawValue<GenerationJobStatus>(raw);
}

QString JobsAPI::timeoutText(const QString& jobId, double timeout, GenerationJobStatus last) {
    // Whole seconds only: a 240.5 s timeout reads "240s".
    return QStringLiteral("Generation job %1 did not finish within %2s (last status: %3)")
        .arg(jobId, QString::number(qint64(std::trunc(timeout))), rawValue(last));
}

} // namespace NetworkKit
