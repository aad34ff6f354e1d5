// The setup's own CRC-32 against the published check values.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// start is the running value, and 0 begins a fresh CRC.
uLong Crc(uLong start, const std::string& bytes) {
  return crc32(start, reinterpret_cast<const Bytef*>(bytes.data()),
               static_cast<uInt>(bytes.size()));
}

TEST(SmallCrc32, KnownAnswers) {
  const struct {
    std::string bytes;
    uLong crc;
  } cases[] = {
      {"", 0},
      {"a", 0xE8B7BE43},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
      {std::string(32, '\0'), 0x190A55AD},
      {std::string(32, '\xFF'), 0xFF6CAB0B},
  };
  // Each case starts from 0. The empty string gives 0 because the entry and exit inversions cancel
  // out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Crc(0, c.bytes), c.crc);
  }
}

TEST(SmallCrc32, ContinuesARunningValueAndStartsAtZeroWithoutBytes) {
  // Chaining works because crc32 undoes its final inversion on entry, so "1234" followed by
  // "56789" equals one call over "123456789".
  EXPECT_EQ(Crc(Crc(0, "1234"), "56789"), 0xCBF43926u);
  // A null buffer returns 0 whatever the running value is.
  EXPECT_EQ(crc32(0x12345678, nullptr, 0), 0u);
}

}  // namespace
