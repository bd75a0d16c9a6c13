# cmake -DIN=utf8.txt -DOUT=file -P dos_text.cmake: a UTF-8 text as a DOS text file (code page
# 866, lines ending in CR LF). A character the code page lacks fails the build.
find_program(ICONV iconv REQUIRED)
find_program(SED sed REQUIRED)
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP866 ${IN}
                COMMAND ${SED} -e "s/$/\\r/"
                OUTPUT_FILE ${OUT}.tmp RESULTS_VARIABLE rc)
if(NOT rc STREQUAL "0;0")
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "${IN}: not convertible to code page 866 (${rc})")
endif()
file(RENAME ${OUT}.tmp ${OUT})
