// The package commands: build, list, extract and verify.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "datatable/DataTable.h"
#include "package/Container.h"
#include "package/Extractor.h"
#include "package/PayloadFolder.h"
#include "support/Errors.h"
#include "support/Path.h"
#include "support/Text.h"
#include "tools/stpack/Commands.h"

namespace fs = std::filesystem;

namespace {

// UTF-8 is what goes to the standard streams, so file names and table cells are converted before
// they are printed.
std::string Out(std::u16string_view text) { return Utf16ToUtf8(text); }

// The count must match exactly; both too few and too many positionals are refused with the same
// message.
void RequirePositionals(const TOptions& options, std::size_t count) {
  if (options.Positionals().size() != count) throw UsageError("wrong number of arguments");
}

// ---------------------------------------------------------------------------
// build

TTableCipher TableCipherOf(const TOptions& options) {
  // A default-constructed TTableCipher supplies the selectors used when --cipher or --hash is
  // absent. The help gives these as 5 and 3.
  const TTableCipher defaults;
  return {Selector(options, "--cipher", kLastCipher, defaults.cipher),
          Selector(options, "--hash", kLastHash, defaults.hash), ArgText(options.Get("--pass")),
          options.Has("--random-salt")};
}

int RunBuild(const TArgs& args) {
  // The fourth argument makes -o an alias of --output.
  const TOptions options(args, {"--output", "--cipher", "--hash", "--pass"}, {"--random-salt"},
                         {{"-o", "--output"}});
  RequirePositionals(options, 1);
  if (!options.Has("--output")) throw UsageError("option -o is required");
  const std::u16string output = ArgText(options.Get("--output"));
  const std::vector<TPackageEntry> entries =
      BuildPackage(ArgText(options.Positionals()[0]), output, TableCipherOf(options));
  // The total is the sum of the members' sizes. The package's own size is read from disk after
  // BuildPackage has written it. For example, entries of 10 and 20 bytes print "2 files, 30 bytes,
  // package N bytes".
  std::int64_t size = 0;
  for (const TPackageEntry& entry : entries) size += entry.size;
  std::cout << entries.size() << " files, " << size << " bytes, package "
            << fs::file_size(fs::path(output)) << " bytes\n";
  return 0;
}

// ---------------------------------------------------------------------------
// list

int RunList(const TArgs& args) {
  const TOptions options(args, {"--pass"}, {});
  RequirePositionals(options, 1);
  const std::u16string file = ArgText(options.Positionals()[0]);
  const auto table = LoadFileTable(file, ArgText(options.Get("--pass")));
  // A package with no file table is not an error: the note goes to standard error, standard output
  // stays empty and the exit code is 0.
  if (!table) {
    std::cerr << Out(file) << ": holds nothing to extract\n";
    return 0;
  }
  std::string text;
  // The whole table is built into one string and written once. Cells are tab-separated and each
  // row ends in LF, so a row with no cells gives an empty line.
  for (int i = 0; i < table->ItemCount(); ++i) {
    TRow& row = table->Items(i);
    for (int j = 0; j < row.ItemCount(); ++j) {
      if (j > 0) text += '\t';
      text += Out(row.Items(j).Text());
    }
    text += '\n';
  }
  WriteStdout(text);
  return 0;
}

// ---------------------------------------------------------------------------
// extract

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

void DrawBar(std::int32_t percent) {
  constexpr int kWidth = 40;
  // Integer division sets the number of '#' out of 40: 37% gives 37*40/100 = 14 '#' and 26 '.'.
  // The leading CR redraws the bar in place, and since no newline is written, the caller must end
  // the line.
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
               std::string(kWidth - filled, '.').c_str(), static_cast<int>(percent));
  std::fflush(stderr);
}

TExtractProgressEvent ProgressFor(bool porcelain, bool& barDrawn) {
  // Porcelain output goes to standard output, one percentage per line, whether or not a terminal
  // is attached. It never sets barDrawn, so no extra newline follows it.
  if (porcelain) {
    return [](std::int32_t percent) { WriteStdout(std::to_string(percent) + "\n"); };
  }
  // When standard error is redirected and --porcelain is not given, an empty event is returned, so
  // no carriage-return frames end up in a log.
  if (!StderrIsTerminal()) return {};
  // barDrawn is captured by reference, so the bool in RunExtract must outlive this event; it is
  // declared before the event there.
  return [&barDrawn](std::int32_t percent) {
    DrawBar(percent);
    barDrawn = true;
  };
}

