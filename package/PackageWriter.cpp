// Writing packages: members deflated one after another, then the file table,
// its length and the trailer that the reader expects.
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "datatable/DataTable.h"
#include "package/Container.h"
#include "package/FileAccess.h"
#include "package/PackageWriter.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace {

// Both Deflate buffers have this size, so a member of any length needs only two buffers of this
// size. DeflateMember also hands its input over in pieces of at most this size.
constexpr std::size_t kBuffer = 256 * 1024;
// The table's size columns are 32-bit signed integers. CheckSize refuses any total above this
// value.
constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

using TReadPiece = std::function<std::size_t(Bytef* buffer, std::size_t size)>;
using TWritePiece = std::function<void(const Bytef* data, std::size_t size)>;

// Owns the z_stream of one member. The destructor ends the stream even when Deflate leaves through
// a throwing read or write. Copying is deleted so that two copies cannot end the same stream.
class TDeflater {
 public:
  TDeflater() {
    // Level 9 and a 32 KiB window: the member starts with 0x78 0xDA.
    if (deflateInit2(&fStream, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
      // The throw comes from the constructor, so the destructor's deflateEnd never runs for a
      // stream that failed to start.
      throw Exception(u"zlib cannot start a compression");
    }
  }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  ~TDeflater() { deflateEnd(&fStream); }
  z_stream& Stream() { return fStream; }

 private:
  // Value-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream fStream{};
};

// Deflates what read delivers, until it delivers nothing, into write; the
// member's length.
std::int64_t Deflate(const TReadPiece& read, const TWritePiece& write) {
  TDeflater deflater;
  z_stream& stream = deflater.Stream();
  std::vector<Bytef> input(kBuffer);
  std::vector<Bytef> output(kBuffer);
  std::int64_t written = 0;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    stream.next_in = input.data();
    // read fills at most kBuffer bytes. It returns zero only once the input is over.
    stream.avail_in = static_cast<uInt>(read(input.data(), input.size()));
    // The first empty read switches to Z_FINISH, which also ends the outer loop after this pass.
    // For empty data the first call already finishes, and the member is still a complete zlib
    // stream.
    flush = stream.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH;
    // deflate is called again while it fills the whole output buffer, since more output may still
    // be pending. For example, 600 KiB of output at Z_FINISH takes passes of 256, 256 and 88 KiB.
    do {
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      deflate(&stream, flush);
      const std::size_t produced = output.size() - stream.avail_out;
      write(output.data(), produced);
      written += static_cast<std::int64_t>(produced);
    } while (stream.avail_out == 0);
  }
  // This is the count of bytes handed to write. AddFile stores it as the row's packed size.
  return written;
}

void CheckCarried(const std::u16string& text, std::u16string_view forbidden,
                  const std::u16string& what) {
  if (text.find_first_of(forbidden) != std::u16string::npos) {
    throw Exception(u"A file table cannot hold the " + what + u" \"" + text + u"\"");
  }
}

void CheckEntry(const TPackageEntry& entry) {
  // A folder is written unchanged, so a "," or "|" in it would split its cell or row. The explicit
  // length 3 keeps the NUL in the set, where a plain literal would end before it.
  CheckCarried(entry.folder, std::u16string_view(u",|\0", 3), u"folder");
  // StoreSeparators carries a name's "," and "|" as these two units. A name that already held them
  // could not be told apart when read back.
  CheckCarried(entry.name, std::u16string_view(u"\x1A\x1B\0", 3), u"file name");
}

// Example: folder "docs\", name "a,b.txt", sizes 10 and 20 and no column 4 give "docs\,a" U+001A
// "b.txt,10,20". Setting toDestDir to true appends ",True".
std::u16string RowText(const TPackageEntry& entry) {
  CheckEntry(entry);
  std::u16string text = entry.folder + u"," + StoreSeparators(entry.name) + u"," +
                        IntToStr(entry.packedSize) + u"," + IntToStr(entry.size);
  if (entry.toDestDir) text += *entry.toDestDir ? u",True" : u",False";
  return text;
}

void CheckSize(std::int64_t size, const std::u16string& what) {
  // The test is "above", so exactly 2^31 − 1 bytes still passes and 2 GiB does not.
  if (size > kMaxSize) throw Exception(what + u" reach 2 GiB: a package cannot hold them");
}

}  // namespace

