# Embeds the files listed in resources/resources.list into the program.
# Each line is "<id> <file>"; a relative file is taken from resources/, an
# absolute one from the system (the UI fonts come from Debian's font package).
# The bytes are pulled in by the assembler's .incbin, so even the models cost
# nothing at compile time; a generated table maps each id to its bytes.

function(tarsel_embed_resources target list_file)
  file(STRINGS ${list_file} lines)
  get_filename_component(base_dir ${list_file} DIRECTORY)
  set(asm "")
  set(table "")
  set(externs "")
  set(files "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^([0-9]+)[ \t]+(.+)$")
      message(FATAL_ERROR "resources.list: cannot read line '${line}'")
    endif()
    set(id ${CMAKE_MATCH_1})
    set(path ${CMAKE_MATCH_2})
    if(NOT IS_ABSOLUTE ${path})
      set(path ${base_dir}/${path})
    endif()
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "resource ${id}: missing file ${path}")
    endif()
    list(APPEND files ${path})
    string(APPEND asm
      "    .section .rodata.tarsel_res_${id},\"a\"\n"
      "    .balign 16\n"
      "    .global tarsel_res_${id}_begin\n"
      "    .global tarsel_res_${id}_end\n"
      "tarsel_res_${id}_begin:\n"
      "    .incbin \"${path}\"\n"
      "tarsel_res_${id}_end:\n"
      "    .byte 0\n")
    string(APPEND externs "extern const unsigned char tarsel_res_${id}_begin[], tarsel_res_${id}_end[];\n")
    string(APPEND table "    {${id}, tarsel_res_${id}_begin, tarsel_res_${id}_end},\n")
  endforeach()
  string(APPEND asm "    .section .note.GNU-stack,\"\",@progbits\n")

  set(gen_dir ${CMAKE_BINARY_DIR}/generated)
  file(WRITE ${gen_dir}/embedded_resources.S.tmp "${asm}")
  configure_file(${gen_dir}/embedded_resources.S.tmp ${gen_dir}/embedded_resources.S COPYONLY)
  file(WRITE ${gen_dir}/embedded_resource_table.cpp.tmp
    "// Generated from resources/resources.list; do not edit.\n"
    "#include \"platform/embedded_resources.h\"\n\n"
    "extern \"C\" {\n${externs}}\n\n"
    "namespace tarsel::platform::detail {\n"
    "const EmbeddedResourceEntry kEmbeddedResources[] = {\n${table}    {0, nullptr, nullptr}};\n"
    "}\n")
  configure_file(${gen_dir}/embedded_resource_table.cpp.tmp ${gen_dir}/embedded_resource_table.cpp COPYONLY)

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  set_source_files_properties(${gen_dir}/embedded_resources.S PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE ${gen_dir}/embedded_resources.S ${gen_dir}/embedded_resource_table.cpp)
endfunction()
