file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUT} "// generated from ${IN}\n"
  "extern const unsigned char zovk_res_${IDENT}[] = {${body}};\n"
  "extern const unsigned long zovk_res_${IDENT}_size = ${size}UL;\n")