void Extract(const std::u16string& file, const std::u16string& dest, const TOptions& options,
             const TExtractProgressEvent& onProgress) {
  // --system-dir is given a trailing separator, as DEST is. When it is absent, nullopt leaves the
  // choice to ExtractPackage; the help says that is the system directory on Windows and
  // DEST/System elsewhere.
  const std::optional<std::u16string> sysDir =
      options.Has("--system-dir")
          ? std::optional(WithTrailingSeparator(ArgText(options.Get("--system-dir"))))
          : std::nullopt;
  ExtractPackage(file, dest, ArgText(options.Get("--pass")), onProgress, sysDir);
}

int RunExtract(const TArgs& args) {
  const TOptions options(args, {"--pass", "--system-dir"}, {"--porcelain"});
  RequirePositionals(options, 2);
  bool barDrawn = false;
  const TExtractProgressEvent onProgress = ProgressFor(options.Has("--porcelain"), barDrawn);
  try {
    Extract(ArgText(options.Positionals()[0]),
            WithTrailingSeparator(ArgText(options.Positionals()[1])), options, onProgress);
  } catch (...) {
    if (barDrawn) std::cerr << "\n";
    throw;
  }
  if (barDrawn) std::cerr << "\n";
  return 0;
}

// ---------------------------------------------------------------------------
// verify

int RunVerify(const TArgs& args) {
  const TOptions options(args, {"--pass"}, {});
  RequirePositionals(options, 1);
  const std::u16string file = ArgText(options.Positionals()[0]);
  // Every std::exception from verifying becomes "not sound" with exit code 1. Usage errors from
  // the option checks above are outside this try and pass to the caller.
  try {
    const TPackageSummary summary = VerifyPackage(file, ArgText(options.Get("--pass")));
    // A package with nothing to extract still counts as sound and exits with 0.
    if (!summary.holdsFiles) {
      std::cout << Out(file) << ": sound, holds nothing to extract\n";
    } else {
      std::cout << Out(file) << ": sound, " << summary.files << " files, " << summary.bytes
                << " bytes\n";
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << Out(file) << ": not sound: " << e.what() << "\n";
    return 1;
  }
}

const TCommandRegistration gBuild(
    {"build", "pack a payload folder into a setup package",
     "Usage: stpack build PAYLOAD_DIR -o|--output FILE [--cipher N] [--hash N]"
     " [--pass TEXT] [--random-salt]\n"
     "\n"
     "Packs every file below PAYLOAD_DIR, one member each, in the\n"
     "order of their paths; sub-folders stay sub-folders.\n"
     "PAYLOAD_DIR/stpack.manifest, if there, is not packed; its\n"
     "lines name files by their path below PAYLOAD_DIR:\n"
     "  system PATH   into the system directory (kept if there)\n"
     "  root PATH     into the destination folder itself\n"
     "Lines starting with # are comments.\n"
     "\n"
     "  --cipher N     cipher selector 0-8 of the file table (5)\n"
     "  --hash N       hash selector 0-4 (3)\n"
     "  --pass TEXT    pass phrase (empty: what the setup uses)\n"
     "  --random-salt  a random salt and vector; by default both\n"
     "                 derive from the table, so the same\n"
     "                 payload gives the same bytes\n",
     RunBuild});

const TCommandRegistration gList({"list", "print a package's file table",
                                  "Usage: stpack list FILE [--pass TEXT]\n"
                                  "\n"
                                  "Prints each row of the file table on a line, its cells\n"
                                  "separated by tabs: folder, name, packed size, size, flag.\n",
                                  RunList});

const TCommandRegistration gExtract(
    {"extract", "unpack a package as the setup does",
     "Usage: stpack extract FILE DEST [--pass TEXT] [--system-dir DIR] [--porcelain]\n"
     "\n"
     "Unpacks FILE into the folder DEST.\n"
     "  --system-dir DIR  where the system-directory files go (Windows: the\n"
     "                    system directory; elsewhere: DEST/System)\n"
     "  --porcelain       each percentage reported, alone on a line of stdout\n",
     RunExtract});

// The exit code of 0 or 1 that the help promises comes from RunVerify itself, not from an
// exception reaching the command's caller.
const TCommandRegistration gVerify({"verify", "check a package without writing anything",
                                    "Usage: stpack verify FILE [--pass TEXT]\n"
                                    "\n"
                                    "Reads the file table and inflates every member as extract\n"
                                    "would. Exit code 0 when the package is sound, 1 when not.\n",
                                    RunVerify});

}  // namespace
