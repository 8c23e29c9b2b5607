// The wire codec through representative answers (each with hand-decoded parts): the body is
// decoded as every one of them.
// Dictionary: json.dict
// Links: NetworkKit
#include "FuzzInput.h"

#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/ForYouRecords.h"
#include "NetworkKit/GamificationRecords.h"
#include "NetworkKit/NotificationsAPI.h"
#include "NetworkKit/QuizRecords.h"
#include "NetworkKit/ReadingGuideRecords.h"
#include "NetworkKit/SpeechRecords.h"
#include "NetworkKit/WireCodec.h"

using namespace NetworkKit;

namespace {

template <typename T> void decodeAs(const QJsonValue& body) {
    fuzz::tolerating<DecodingError>([&] { (void)decodeJson<T>(body); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QJsonValue body;
    try {
        body = wire::parseJson(fuzz::bytes(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    decodeAs<BootstrapResponse>(body);
    decodeAs<GenerateQuizResponse>(body);
    decodeAs<QuizCompleteResponse>(body);
    decodeAs<ForYouFeedResponse>(body);
    decodeAs<GuidedReadingPlan>(body);
    decodeAs<NotificationsResponse>(body);
    decodeAs<GamificationSummary>(body);
    decodeAs<DocumentNarrationSubmission>(body);
    decodeAs<QList<CourseSummary>>(body);
    decodeAs<QList<QuizQuestion>>(body);
    return 0;
}
