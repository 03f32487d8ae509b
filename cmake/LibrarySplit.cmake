# The engine is two shared libraries, split by where a file lives:
# - kelmorvane_core (libkelmorvane-core.so): everything the dedicated server and the developer
#   tool run. It needs no display, graphics or sound stack.
# - kelmorvane_client (libkelmorvane-client.so): the graphical client on top of the core: the
#   client folders, the client session and the SDL adapter with the clipboard it serves. Two
#   client-folder files stay in the core because hosts need them: the GUI palette (gui/Color),
#   since panel controllers answer slot highlights on the host, and the map's tile cache
#   (ingame/RemoteMap), since servers build the tiles.
# The same rule places tests (a path below tests/) and benchmarks: a test of a client file
# links the client library, every other test only the core.

# Sets `out` to "client" or "core" for a path relative to src/ (or tests/).
function(kelmorvane_library_of rel out)
  # Client-folder files the host side needs too.
  if(rel MATCHES "^gui/Color\\.(h|cpp)$" OR rel MATCHES "^ingame/RemoteMap[^/]*$")
    set(${out} core PARENT_SCOPE)
    return()
  endif()
  foreach(pattern
      "^(render|gui|screens|ingame|audio)/"
      "^core/KelmorvaneClient[^/]*$"
      "^core/WindowHost[^/]*$"
      "^core/Clipboard[^/]*$"
      "^platform/Sdl[^/]*$")
    if(rel MATCHES "${pattern}")
      set(${out} client PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} core PARENT_SCOPE)
endfunction()
