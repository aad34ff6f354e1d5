# Build settings and helpers shared by every module.

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra)
endif()

# Two builds of the same sources give the same bytes, wherever their folders
# are: no folder names in the objects, and the time stamp that the linker
# writes into a program taken from SOURCE_DATE_EPOCH, else from the last
# commit's date, else left out.
macro(tessera_reproducible)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                      -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TESSERA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
  else()
    execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE TESSERA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  if(TESSERA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    foreach(lang C CXX)
      set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env
                                        SOURCE_DATE_EPOCH=${TESSERA_SOURCE_DATE_EPOCH})
    endforeach()
  else()
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endmacro()

if(WIN32)
  # Unicode Win32 throughout; the product imports only Windows' own DLLs.
  # The headers declare only what the oldest system of each build has: XP
  # for i686, Vista for x86_64 (XP's 64-bit edition is not supported). A
  # newer function then fails to compile and is looked up at run time, with
  # its fallback (win::NewerFunction).
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(TESSERA_WIN32_WINNT 0x0501)
  else()
    set(TESSERA_WIN32_WINNT 0x0600)
  endif()
  # The test programs, which run under Wine only, are compiled for Windows 7
  # (tessera_test_code).
  add_compile_definitions(
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    "_WIN32_WINNT=$<IF:$<BOOL:$<TARGET_PROPERTY:TESSERA_TEST_CODE>>,0x0601,${TESSERA_WIN32_WINNT}>")
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Static archives only: an import library such as libz.dll.a would make the
  # programs need zlib1.dll, which Windows does not have.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  # Small executables: unused functions and data are dropped at link time.
  # The objects also carry their intermediate code, so that the shipped
  # programs link with link-time optimisation and the tests link fast
  # without it. The target property TESSERA_LTO, set by
  # tessera_release_program, is the one place that decides. One partition:
  # with several, mingw-w64's GCC 12 stops with an internal compiler error.
  add_compile_options(-ffunction-sections -fdata-sections -flto -ffat-lto-objects)
  add_link_options(-Wl,--gc-sections
                   "$<IF:$<BOOL:$<TARGET_PROPERTY:TESSERA_LTO>>,-flto;-flto-partition=one,-fno-lto>")
  tessera_reproducible()
  set(TESSERA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh ${TESSERA_WINEPREFIX})
endif()

if(TESSERA_FUZZ)
  # Coverage for libFuzzer in every library; the fuzz targets link the driver.
  # Undefined behaviour aborts, so that libFuzzer counts it as a crash.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TESSERA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Windows-only modules are skipped by the native builds.
macro(tessera_windows_only)
  if(NOT WIN32)
    return()
  endif()
endmacro()

# tessera_wide_entry(TARGET): the Windows program starts at wmain or wWinMain,
# with its command line in UTF-16.
function(tessera_wide_entry target)
  target_link_options(${target} PRIVATE -municode)
endfunction()

# tessera_check_imports(TARGET): the build fails when the Windows program
# imports a DLL other than Windows' own.
function(tessera_check_imports target)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DFILE=$<TARGET_FILE:${target}>
                             -P ${CMAKE_SOURCE_DIR}/cmake/CheckImports.cmake
                     VERBATIM)
endfunction()

# tessera_check_link_map(TARGET OBJECT...): the link fails, naming the
# object and what drew it in, when it takes one of the library objects
# (archive(member), such as libz.a(crc32.o)) that the project replaces with
# its own.
function(tessera_check_link_map target)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE -Wl,-Map=${map})
  list(JOIN ARGN "|" forbidden)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -DMAP=${map} -DFORBIDDEN=${forbidden}
                             -DPROGRAM=$<TARGET_FILE_NAME:${target}>
                             -P ${CMAKE_SOURCE_DIR}/cmake/CheckLinkMap.cmake
                     VERBATIM)
endfunction()

# The objects of libstdc++ whose place support/SmallRuntime.cpp takes in
# every shipped program.
set(TESSERA_RUNTIME_REPLACED "libstdc++.a(functexcept.o)")

# Authenticode: with a certificate and its key the shipped programs are signed
# as they link; the payload's programs so before they are packed.
set(TESSERA_SIGN_CERT "" CACHE FILEPATH "Code-signing certificate (PEM) for the shipped programs")
set(TESSERA_SIGN_KEY "" CACHE FILEPATH "The certificate's private key (PEM)")
set(TESSERA_SIGN_TIMESTAMP_URL "" CACHE STRING "Time-stamp server for the signatures (optional)")
if(TESSERA_SIGN_CERT OR TESSERA_SIGN_KEY)
  if(NOT WIN32 OR NOT TESSERA_SIGN_CERT OR NOT TESSERA_SIGN_KEY)
    message(FATAL_ERROR "Signing takes TESSERA_SIGN_CERT and TESSERA_SIGN_KEY, in a Windows build")
  endif()
  find_program(TESSERA_OSSLSIGNCODE osslsigncode REQUIRED)
endif()

