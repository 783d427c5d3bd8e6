/*
 * Translates tokens in both directions between the declaration buffer and the preprocessor's form.
 * Keywords travel as identifiers and get their code back from the keyword lookup, and values pass
 * through with their number. Names are resolved only on the way to an expression, where typedefs,
 * tags and enumerators are told apart.
 */
#include "tools/cvthdr/context.h"
#include "tools/cvthdr/decl_expression.h"
#include "tools/cvthdr/decl_model.h"
#include "tools/cvthdr/keyword_table.h"
#include "tools/cvthdr/number_conversion.h"

namespace qx::cvthdr {

namespace {

// Compared with the code stored in a declaration token, so these must stay equal to the codes
// find_keyword returns.
constexpr uint8_t kKeywordStruct = 25, kKeywordUnion = 28, kKeywordEnum = 11;

PpToken value_token(const std::string& text, uint32_t value) {
  PpToken t;
  t.token_class = kTokenValue;
  t.text = text;
  t.value = value;
  return t;
}

}  // namespace

TokenList expression_tokens(Context& cx, const std::vector<DeclToken>& tokens, size_t from,
                            size_t to,
                            const std::unordered_map<std::string, int32_t>& enumerators) {
  TokenList out;
  // The subtraction is unsigned, so from must not exceed to.
  out.reserve(to - from);
  for (size_t i = from; i < to; ++i) {
    const DeclToken& d = tokens[i];
    PpToken t;
    t.text = d.text;
    switch (d.cls) {
      case kTokenKeyword:
        t.token_class = kTokenIdentifier;
        break;
      case kTokenName: {
        // Only the token just before decides, and only inside the range, so a name at from itself
        // is not seen as a tag.
        bool tag = i > from && tokens[i - 1].cls == kTokenKeyword &&
                   (tokens[i - 1].code == kKeywordStruct || tokens[i - 1].code == kKeywordUnion ||
                    tokens[i - 1].code == kKeywordEnum);
        if (tag || cx.decl.typedefs.find(d.text)) {
          t.token_class = kTokenIdentifier;
        } else {
          auto found = enumerators.find(d.text);
          // A negative enumerator wraps to unsigned: -1 is stored as 0xFFFFFFFF.
          t = value_token(d.text, found == enumerators.end() ? 0u
                                                            : static_cast<uint32_t>(found->second));
        }
        break;
      }
      case kTokenValue:
        t = value_token(d.text, d.value);
        break;
      default:
        t.token_class = d.cls;
        break;
    }
    out.push_back(t);
  }
  return out;
}

std::vector<DeclToken> declaration_tokens(Context& cx, const TokenList& words) {
  std::vector<DeclToken> out;
  out.reserve(words.size());
  for (const PpToken& w : words) {
    // Starts as a plain copy, so punctuators and tokens that are already values need no case
    // below.
    DeclToken d{w.token_class, w.text, static_cast<uint32_t>(w.value), 0};
    if (w.token_class == kTokenIdentifier) {
      d.code = find_keyword(cx, reinterpret_cast<const uint8_t*>(w.text.data()),
                            static_cast<int>(w.text.size()));
      // A code of zero means the lookup found no keyword.
      d.cls = d.code ? kTokenKeyword : kTokenName;
    } else if (w.token_class == kTokenNumber) {
      NumberValue n = convert_number(w.text);
      if (n.floating) {
        // The token keeps its text, but the converted number is not stored.
        d.cls = kTokenFloating;
      } else {
        d.cls = kTokenValue;
        d.value = n.value;
      }
    } else if (w.token_class == kTokenCharacter) {
      d.cls = kTokenValue;
      d.value = character_value(reinterpret_cast<const uint8_t*>(w.text.data()),
                                static_cast<int>(w.text.size()));
    }
    out.push_back(d);
  }
  return out;
}

}  // namespace qx::cvthdr
