// The extractor runs elevated in a destination that others may own: links
// planted below it are never written through, an existing file is replaced
// whole or not at all, a destination of any length installs, and the file
// access layer fails cleanly on a read before the start of a file. The same
// tables run natively and, built for Windows, under Wine.
#include <cerrno>
#include <thread>

#include "package/FileAccess.h"
#include "package/PackageTesting.h"
#include "support/Text.h"

#ifdef _WIN32
#include <windows.h>

#include "support/Win32.h"
#include "support/testing/UnixSide.h"
#else
#include <unistd.h>
#endif

using namespace packagetesting;

namespace {

const std::u16string kNothingRaised = u"(nothing raised)";

// A link at link to target, symbolic or hard. Under Wine by the machine's own
// ln, since Windows' calls make no link there that Wine then shows as one.
void PlantLink(const fs::path& link, const fs::path& target, bool hard) {
  fs::create_directories(link.parent_path());
#ifdef _WIN32
  testing_windows::RunUnix({"/bin/ln", hard ? "-P" : "-s",
                            testing_windows::UnixPath(target.u16string()),
                            testing_windows::UnixPath(link.u16string())});
  // Wine does not let us wait for a Unix program: we wait for its effect.
  for (int wait = 0; wait < 200; ++wait) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(link.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  FAIL() << "no link at " << link.string();
#else
  ASSERT_EQ(hard ? ::link(target.c_str(), link.c_str()) : ::symlink(target.c_str(), link.c_str()),
            0)
      << link.string();
#endif
}

// out/dest/ as the destination, and beside it victim/ with one file in it and
// victim.txt: what a planted link points at.
class LinkTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Out() / "dest");
    fs::create_directories(Out() / "sys");
    fs::create_directories(Victims());
    WriteBytes(Victims() / "kept.txt", "victim's own");
    WriteBytes(VictimFile(), "victim file");
  }

  fs::path Out() const { return fDir.Path() / "out"; }
  fs::path Victims() const { return fDir.Path() / "victim"; }
  fs::path VictimFile() const { return fDir.Path() / "victim.txt"; }
  std::u16string Dest() const { return fDir.Folder("out/dest"); }

  std::u16string Extract(const std::vector<TFileSpec>& files) {
    WriteBytes(fDir.Path() / "p.stp", MakePackage(files));
    return MessageOf(
        [&] { ExtractPackage(fDir.File("p.stp"), Dest(), u"", {}, fDir.Folder("out/sys")); });
  }

  void ExpectVictimsUntouched() {
    const std::vector<std::pair<std::string, std::string>> victimFolder = {
        {"kept.txt", "victim's own"}};
    EXPECT_EQ(TreeOf(Victims()), victimFolder);
    EXPECT_EQ(ReadBytes(VictimFile()), "victim file");
  }

  TTempDir fDir;
};

// What stands in the way, below dest/.
enum class TObstacle { obFolderLink, obFileLink, obDanglingLink, obFile, obFolder };

struct TLinkCase {
  const char* name;
  std::string at;  // below dest/, "/" between parts
  TObstacle obstacle;
  TFileSpec file;      // the package's one row
  std::string failed;  // the path named by the error, below dest/
};

void PrintTo(const TLinkCase& c, std::ostream* out) { *out << c.name; }

class InTheWayTest : public LinkTest, public testing::WithParamInterface<TLinkCase> {
 protected:
  void Place(const TLinkCase& c) {
    const fs::path at = Out() / "dest" / c.at;
    switch (c.obstacle) {
      case TObstacle::obFolderLink:
        return PlantLink(at, Victims(), false);
      case TObstacle::obFileLink:
        return PlantLink(at, VictimFile(), false);
      case TObstacle::obDanglingLink:
        // Made to an existing file, then the file removed: under Wine a
        // dangling link cannot be seen to wait for it.
        WriteBytes(Victims() / "new.txt", "gone");
        PlantLink(at, Victims() / "new.txt", false);
        fs::remove(Victims() / "new.txt");
        return;
      case TObstacle::obFile:
        fs::create_directories(at.parent_path());
        return WriteBytes(at, "user's file");
      case TObstacle::obFolder:
        fs::create_directories(at);
        return WriteBytes(at / "inside.txt", "user's file");
    }
  }
};

