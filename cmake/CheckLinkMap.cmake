# cmake -DMAP=program.map -DFORBIDDEN="libz.a(crc32.o)|..." -DPROGRAM=name -P CheckLinkMap.cmake
# Fails when the linker took one of the FORBIDDEN library objects, which the
# project replaces with its own: a library that comes to need its own object
# for a symbol that the replacement lacks brings it back without a word.
cmake_minimum_required(VERSION 3.25)
file(READ ${MAP} map)
# The map's first section lists each archive member taken, as
# ".../libz.a(crc32.o)", and on the next line the file and symbol that drew it in.
string(REGEX REPLACE "\nAllocating common symbols.*|\nDiscarded input sections.*" "" taken "${map}")
string(REPLACE "|" ";" forbidden "${FORBIDDEN}")
set(found)
foreach(object IN LISTS forbidden)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${object}")
  if(taken MATCHES "[/\\\\]${pattern}[ \t\n]+([^\n]*)")
    string(STRIP "${CMAKE_MATCH_1}" reason)
    list(APPEND found "${object}, drawn in by ${reason}")
  endif()
endforeach()
if(found)
  list(JOIN found "; " found)
  message(FATAL_ERROR "${PROGRAM} links library objects that the project replaces: ${found}")
endif()
