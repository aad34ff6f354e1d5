// The shipped programs' own error paths of the C++ runtime: the standard
// library's checks still throw, as std::exception with the library's message.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TLibraryCheck {
  const char* name;
  std::function<void()> fail;
  std::string message;
};

// Each message is libstdc++'s format string as TRuntimeError fills it in.
TEST(SmallRuntime, LibraryChecksThrowWithTheLibrarysMessage) {
  const TLibraryCheck checks[] = {
      {"at", [] { (void)std::vector<int>(2).at(5); },
       "vector::_M_range_check: __n (which is 5) >= this->size() (which is 2)"},
      {"substr", [] { (void)std::u16string(u"abc").substr(7); },
       "basic_string::substr: __pos (which is 7) > this->size() (which is 3)"},
      {"reserve",
       [] {
         std::vector<int> v;
         // One more than max_size() makes the library throw length_error with the text
         // "vector::reserve".
         v.reserve(v.max_size() + 1);
       },
       "vector::reserve"},
  };
  for (const TLibraryCheck& check : checks) {
    SCOPED_TRACE(check.name);
    try {
      check.fail();
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
      EXPECT_EQ(error.what(), check.message);
    }
  }
}

TEST(SmallRuntime, AnArrayTooLargeIsBadArrayNewLength) {
  // SIZE_MAX / 4 elements of eight bytes each overflow size_t, so the allocation fails as
  // bad_array_new_length.
  EXPECT_THROW((void)std::allocator<std::uint64_t>().allocate(SIZE_MAX / 4),
               std::bad_array_new_length);
}

struct TFormatCase {
  const char* format;
  std::size_t number;
  const char* text;
  std::string message;
};

std::string MessageOf(const TFormatCase& c) {
  try {
    // Every format receives both arguments; the ones it does not use are ignored.
    std::__throw_out_of_range_fmt(c.format, c.number, c.text);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no exception";
}

TEST(SmallRuntime, MessagesFillNumbersAndTextsAndStayBounded) {
  const std::string longText(300, 'a');
  // The 256-byte buffer holds 255 characters; "7 " takes two, leaving 253 of the 300. A "%"
  // followed by a space is copied as is, and a null %s prints nothing.
  const TFormatCase cases[] = {
      {"%zu of %s: 100%%", 42, "x", "42 of x: 100%"},
      {"(which is %zu)", 0, "", "(which is 0)"},
      {"%zu", SIZE_MAX, "", std::to_string(SIZE_MAX)},
      {"50% off", 0, "", "50% off"},
      {"[%s]", 0, nullptr, "[]"},
      {"%zu %s", 7, longText.c_str(), "7 " + longText.substr(0, 253)},
  };
  for (const TFormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(MessageOf(c), c.message);
  }
}

}  // namespace
