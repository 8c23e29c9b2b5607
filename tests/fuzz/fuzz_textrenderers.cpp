// The notes markdown and the lyrics renderers: block grammar, inline rule, read-aloud text.
// Dictionary: markdown.dict
// Links: AppCore
#include "FuzzInput.h"

#include "App/Text/LyricsText.h"
#include "App/Text/MarkdownText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString source = fuzz::text(data, size);
    for (const MarkdownBlock& block : MarkdownText::parse(source))
        (void)MarkdownText::inlineText(block.text);
    (void)MarkdownText::inlineText(source);
    (void)MarkdownText::plainText(source);
    (void)LyricsText::parse(source);
    return 0;
}