# tessera_release_program(TARGET [NO_LTO] [OLDER_WINDOWS] [STOP_MID_WRITE] [STUB_LIMIT BYTES]
# [LINK_MAP_FORBIDS OBJECT...]): a program that is shipped: linked with
# link-time optimisation (unless NO_LTO: the publisher's console tool) and the
# small runtime's error paths, and stripped, with the win32 thread model's
# runtime, checked for foreign DLLs and for library objects that the project
# replaces, and signed when the build signs. STUB_LIMIT: in a MinSizeRel
# build, the most that the setup may be without the package that it embeds.
# OLDER_WINDOWS: a test build of it that plays Windows before 8.
# STOP_MID_WRITE: a test build of it that stops itself in the middle of a file
# (tessera_stop_mid_write); the size limit is the shipped program's, not the
# test code's, so it is not checked there.
function(tessera_release_program target)
  cmake_parse_arguments(P "NO_LTO;OLDER_WINDOWS;STOP_MID_WRITE" "STUB_LIMIT" "LINK_MAP_FORBIDS"
                        ${ARGN})
  if(P_OLDER_WINDOWS)
    tessera_play_older_windows(${target})
  endif()
  if(P_STOP_MID_WRITE)
    tessera_stop_mid_write(${target})
    set(P_STUB_LIMIT)
  endif()
  # The runtime's folder ahead of the compiler's own; -no-pthread drops the
  # posix driver's -lpthread, so that a use of winpthread fails the link.
  target_link_options(${target} PRIVATE -s -L${TESSERA_WIN32_RUNTIME_DIR} -no-pthread)
  if(P_NO_LTO)
    set_target_properties(${target} PROPERTIES TESSERA_LTO OFF)
  else()
    set_target_properties(${target} PROPERTIES TESSERA_LTO ON)
  endif()
  # A library, so that a program that throws nothing takes none of it; the
  # compiler adds the standard library after every library of the link.
  target_link_libraries(${target} PRIVATE small_runtime)
  tessera_check_link_map(${target} ${TESSERA_RUNTIME_REPLACED} ${P_LINK_MAP_FORBIDS})
  # After the map check, which names what made a program grow; before
  # signing adds its bytes.
  if(P_STUB_LIMIT AND CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}>
                               -DPACKAGE=${TESSERA_PACKAGE} -DLIMIT=${P_STUB_LIMIT}
                               -P ${CMAKE_SOURCE_DIR}/cmake/CheckStubSize.cmake
                       VERBATIM)
  endif()
  tessera_check_imports(${target})
  if(NOT TESSERA_SIGN_CERT)
    return()
  endif()
  set(file $<TARGET_FILE:${target}>)
  set(time_options)
  if(TESSERA_SIGN_TIMESTAMP_URL)
    set(time_options -ts ${TESSERA_SIGN_TIMESTAMP_URL})
  endif()
  # The signing time of a reproducible build.
  if(TESSERA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    list(APPEND time_options -time ${TESSERA_SOURCE_DATE_EPOCH})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E rm -f ${file}.signed
                     COMMAND ${TESSERA_OSSLSIGNCODE} sign -certs ${TESSERA_SIGN_CERT}
                             -key ${TESSERA_SIGN_KEY} -h sha256 ${time_options}
                             -in ${file} -out ${file}.signed
                     COMMAND ${CMAKE_COMMAND} -E rename ${file}.signed ${file}
                     VERBATIM)
endfunction()

# tessera_play_older_windows(TARGET): a test build of a program that finds
# every function missing that it looks up because Windows before 8 lacks it
# (win::NewerFunction), so that its fallbacks run under Wine, which has them
# all. The shipped programs have no such switch.
function(tessera_play_older_windows target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/support/testing/OlderWindows.cpp)
endfunction()

# tessera_stop_mid_write(TARGET): a test build of a program that ends itself,
# as abruptly as a kill, after the number of bytes that the test names in its
# environment has been written to the file that it names there
# (support/testing/StopMidWrite.h). The shipped programs read no such setting.
function(tessera_stop_mid_write target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/support/testing/StopMidWrite.cpp)
endfunction()

# tessera_test_code(TARGET...): code of the tests only, never of a shipped
# program, which runs under Wine and may call what Windows 7 has.
function(tessera_test_code)
  set_target_properties(${ARGN} PROPERTIES TESSERA_TEST_CODE ON)
endfunction()

# tessera_add_gtest(NAME SOURCES... LIBS... [ARGS...]): a GoogleTest
# executable, run under Wine with ARGS.
# Natively each case is its own ctest test; under Wine the executable runs whole,
# since every Wine process start costs about a second.
function(tessera_add_gtest name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
  if(NOT TESSERA_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  tessera_test_code(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 150)
  endif()
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no ${T_ARGS})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "wine;${T_LABELS}")
    # GUI tests share the one virtual display and its focus.
    if(T_GUI)
      set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "native;${T_LABELS}")
  endif()
endfunction()

# tessera_add_fuzzer(NAME SOURCES... LIBS...): a libFuzzer target, built by the
# fuzz preset only. Its seed corpus is the folder fuzz/NAME beside the sources.
function(tessera_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TESSERA_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY TESSERA_FUZZERS "${name}=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}")
endfunction()
