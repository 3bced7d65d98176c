# Writes one stored image as a C++ array: cmake -DNAME=n -DINPUT=file.bmp -DOUTPUT=n.cpp -P this.
# Run at build time, so that only an image that changed is converted and compiled again.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
# Sixteen bytes a line keep the file readable and the compiler's lines short.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" body "${body}")
file(WRITE ${OUTPUT}.tmp
  "// Generated at build time from assets/${NAME}.bmp.\n"
  "#include <cstddef>\n\n"
  "extern const unsigned char hg_asset_${NAME}[];\n"
  "extern const size_t hg_asset_${NAME}_size;\n"
  "alignas(16) const unsigned char hg_asset_${NAME}[] = {\n${body}};\n"
  "const size_t hg_asset_${NAME}_size = ${bytes};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
