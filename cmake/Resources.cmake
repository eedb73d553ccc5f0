# Embeds the files listed in resources/resources.list into the program.
# Each line is "<id> <kind> <Name> <file>"; a relative file is taken from
# resources/, an absolute one from the system (the UI fonts come from Debian's
# font package). The bytes are pulled in by the assembler's .incbin, so even
# the models cost nothing at compile time; a generated table maps each id to
# its bytes. The code names resources only through the generated header
# "resources/resource_ids.h": one constant k<Name> per line, and the ids of
# the kind "icon" (the interface icons) in the list's order.

function(tarsel_embed_resources target list_file)
  file(STRINGS ${list_file} lines)
  get_filename_component(base_dir ${list_file} DIRECTORY)
  set(asm "")
  set(table "")
  set(externs "")
  set(files "")
  set(ids "")
  set(names "")
  set(constants "")
  set(icons "")
  set(icon_count 0)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^([0-9]+)[ \t]+(font|model|icon|window)[ \t]+([A-Z][A-Za-z0-9]*)[ \t]+(.+)$")
      message(FATAL_ERROR "resources.list: cannot read line '${line}'")
    endif()
    set(id ${CMAKE_MATCH_1})
    set(kind ${CMAKE_MATCH_2})
    set(name ${CMAKE_MATCH_3})
    set(path ${CMAKE_MATCH_4})
    if(id IN_LIST ids OR name IN_LIST names)
      message(FATAL_ERROR "resources.list: the id ${id} or the name ${name} stands twice")
    endif()
    list(APPEND ids ${id})
    list(APPEND names ${name})
    string(APPEND constants "inline constexpr int k${name} = ${id};\n")
    if(kind STREQUAL "icon")
      if(icon_count GREATER 0)
        string(APPEND icons ", ")
      endif()
      string(APPEND icons "${id}")
      math(EXPR icon_count "${icon_count} + 1")
    endif()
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
  file(WRITE ${gen_dir}/resource_ids.h.tmp
    "// Generated from resources/resources.list; do not edit.\n"
    "#pragma once\n\n"
    "#include <array>\n\n"
    "namespace tarsel::resources {\n\n"
    "${constants}\n"
    "// The interface icons, in the list's order.\n"
    "inline constexpr std::array<int, ${icon_count}> kInterfaceIcons{${icons}};\n\n"
    "}  // namespace tarsel::resources\n")
  configure_file(${gen_dir}/resource_ids.h.tmp ${gen_dir}/resource_ids/resources/resource_ids.h COPYONLY)

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  set_source_files_properties(${gen_dir}/embedded_resources.S PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE ${gen_dir}/embedded_resources.S ${gen_dir}/embedded_resource_table.cpp)
  target_include_directories(${target} PUBLIC ${gen_dir}/resource_ids)
endfunction()
