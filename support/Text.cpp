// Errors, the code-page-independent text conversions and ASCII case.
#include "support/Text.h"

#include "support/Errors.h"

// Keeps the message and its UTF-8 copy side by side; the copy is made from fMessage, since the
// parameter has already been moved from.
Exception::Exception(std::u16string message)
    : fMessage(std::move(message)), fUtf8(Utf16ToUtf8(fMessage)) {}

// The bad index is written into the text, so index -1 gives "List index out of bounds (-1)".
void RaiseListError(std::int64_t index) {
  throw EListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

std::u16string IntToStr(std::int64_t value) {
  // From the magnitude as unsigned, which the lowest value also has.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  // Negating in unsigned arithmetic wraps: -42 casts to 2^64 - 42 and 0 minus that is 42, while
  // the lowest value casts to 2^63 and stays 2^63, which no signed negation could hold.
  if (value < 0) magnitude = 0 - magnitude;
  // Twenty digits hold any 64-bit magnitude; the signed range needs at most nineteen.
  char16_t digits[20];
  int count = 0;
  // Digits come out lowest first and are read back in reverse below; the do-while makes zero give
  // "0".
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::u16string text(value < 0 ? 1 : 0, u'-');
  while (count > 0) text += digits[--count];
  return text;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// From 0x10000 up a code point becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
// 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one;
// encoded surrogates (ED A0 to ED BF) count as one only when allowed.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, char32_t& cp,
                               bool surrogates = false) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t need;
  // lo and hi bound only the first continuation byte; they exclude overlong forms (E0 80 to 9F, F0
  // 80 to 8F), code points above 0x10FFFF (F4 90 and up) and, unless allowed, surrogates.
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED && !surrogates) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // A sequence cut off by the end of the text is not one.
    if (i + k >= s.size()) return 0;
    const unsigned char c = byte(i + k);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return need + 1;
}

bool HasHighByte(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

bool SameTextAscii(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && StartsWithAscii(a, b);
}

bool StartsWithAscii(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiUpperCase(text[i]) != AsciiUpperCase(prefix[i])) return false;
  }
  return true;
}

bool IsUtf8Text(std::string_view bytes) {
  // Text with no byte of 0x80 or more is not called UTF-8, though it would pass the loop; encoded
  // surrogates are accepted here, unlike in Utf8ToUtf16.
  if (!HasHighByte(bytes)) return false;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const std::size_t length = Utf8SequenceLength(bytes, i, cp, true);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // UTF-16 never needs more units than the UTF-8 has bytes, so this one reservation is enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t n = Utf8SequenceLength(text, i, cp);
    // Each bad byte becomes one U+FFFD and decoding resumes at the next byte, so E2 82 cut off at
    // the end gives two replacements.
    if (n == 0) {
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
    } else {
      AppendUtf16(out, cp);
      i += n;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600; any unpaired surrogate becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    // Under 0x80 one byte, under 0x800 two, under 0x10000 three, otherwise four; U+FFFD takes
    // three.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}
