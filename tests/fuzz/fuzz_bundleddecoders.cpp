// Small JSON documents decoded outside the answer records: the FAQ, the update manifest and the
// notecard import preview.
// Dictionary: json.dict
// Links: AppCore
#include "FuzzInput.h"

#include "App/Flashcards/ImportNotecardsView.h"
#include "App/Profile/FAQContent.h"
#include "App/Shell/MacUpdateChecker.h"
#include "NetworkKit/FlashcardImportAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json = fuzz::bytes(data, size);
    (void)FAQResource::decode(json);
    QString error;
    (void)MacAppcast::decode(json, &error);
    fuzz::tolerating<NetworkKit::DecodingError>([&] {
        const auto preview = NetworkKit::decodeJson<NetworkKit::ImportPreview>(json);
        for (const auto& row : preview.skipped)
            (void)ImportNotecardsView::skippedLine(row);
        (void)ImportNotecardsView::sampleHeader(qint64(preview.sample.size()));
        (void)ImportNotecardsView::flaggedHeader(preview.flaggedCount);
        (void)ImportNotecardsView::skippedHeader(qint64(preview.skipped.size()));
        (void)ImportNotecardsView::addTitle(preview.totalCards);
        (void)ImportNotecardsView::truncatedFooter(preview.totalCards);
    });
    return 0;
}
