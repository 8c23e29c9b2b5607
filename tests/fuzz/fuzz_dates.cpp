// The strict date parsers and the labels built from what they accept (the notes meta line reads
// the input both as its domain and as its generation date).
// Dictionary: dates.dict
// Links: AppCore
#include "FuzzInput.h"

#include "App/Library/DocumentDetailView.h"
#include "App/Planning/StudyScheduleView.h"
#include "App/Rewards/NotificationRow.h"
#include "NetworkKit/InternetDate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    (void)NetworkKit::parseInternetDateTime(text);
    (void)StudyScheduleView::parseEventDate(text);
    const QDateTime now(QDate(2026, 3, 2), QTime(8, 15), Qt::UTC);
    (void)NotificationRow::relativeTime(text, now);
    NetworkKit::DocumentSummary notes;
    notes.domain = text;
    notes.generatedAt = text;
    (void)DocumentDetailView::notesMetaLine(notes);
    (void)DocumentDetailView::notesMetaLine(notes, QLocale(QLocale::Japanese));
    return 0;
}
