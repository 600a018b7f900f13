# zovk_embed_resources(OUT_VAR files...): generates one .cpp per file holding
#   extern const unsigned char zovk_res_<name>[]; extern const unsigned long zovk_res_<name>_size;
# with <name> the file name, non-alphanumerics turned into '_'. Declarations: src/platform/resources.h.
function(zovk_embed_resources out_var)
  set(outputs)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} ident)
    set(out ${CMAKE_BINARY_DIR}/generated/res_${ident}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DIDENT=${ident}
              -P ${CMAKE_SOURCE_DIR}/cmake/embed_one.cmake
      DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/embed_one.cmake VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
