# Name tables of the Vulkan enumerations the renderer prints, taken from the
# installed Vulkan headers: every enumerant with a value of its own (aliases
# and the MAX_ENUM markers left out), written as X-macro lists into
# ${KELMORVANE_GENERATED_DIR}/render/vk/EnumNames.inc.
find_file(VULKAN_CORE_HEADER vulkan/vulkan_core.h HINTS ${Vulkan_INCLUDE_DIRS} REQUIRED)
# Only the lines the lists are made of: the whole header is tens of thousands of lines, which CMake
# would otherwise walk three times at every configure.
file(STRINGS ${VULKAN_CORE_HEADER} vulkan_core_lines REGEX "^(typedef enum |} | +[A-Za-z0-9_]+ = [0-9]+,?$)")

function(kelmorvane_enum_list out_var enum_name)
  set(inside FALSE)
  set(names "")
  foreach(line IN LISTS vulkan_core_lines)
    if(line MATCHES "^typedef enum ${enum_name} {")
      set(inside TRUE)
    elseif(inside AND line MATCHES "^} ${enum_name};")
      break()
    elseif(inside AND line MATCHES "^ +([A-Za-z0-9_]+) = [0-9]+,?$")
      string(APPEND names " X(${CMAKE_MATCH_1})")
    endif()
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

kelmorvane_enum_list(format_names VkFormat)
kelmorvane_enum_list(color_space_names VkColorSpaceKHR)
kelmorvane_enum_list(present_mode_names VkPresentModeKHR)
set(enum_names_text "// Generated from ${VULKAN_CORE_HEADER}.
#define KELMORVANE_VK_FORMATS(X)${format_names}
#define KELMORVANE_VK_COLOR_SPACES(X)${color_space_names}
#define KELMORVANE_VK_PRESENT_MODES(X)${present_mode_names}
")
file(CONFIGURE OUTPUT ${KELMORVANE_GENERATED_DIR}/render/vk/EnumNames.inc CONTENT "${enum_names_text}")
