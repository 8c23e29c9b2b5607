// Generation job answers: the status record a poll reads, and the inline-or-queued answer of a
// generation endpoint.
// Dictionary: json.dict
// Links: NetworkKit
#include "FuzzInput.h"

#include "NetworkKit/Jobs.h"
#include "NetworkKit/MnemonicRecords.h"
#include "NetworkKit/ReadingGuideRecords.h"

using namespace NetworkKit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)generationJobStatus(fuzz::text(data, size));
    QJsonValue body;
    try {
        body = wire::parseJson(fuzz::bytes(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    fuzz::tolerating<DecodingError>(
        [&] { (void)decodeJson<GenerationJobStatusResponse<MnemonicResponse>>(body); });
    fuzz::tolerating<DecodingError>(
        [&] { (void)decodeJson<GenerationJobStatusResponse<GuidedReadingPlan>>(body); });
    fuzz::tolerating<DecodingError>([&] {
        const auto answer = InlineOrEnqueued<MnemonicResponse>::fromJson(body);
        if (!answer.isInline() && !answer.enqueued())
            std::abort();
    });
    fuzz::tolerating<DecodingError>([&] { (void)InlineOrEnqueued<GuidedReadingPlan>::fromJson(body); });
    return 0;
}