// The whole member is built in memory. The read lambda returns 0 once at reaches data.size(), and
// that return starts Z_FINISH.
std::string DeflateMember(std::string_view data) {
  std::string member;
  std::size_t at = 0;
  Deflate(
      [&](Bytef* buffer, std::size_t size) {
        const std::size_t piece = std::min(size, data.size() - at);
        std::copy_n(data.data() + at, piece, buffer);
        at += piece;
        return piece;
      },
      [&](const Bytef* bytes, std::size_t size) {
        member.append(reinterpret_cast<const char*>(bytes), size);
      });
  return member;
}

// Rows are joined by "|" with nothing after the last one. No entries give empty text.
std::u16string FileTableText(const std::vector<TPackageEntry>& entries) {
  std::u16string text;
  for (const TPackageEntry& entry : entries) {
    if (!text.empty()) text += u"|";
    text += RowText(entry);
  }
  // A leading "#" would open a header: an empty header goes first.
  return !text.empty() && text[0] == u'#' ? u"##" + text : text;
}

std::string PackageTail(std::u16string_view cipherString) {
  // The length is measured after the conversion to ANSI, so it counts the bytes the reader will
  // find.
  std::string tail = Utf16ToAnsi(cipherString);
  CheckSize(static_cast<std::int64_t>(tail.size()), u"The file table's bytes");
  // CheckSize has already bounded the length by kMaxSize, so it fits this unsigned 32-bit value.
  const auto length = static_cast<std::uint32_t>(tail.size());
  for (int byte = 0; byte < kLengthFieldBytes; ++byte) {
    // The length is written least significant byte first. For example, 300 (0x12C) gives 0x2C,
    // 0x01, then zero bytes.
    tail.push_back(static_cast<char>(length >> (8 * byte)));
  }
  for (const std::uint8_t byte : {kTrailerStart, kTrailerMark, kTrailerEnd}) {
    tail.push_back(static_cast<char>(byte));
  }
  return tail;
}

// fOutput becomes null in Finish.
struct TPackageWriter::TOutput {
  std::unique_ptr<fileaccess::TWriteFile> file;
};

// The output file is created here, before any member exists. This is why BuildPackage removes it
// when a later step fails.
TPackageWriter::TPackageWriter(const std::u16string& packageFile)
    : fOutput(std::make_unique<TOutput>(TOutput{fileaccess::Create(packageFile)})) {}

TPackageWriter::~TPackageWriter() = default;

void TPackageWriter::AddFile(const std::u16string& source, TPackageEntry entry) {
  // The row is checked before any byte is written, so a refused name leaves the package as it was.
  // The sizes passed in the entry are replaced below.
  CheckEntry(entry);
  const auto input = fileaccess::OpenRead(source);
  const std::int64_t size = input->Size();
  // The uncompressed total is checked before deflating. The compressed total can only be checked
  // after the member is written. Both are cumulative, so each row's own values fit in 32 bits too.
  CheckSize(fSize + size, u"The files");
  std::int64_t at = 0;
  const std::int64_t packed = Deflate(
      [&](Bytef* buffer, std::size_t room) {
        // Reading stops at the size measured at opening. Once at reaches it, the piece is 0 and
        // the member is finished.
        const auto piece = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(room), size - at));
        input->ReadAt(at, buffer, piece);
        at += static_cast<std::int64_t>(piece);
        return piece;
      },
      [&](const Bytef* bytes, std::size_t count) { fOutput->file->Write(bytes, count); });
  fPacked += packed;
  CheckSize(fPacked, u"The compressed files");
  fSize += size;
  entry.packedSize = static_cast<std::int32_t>(packed);
  entry.size = static_cast<std::int32_t>(size);
  fEntries.push_back(std::move(entry));
}

// The tail goes after the last member. Releasing fOutput ends the writer, so neither AddFile nor
// Finish may follow.
void TPackageWriter::Finish(std::u16string_view cipherString) {
  const std::string tail = PackageTail(cipherString);
  fOutput->file->Write(tail.data(), tail.size());
  fOutput.reset();
}
