# Turns every file of a folder into one C++ source of byte arrays, so the program carries the
# interface inside itself and never reads it from disk.
#
#   cmake -DINPUT_DIR=<folder> -DOUTPUT=<file.cpp> -P embed_files.cmake
#
# Each file becomes one string literal of \xNN escapes: g++ takes a literal of megabytes in a
# fraction of the time and memory that a braced list of the same bytes costs, and the literal's
# own terminating NUL keeps an empty file a legal array. The table is sorted by path.

cmake_minimum_required(VERSION 3.25)

if(NOT INPUT_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "embed_files.cmake needs -DINPUT_DIR=<folder> and -DOUTPUT=<file.cpp>")
endif()
if(NOT IS_DIRECTORY "${INPUT_DIR}")
  message(FATAL_ERROR "embed_files.cmake: ${INPUT_DIR} is not a folder")
endif()
if(NOT EXISTS "${INPUT_DIR}/index.html")
  message(FATAL_ERROR "embed_files.cmake: ${INPUT_DIR} has no index.html")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${INPUT_DIR}" "${INPUT_DIR}/*")
list(SORT files)

set(arrays "")
set(entries "")
set(index 0)
foreach(relative IN LISTS files)
  # The path goes into a string literal with only quotes and backslashes escaped; a line break
  # in a file name is a mistake in the folder, not something to encode.
  if(relative MATCHES "[\r\n]")
    message(FATAL_ERROR "embed_files.cmake: file name with a line break: ${relative}")
  endif()
  string(REPLACE "\\" "\\\\" path_literal "/${relative}")
  string(REPLACE "\"" "\\\"" path_literal "${path_literal}")

  file(READ "${INPUT_DIR}/${relative}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # 32 bytes a line, then every byte as an escape.
  string(REGEX REPLACE "(................................................................)" "\\1\"\n    \"" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")

  string(APPEND arrays "const char file_${index}[] =\n    \"${escaped}\";\n\n")
  string(APPEND entries "    {\"${path_literal}\", std::string_view(file_${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated at build time from ${INPUT_DIR} by cmake/embed_files.cmake. Do not edit.

#include <span>
#include <string_view>

#include \"platform/embedded_files.hpp\"

namespace {

${arrays}const platform::detail::EmbeddedEntry table[] = {
${entries}};

}  // namespace

namespace platform::detail {

std::span<const EmbeddedEntry> embedded_table() { return table; }

}  // namespace platform::detail
")

# Rewrite only on change, so an unchanged folder costs no recompilation.
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
