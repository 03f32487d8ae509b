# The GLSL programs of a folder, compiled to SPIR-V by glslc at build time and
# embedded in a target: <stem>.<stage> becomes the array of 32-bit words
# spirv_<stage>_<stem> and its size in bytes spirv_size_<stage>_<stem>,
# declared in ${KELMORVANE_GENERATED_DIR}/render/vk/ShaderPrograms.h. glslc runs through a cache of
# its outputs (cmake/glslc-cached).
find_program(GLSLC glslc REQUIRED)

function(kelmorvane_embed_shaders target shader_dir)
  file(GLOB shaders CONFIGURE_DEPENDS ${shader_dir}/*.vert ${shader_dir}/*.frag ${shader_dir}/*.comp)
  list(SORT shaders)
  file(GLOB includes CONFIGURE_DEPENDS ${shader_dir}/*.glsl)
  set(out_dir ${KELMORVANE_GENERATED_DIR}/render/vk)
  set(declarations "")
  foreach(shader ${shaders})
    get_filename_component(stem ${shader} NAME_WE)
    get_filename_component(extension ${shader} LAST_EXT)
    string(SUBSTRING ${extension} 1 -1 stage)
    set(name ${stage}_${stem})
    set(words ${out_dir}/${name}.spv.inc)
    # Subgroup operations need SPIR-V 1.3, Vulkan 1.1's; the other programs stay at 1.0's.
    file(STRINGS ${shader} subgroups REGEX "GL_KHR_shader_subgroup")
    if(subgroups)
      set(target_env vulkan1.1)
    else()
      set(target_env vulkan1.0)
    endif()
    add_custom_command(OUTPUT ${words}
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/glslc-cached ${GLSLC} ${shader} ${words}
              --target-env=${target_env} -O -Werror -mfmt=c -- ${includes}
      DEPENDS ${shader} ${includes} ${PROJECT_SOURCE_DIR}/cmake/glslc-cached ${PROJECT_SOURCE_DIR}/cmake/cached-entries
      COMMENT "Compiling shader ${stem}.${stage}"
      VERBATIM)
    set(source ${out_dir}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Generated from ${shader}.
#include \"render/vk/ShaderPrograms.h\"

const uint32_t spirv_${name}[] =
#include \"${name}.spv.inc\"
;
const uint64_t spirv_size_${name} = sizeof(spirv_${name});
")
    set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${words})
    target_sources(${target} PRIVATE ${words} ${source})
    string(APPEND declarations "extern const uint32_t spirv_${name}[];\nextern const uint64_t spirv_size_${name};\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out_dir}/ShaderPrograms.h CONTENT "#pragma once
// Generated: the SPIR-V programs built into the engine.
#include <cstdint>

${declarations}")
endfunction()
