// The mnemonic guide parser: a generated guide as the backend sends it, and each step the card
// builder runs on pieces of it.
// Dictionary: html.dict
// Links: MnemonicKit
#include "FuzzInput.h"

#include "MnemonicKit/MnemonicHTMLParser.h"

namespace P = MnemonicKit::MnemonicHTMLParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString html = fuzz::text(data, size);
    (void)P::parse(html);
    (void)P::stripEmoji(html);
    (void)P::plainText(html);
    (void)P::markdown(P::innerHTML(html), u"\n\n");
    (void)P::markdown(html, u"\n");
    (void)P::tableBlock(html);
    (void)P::gridBlock(html);
    (void)P::columnCount(html, qsizetype(size % 16));
    (void)P::topLevelChildren(html);
    return 0;
}