// Refused before anything is written there: the error names what is in the
// way, and neither a link's target nor the user's entry changes.
TEST_P(InTheWayTest, IsRefusedAndLeftAsItWas) {
  const TLinkCase& c = GetParam();
  Place(c);
  const auto before = TreeOf(Out() / "dest");
  const std::u16string error = Extract({c.file});
  const std::u16string prefix = u"Cannot create file \"" + Dest() + Utf8ToUtf16(c.failed) + u"\". ";
  EXPECT_EQ(error.substr(0, prefix.size()), prefix) << Utf16ToUtf8(error);
  const bool link = c.obstacle == TObstacle::obFolderLink || c.obstacle == TObstacle::obFileLink;
  ExpectVictimsUntouched();
  if (link) {
    EXPECT_EQ(error.substr(prefix.size()), fileaccess::kLinkInTheWay);
  } else {
    EXPECT_EQ(TreeOf(Out() / "dest"), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, InTheWayTest,
                         testing::Values(TLinkCase{"FolderOfTheFile",
                                                   "docs",
                                                   TObstacle::obFolderLink,
                                                   {u"docs\\", u"kept.txt", "planted"},
                                                   "docs\\"},
                                         TLinkCase{"FolderAboveTheFolder",
                                                   "docs",
                                                   TObstacle::obFolderLink,
                                                   {u"docs\\sub\\", u"new.txt", "planted"},
                                                   "docs\\"},
                                         TLinkCase{"DeeperFolder",
                                                   "a/b",
                                                   TObstacle::obFolderLink,
                                                   {u"a\\b\\c\\", u"kept.txt", "planted"},
                                                   "a\\b\\"},
                                         TLinkCase{"TheFileItself",
                                                   "Tessera.exe",
                                                   TObstacle::obFileLink,
                                                   {u"", u"Tessera.exe", "planted"},
                                                   "Tessera.exe"},
                                         TLinkCase{"TheFileInAFolder",
                                                   "docs/readme.txt",
                                                   TObstacle::obFileLink,
                                                   {u"docs\\", u"readme.txt", "planted"},
                                                   "docs\\readme.txt"},
                                         TLinkCase{"TheFileIntoTheDestination",
                                                   "readme.txt",
                                                   TObstacle::obFileLink,
                                                   {u"$", u"readme.txt", "planted", true},
                                                   "readme.txt"},
                                         TLinkCase{"ADanglingLink",
                                                   "new.txt",
                                                   TObstacle::obDanglingLink,
                                                   {u"", u"new.txt", "planted"},
                                                   "new.txt"},
                                         TLinkCase{"AFileWhereAFolderIsNeeded",
                                                   "docs",
                                                   TObstacle::obFile,
                                                   {u"docs\\", u"readme.txt", "planted"},
                                                   "docs\\"},
                                         TLinkCase{"AFolderWhereTheFileGoes",
                                                   "readme.txt",
                                                   TObstacle::obFolder,
                                                   {u"", u"readme.txt", "planted"},
                                                   "readme.txt"}),
                         [](const testing::TestParamInfo<TLinkCase>& info) {
                           return info.param.name;
                         });

// A link at the name of an upgrade's part file is not written through either:
// the upgrade stops, and the earlier file stays.
TEST_F(LinkTest, ALinkAtThePartFileKeepsTheEarlierFile) {
  WriteBytes(Out() / "dest" / "Tessera.exe", "earlier");
  PlantLink(Out() / "dest" / "Tessera.exe.part~", VictimFile(), false);
  EXPECT_NE(Extract({{u"", u"Tessera.exe", "new"}}), kNothingRaised);
  EXPECT_EQ(ReadBytes(Out() / "dest" / "Tessera.exe"), "earlier");
  ExpectVictimsUntouched();
}

// A second name of another file is replaced by a file of its own; the other
// name keeps its bytes. Both systems do this: nothing is written into an
// existing file, so a second name gives no way to the other one.
TEST_F(LinkTest, AHardLinkIsReplacedNotWritten) {
  PlantLink(Out() / "dest" / "f.txt", VictimFile(), true);
  EXPECT_EQ(Extract({{u"", u"f.txt", "new bytes"}}), kNothingRaised);
  EXPECT_EQ(ReadBytes(Out() / "dest" / "f.txt"), "new bytes");
  ExpectVictimsUntouched();
}

// The destination itself is the user's choice: a link there is followed.
TEST_F(LinkTest, TheDestinationItselfIsFollowed) {
  fs::remove(Out() / "dest");
  PlantLink(Out() / "dest", Victims(), false);
  EXPECT_EQ(Extract({{u"sub\\", u"f.txt", "new"}}), kNothingRaised);
  EXPECT_EQ(ReadBytes(Victims() / "sub" / "f.txt"), "new");
}

// ---------------------------------------------------------------------------
// Removal below a tree: an entry of its own only, never through a link

// What stands at dest/docs/readme.txt, or in place of dest/docs.
enum class TPlaced { plOwnFile, plOtherFile, plFileLink, plFolderLink, plNothing };

struct TRemovalCase {
  const char* name;
  TPlaced placed;
  bool judged;  // removed only when its content is "ours"
  fileaccess::TRemoval outcome;
};

void PrintTo(const TRemovalCase& c, std::ostream* out) { *out << c.name; }

class RemovalTest : public LinkTest, public testing::WithParamInterface<TRemovalCase> {
 protected:
  fs::path Docs() const { return Out() / "dest" / "docs"; }
  void Place(TPlaced placed) {
    if (placed != TPlaced::plFolderLink) fs::create_directories(Docs());
    switch (placed) {
      case TPlaced::plOwnFile:
        return WriteBytes(Docs() / "readme.txt", "ours");
      case TPlaced::plOtherFile:
        return WriteBytes(Docs() / "readme.txt", "the user's");
      case TPlaced::plFileLink:
        return PlantLink(Docs() / "readme.txt", VictimFile(), false);
      case TPlaced::plFolderLink:
        WriteBytes(Victims() / "readme.txt", "victim's readme");
        return PlantLink(Docs(), Victims(), false);
      case TPlaced::plNothing:
        return;
    }
  }
};

// Whatever is refused or kept stays as it was, a link's target with it.
TEST_P(RemovalTest, RemovesOnlyAFileOfItsOwn) {
  const TRemovalCase& c = GetParam();
  Place(c.placed);
  const auto before = TreeOf(fDir.Path());
  bool read = false;
  const auto ours = [&](fileaccess::TReadFile& file) {
    read = true;
    return fileaccess::ReadAll(file) == "ours";
  };
  fileaccess::TFolderTree tree(Dest());
  const fileaccess::TRemoveResult result =
      c.judged ? tree.Delete(u"docs\\readme.txt", ours) : tree.Delete(u"docs\\readme.txt");
  EXPECT_EQ(result.outcome, c.outcome);
  if (c.outcome == fileaccess::TRemoval::rmRemoved) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(Docs() / "readme.txt")));
  } else {
    EXPECT_EQ(TreeOf(fDir.Path()), before);
  }
  // A link is refused before anything is read through it.
  const bool link = c.placed == TPlaced::plFileLink || c.placed == TPlaced::plFolderLink;
  EXPECT_EQ(read, c.judged && !link && c.placed != TPlaced::plNothing);
}

