// zlib's CRC-32, bit by bit, for the setup. zlib's inflate refers to crc32
// for gzip streams, and zlib's own comes with 12 KB of tables; the package's
// members are zlib streams, which Adler-32 checks, so this one has to be
// right, not fast. Should zlib need its own object for another symbol, the
// linker would take it without a word: the setup's link map check fails
// then, naming it.
#include <zlib.h>

uLong crc32(uLong crc, const Bytef* buf, uInt len) {
  if (!buf) return 0;
  crc = ~crc & 0xFFFFFFFFu;
  while (len--) {
    crc ^= *buf++;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc & 0xFFFFFFFFu;
}
