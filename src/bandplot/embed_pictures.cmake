# Writes a C++ source holding the bytes of the legend pictures, so the program can draw its
# colour legends when the pictures are missing from the working directory.
# Usage: cmake -DOUT=<file.cpp> "-DINPUTS=<a.png|b.png>" -P embed_pictures.cmake
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(body "")
set(table "")
set(i 0)
foreach(path IN LISTS INPUTS)
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char picture_${i}[] = {\n${bytes}\n};\n")
  string(APPEND table "    {\"${name}\", picture_${i}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated at build time from resources/*.png; do not edit.\n"
  "#include \"bandplot/embedded_pictures.hpp\"\n\n"
  "namespace orvalis {\n\nnamespace {\n${body}}  // namespace\n\n"
  "const std::vector<EmbeddedPicture>& embedded_pictures() {\n"
  "    static const std::vector<EmbeddedPicture> pictures{\n${table}    };\n"
  "    return pictures;\n}\n\n}  // namespace orvalis\n")
file(RENAME "${OUT}.tmp" "${OUT}")