INSTANTIATE_TEST_SUITE_P(
    Removal, RemovalTest,
    testing::Values(
        TRemovalCase{"AFileOfItsOwn", TPlaced::plOwnFile, false, fileaccess::TRemoval::rmRemoved},
        TRemovalCase{"AFileJudgedOurs", TPlaced::plOwnFile, true, fileaccess::TRemoval::rmRemoved},
        TRemovalCase{"AFileJudgedNotOurs", TPlaced::plOtherFile, true,
                     fileaccess::TRemoval::rmKept},
        TRemovalCase{"ALinkToAFile", TPlaced::plFileLink, false, fileaccess::TRemoval::rmRefused},
        TRemovalCase{"ALinkToAFileJudged", TPlaced::plFileLink, true,
                     fileaccess::TRemoval::rmRefused},
        TRemovalCase{"AFolderLinkOnTheWay", TPlaced::plFolderLink, true,
                     fileaccess::TRemoval::rmRefused},
        TRemovalCase{"NothingThere", TPlaced::plNothing, true, fileaccess::TRemoval::rmNotThere}),
    [](const testing::TestParamInfo<TRemovalCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Upgrades: each existing file replaced whole or not at all

// The member's check value spoilt: zlib refuses it only after every byte of
// the file came out.
std::string PackageWithALastMemberSpoilt(const std::vector<TFileSpec>& files) {
  std::string package = MakePackage(files);
  std::size_t lastMember = 0;
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    lastMember += DeflateMember(files[i].content).size();
  }
  const std::size_t end = lastMember + DeflateMember(files.back().content).size();
  package[end - 1] = static_cast<char>(package[end - 1] ^ 0x55);
  return package;
}

class UpgradeTest : public LinkTest {
 protected:
  void Install(const std::string& name, const std::string& bytes) {
    WriteBytes(Out() / "dest" / name, bytes);
  }
  std::u16string ExtractSpoilt(const std::vector<TFileSpec>& files) {
    WriteBytes(fDir.Path() / "p.stp", PackageWithALastMemberSpoilt(files));
    return MessageOf(
        [&] { ExtractPackage(fDir.File("p.stp"), Dest(), u"", {}, fDir.Folder("out/sys")); });
  }
  const std::string fLarge = std::string(600 * 1024, 'n');  // beyond one output buffer
};

// A file that fails half-way leaves the earlier version whole and no part
// file; files before it are upgraded, and a new file is written as it comes.
TEST_F(UpgradeTest, AFailedFileLeavesTheEarlierVersionWhole) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "an earlier version" : "a new file");
    Install("a.txt", "earlier a");
    fs::remove(Out() / "dest" / "b.txt");
    if (existing) Install("b.txt", "earlier b");
    EXPECT_NE(ExtractSpoilt({{u"", u"a.txt", "new a"}, {u"", u"b.txt", fLarge}}), kNothingRaised);
    EXPECT_EQ(ReadBytes(Out() / "dest" / "a.txt"), "new a");
    const std::string b = ReadBytes(Out() / "dest" / "b.txt").value_or("");
    if (existing) {
      EXPECT_EQ(b, "earlier b");
    } else {
      EXPECT_TRUE(!b.empty() && fLarge.compare(0, b.size(), b) == 0) << b.size() << " bytes";
    }
    EXPECT_FALSE(fs::exists(Out() / "dest" / "b.txt.part~"));
  }
}

