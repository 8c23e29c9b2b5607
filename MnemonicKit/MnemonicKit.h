#pragma once
// Turns a generated mnemonic guide (a fragment of HTML) into cards the app draws natively.
#include "MnemonicKit/Card.h"
#include "MnemonicKit/CardBlock.h"
#include "MnemonicKit/HTMLEntities.h"
#include "MnemonicKit/MnemonicAccent.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "MnemonicKit/ParsedMnemonicGuide.h"

namespace MnemonicKit {

inline constexpr char version[] = "0.1.0";

} // namespace MnemonicKit
