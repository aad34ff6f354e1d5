// The C++ runtime's error paths, small, for the shipped programs.
//
// Every growing string or vector refers to libstdc++'s std::__throw_*
// helpers. Their object file builds std::logic_error and its kin from C
// strings, and so links the whole copy-on-write string and the char string
// (some 45 KB on x86_64, 80 KB on i686), since the linker keeps each unwind
// table and with it every function that a loaded object holds. These
// definitions take the helpers' place: the same messages, thrown as a
// std::exception that holds its text. Should a new library version add a
// helper that is not here, the library's object would come back without a
// word from the linker: the link map check of every shipped program fails
// then, naming it (tessera_check_link_map).
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class TRuntimeError : public std::exception {
 public:
  // The message, with the helpers' %zu, %s and %% filled in from args.
  TRuntimeError(const char* format, std::va_list args) noexcept {
    std::size_t n = 0;
    auto put = [&](char c) {
      if (n + 1 < sizeof fText) fText[n++] = c;
    };
    for (const char* p = format; *p; ++p) {
      if (*p != '%') {
        put(*p);
      } else if (p[1] == 'z' && p[2] == 'u') {
        char digits[24];
        int count = 0;
        for (std::size_t value = va_arg(args, std::size_t); count == 0 || value; value /= 10) {
          digits[count++] = static_cast<char>('0' + value % 10);
        }
        while (count) put(digits[--count]);
        p += 2;
      } else if (p[1] == 's') {
        for (const char* s = va_arg(args, const char*); s && *s; ++s) put(*s);
        ++p;
      } else {
        put('%');
        if (p[1] == '%') ++p;
      }
    }
    fText[n] = '\0';
  }
  const char* what() const noexcept override { return fText; }

 private:
  char fText[256];
};

}  // namespace

namespace std {

void __throw_out_of_range_fmt(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  TRuntimeError error(format, args);
  va_end(args);
  throw error;
}

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
// The helpers of a plain message throw through the formatting one.
void __throw_logic_error(const char* what) { __throw_out_of_range_fmt("%s", what); }
void __throw_domain_error(const char* what) { __throw_out_of_range_fmt("%s", what); }
void __throw_invalid_argument(const char* what) { __throw_out_of_range_fmt("%s", what); }
void __throw_length_error(const char* what) { __throw_out_of_range_fmt("%s", what); }
void __throw_out_of_range(const char* what) { __throw_out_of_range_fmt("%s", what); }
void __throw_runtime_error(const char* what) { __throw_out_of_range_fmt("%s", what); }
void __throw_range_error(const char* what) { __throw_out_of_range_fmt("%s", what); }
void __throw_overflow_error(const char* what) { __throw_out_of_range_fmt("%s", what); }
void __throw_underflow_error(const char* what) { __throw_out_of_range_fmt("%s", what); }

}  // namespace std

// The default terminate handler names the exception's type, which links the
// demangler and printf, some 70 KB. A program without a console shows that
// text nowhere: it ends as abort() ends it.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
