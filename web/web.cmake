# The WebAssembly targets, configured with emcmake against the prefix that
# scripts/web-toolchain.sh builds:
#   novaline_web   the page's game (novaline.js, novaline.wasm, novaline.data), driven by the
#                  browser's frame callback; progress in IndexedDB
#   novaline_node  the same game for Node.js with the real file system, for headless tools
#   novaline_text_bake  draws the first frame's texts at build time, for the page's data file

set(NOVALINE_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
# Debian's Python, which has Debian's python3-fonttools (a Python of one's own may not).
set(NOVALINE_PYTHON /usr/bin/python3)

# SDL's browser audio needs these two library functions kept; a '$' does not survive CMake's
# Makefile generator on a command line, so they go in a response file.
set(NOVALINE_WEB_RSP "${CMAKE_BINARY_DIR}/web-link.rsp")
file(WRITE "${NOVALINE_WEB_RSP}" "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$autoResumeAudioContext','$dynCall']\n")

# Every strtod call goes first through web/exact_strtod.cpp, which gives short decimals with one
# exact double operation; the C library's 128-bit conversion stays for the rest.
add_library(novaline_exact_strtod OBJECT web/exact_strtod.cpp)
target_link_libraries(novaline_exact_strtod PRIVATE novaline_engine)

set(NOVALINE_WEB_COMMON_LINK
  -Wl,--wrap=strtod
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sTOTAL_STACK=1048576
  "@${NOVALINE_WEB_RSP}")

# The list of the content folder's files the page reads instead of listing the folder as it
# starts. Brought up to date with every build, from the folder the page packs; it changes only
# when a file comes or goes, and then the page re-links.
set(NOVALINE_CONTENT_LISTING "${CMAKE_BINARY_DIR}/content-listing.txt")
add_custom_target(novaline_content_listing
  COMMAND ${CMAKE_COMMAND} -DCONTENT=${CMAKE_SOURCE_DIR}/content -DOUT=${NOVALINE_CONTENT_LISTING}
          -P ${CMAKE_SOURCE_DIR}/web/content_listing.cmake
  BYPRODUCTS ${NOVALINE_CONTENT_LISTING}
  VERBATIM)

# The page's first frame draws its texts from pictures made here by the page's own font
# library, for the canvas sizes of common phones (real pixels, portrait); any other size draws
# them with the font as it starts. Sizes that give the same text sizes share their pictures.
set(NOVALINE_BOOT_TEXT_SIZES 720x1600 750x1334 828x1792 1080x2340 1080x2400 1125x2436 1170x2532 1179x2556
    1242x2688 1284x2778 1290x2796 1440x3120 1440x3200)
file(GLOB_RECURSE NOVALINE_CONTENT_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
find_program(NOVALINE_NODE NAMES node nodejs REQUIRED)

# The page's font holds only the characters the game can draw (see web/subset_font.py), a
# twentieth of the whole face; the page draws unhinted, and unhinted the two draw alike.
set(NOVALINE_PAGE_FONT "${CMAKE_BINARY_DIR}/page-font.ttf")
file(GLOB_RECURSE NOVALINE_CODE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*.cpp" "${CMAKE_SOURCE_DIR}/src/*.h")
add_custom_command(OUTPUT ${NOVALINE_PAGE_FONT}
  COMMAND ${NOVALINE_PYTHON} ${CMAKE_SOURCE_DIR}/web/subset_font.py ${NOVALINE_FONT} ${NOVALINE_PAGE_FONT}
          ${CMAKE_SOURCE_DIR}/content ${CMAKE_SOURCE_DIR}/src
  DEPENDS ${CMAKE_SOURCE_DIR}/web/subset_font.py ${NOVALINE_FONT} ${NOVALINE_CONTENT_FILES} ${NOVALINE_CODE_FILES}
  VERBATIM)

add_executable(novaline_text_bake web/bake_boot_text.cpp)
target_link_libraries(novaline_text_bake PRIVATE novaline_app novaline_exact_strtod)
set_target_properties(novaline_text_bake PROPERTIES OUTPUT_NAME novaline-text-bake SUFFIX ".js")
target_link_options(novaline_text_bake PRIVATE ${NOVALINE_WEB_COMMON_LINK}
  -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
set(NOVALINE_BOOT_TEXT "${CMAKE_BINARY_DIR}/boot-text")
set(NOVALINE_BOOT_TEXT_STAMP "${CMAKE_BINARY_DIR}/boot-text.stamp")
add_custom_command(OUTPUT ${NOVALINE_BOOT_TEXT_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${NOVALINE_BOOT_TEXT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NOVALINE_BOOT_TEXT}
  COMMAND ${NOVALINE_NODE} $<TARGET_FILE:novaline_text_bake> ${CMAKE_SOURCE_DIR}/content ${NOVALINE_PAGE_FONT}
          ${NOVALINE_BOOT_TEXT} ${NOVALINE_BOOT_TEXT_SIZES}
  COMMAND ${CMAKE_COMMAND} -E touch ${NOVALINE_BOOT_TEXT_STAMP}
  DEPENDS novaline_text_bake ${NOVALINE_CONTENT_FILES} ${NOVALINE_PAGE_FONT}
  VERBATIM)
add_custom_target(novaline_boot_text DEPENDS ${NOVALINE_BOOT_TEXT_STAMP})

add_executable(novaline_web src/app/main.cpp)
add_dependencies(novaline_web novaline_content_listing novaline_boot_text)
target_link_libraries(novaline_web PRIVATE novaline_app novaline_exact_strtod)
set_target_properties(novaline_web PROPERTIES OUTPUT_NAME novaline SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/page")
target_link_options(novaline_web PRIVATE ${NOVALINE_WEB_COMMON_LINK}
  -sENVIRONMENT=web
  -sEXIT_RUNTIME=0
  # WebGL extensions stay off unless asked for: SDL's 2D renderer uses none, and turning on
  # every one the browser has costs a slow phone tens of milliseconds before the first frame.
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  # The optimizer would put every function called from one place only into its caller, however
  # big. A browser compiles a function whole when it is first called, so the page's start would
  # compile all of, say, a frame step's phases and every part an object can have, used or not;
  # kept apart, only those called are compiled.
  -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=200
  -lidbfs.js
  -sEXPORTED_FUNCTIONS=['_main','_novaline_probe']
  -sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ENV','ccall','addRunDependency','removeRunDependency']
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${NOVALINE_CONTENT_LISTING}@/content-listing.txt"
  "SHELL:--preload-file ${NOVALINE_PAGE_FONT}@${NOVALINE_FONT}"
  "SHELL:--preload-file ${NOVALINE_BOOT_TEXT}@/boot-text"
  "SHELL:--exclude-file *.md"
  "SHELL:--exclude-file *.py")
# The page re-links when content changes.
set_property(TARGET novaline_web APPEND PROPERTY LINK_DEPENDS ${NOVALINE_CONTENT_FILES} ${NOVALINE_CONTENT_LISTING}
  ${NOVALINE_BOOT_TEXT_STAMP} ${NOVALINE_PAGE_FONT})

add_executable(novaline_node src/app/main.cpp)
target_link_libraries(novaline_node PRIVATE novaline_app novaline_exact_strtod)
set_target_properties(novaline_node PROPERTIES OUTPUT_NAME novaline-node SUFFIX ".js")
target_link_options(novaline_node PRIVATE ${NOVALINE_WEB_COMMON_LINK}
  -sENVIRONMENT=node
  -sNODERAWFS=1
  -sWASM_ASYNC_COMPILATION=0  # Node 18+ has fetch(), which this emscripten would try on a file path
  -sEXIT_RUNTIME=1
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/node-env.js")
set_property(TARGET novaline_node APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/node-env.js")