// A part file that an ended run left is written over, and goes.
TEST_F(UpgradeTest, APartFileLeftBeforeIsWrittenOver) {
  Install("Tessera.exe", "earlier");
  Install("Tessera.exe.part~", std::string(100, 'x'));
  EXPECT_EQ(Extract({{u"", u"Tessera.exe", "new"}}), kNothingRaised);
  const std::vector<std::pair<std::string, std::string>> installed = {{"Tessera.exe", "new"}};
  EXPECT_EQ(TreeOf(Out() / "dest"), installed);
}

// ---------------------------------------------------------------------------
// Every folder length

struct TLengthCase {
  const char* name;
  std::size_t length;  // of the destination with its final separator
  std::size_t parts;   // folders that make it up below the test folder
};

void PrintTo(const TLengthCase& c, std::ostream* out) { *out << c.name; }

class FolderLengthTest : public testing::TestWithParam<TLengthCase> {};

std::string ReadWhole(const std::u16string& path) {
  return fileaccess::ReadAll(*fileaccess::OpenRead(path));
}

// Installed and then upgraded: the files, and a folder below the destination.
TEST_P(FolderLengthTest, InstallsAndUpgrades) {
  const TLengthCase& c = GetParam();
  TTempDir dir;
  const std::size_t start = dir.Folder("").size();
  ASSERT_LT(start + c.parts * 2, c.length);
  const std::size_t room = c.length - start;  // each part with its separator
  fs::path dest = dir.Path();
  for (std::size_t part = 0; part < c.parts; ++part) {
    const std::size_t size = room / c.parts + (part < room % c.parts ? 1 : 0);
    dest /= std::string(size - 1, static_cast<char>('a' + part));
  }
  const std::u16string destText = (dest / "").u16string();
  ASSERT_EQ(destText.size(), c.length);
  WriteBytes(dir.Path() / "p.stp", MakePackage({{u"", u"Tessera.exe", "program"},
                                                {u"docs\\", u"readme.txt", "read me"}}));
  for (const char* run : {"install", "upgrade"}) {
    SCOPED_TRACE(run);
    EXPECT_EQ(
        MessageOf([&] { ExtractPackage(dir.File("p.stp"), destText, u"", {}, dir.Folder("sys")); }),
        kNothingRaised);
    // Through the layer: the test's own file functions stop at 260 characters.
    for (const auto& [file, bytes] :
         {std::pair{u"Tessera.exe", "program"}, std::pair{u"docs\\readme.txt", "read me"}}) {
      EXPECT_EQ(ReadWhole(destText + file), bytes);
      EXPECT_FALSE(fileaccess::FileExists(destText + file + fileaccess::TFolderTree::kPartSuffix));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, FolderLengthTest,
                         testing::Values(TLengthCase{"Of240", 240, 1}, TLengthCase{"Of247", 247, 1},
                                         TLengthCase{"Of248", 248, 1}, TLengthCase{"Of255", 255, 1},
                                         TLengthCase{"Of259", 259, 1}, TLengthCase{"Of260", 260, 1},
                                         TLengthCase{"Of263", 263, 1}, TLengthCase{"Of264", 264, 1},
                                         TLengthCase{"Of270", 270, 2},
                                         TLengthCase{"Of300InSixFolders", 300, 6}),
                         [](const testing::TestParamInfo<TLengthCase>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// The held file and reads

// The file written is the file read back, while it stays open; it goes only
// when asked to.
TEST(HeldFileTest, ReadsWhatItWroteAndDeletesOnlyWhenAsked) {
  TTempDir dir;
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "deleted" : "kept");
    {
      const auto file = fileaccess::CreateBelow(dir.Folder(""), u"held\\Tessera.stp");
      file->Write("package", 7);
      EXPECT_EQ(file->Size(), 7);
      char back[7] = {};
      file->ReadAt(0, back, sizeof back);
      EXPECT_EQ(std::string(back, sizeof back), "package");
      if (remove) {
        EXPECT_TRUE(file->DeleteWhenClosed());
      }
    }
    EXPECT_EQ(fs::exists(dir.Path() / "held" / "Tessera.stp"), !remove);
  }
}

// A file shorter than its trailer asks for bytes before its start. The answer
// is the read error, also when errno holds EINTR from an earlier call.
TEST(ReadBeforeStartTest, FailsWhateverErrnoHolds) {
  TTempDir dir;
  WriteBytes(dir.Path() / "short.stp", "\x14\x02");
  const auto file = fileaccess::OpenRead(dir.File("short.stp"));
  char buffer[4];
  errno = EINTR;
  EXPECT_EQ(MessageOf([&] { file->ReadAt(-2, buffer, sizeof buffer); }), u"Stream read error");
  errno = EINTR;
  EXPECT_EQ(MessageOf([&] {
              ExtractPackage(dir.File("short.stp"), dir.Folder("d"), u"", {}, dir.Folder("s"));
            }),
            u"Stream read error");
}

}  // namespace
