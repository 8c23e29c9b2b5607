// The strict date parsers and the labels built from what they accept.
// Dictionary: dates.dict
// Links: AppCore
#include "FuzzInput.h"

#include "App/Planning/StudyScheduleView.h"
#include "App/Rewards/NotificationRow.h"
#include "NetworkKit/InternetDate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    (void)NetworkKit::parseInternetDateTime(text);
    (void)StudyScheduleView::parseEventDate(text);
    const QDateTime now(QDate(2026, 3, 2), QTime(8, 15), Qt::UTC);
    (void)NotificationRow::relativeTime(text, now);
    return 0;
}
