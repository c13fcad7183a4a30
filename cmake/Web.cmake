# The program in a web page, built with Emscripten, and the page around it, gathered in the
# build's page/ folder, which the tests open and the web zip holds; none of it comes from
# elsewhere, and it works from a folder (file://) as from any web server, where it installs as
# an app and works offline.

# The program waits for the page without a busy loop: suspended (Asyncify) while a line or a key
# is awaited. A factory makes one instance of it a run, each with the page's console functions
# (web/console.js); it runs in a page, or under node for the end-to-end suite. Its main() is
# called by the page, through ccall, whose promise gives its exit status once it has returned
# (a main() that was suspended returns to no one else).
#
# Its WebAssembly is a file of its own (not -sSINGLE_FILE), so that the page compiles it once and
# makes each run a new instance of it (Module.instantiateWasm): the page loads it as a script in
# base64, node reads the file (tests/web/run_in_node.mjs). An instance needs little memory: the
# dialogue's stack is shallow and its buffers small. It allocates next to nothing (the streams'
# functions, once), so its malloc is emscripten's smallest, emmalloc: 8 KB less of a browser's
# download than the default dlmalloc, whose speed with many allocations it never needs.
# A build folder configured when the web preset built everything with SIMD keeps that in its
# cache, and the program without SIMD would then have it too, and load nowhere it is meant for.
if(CMAKE_CXX_FLAGS MATCHES "-msimd128")
  message(FATAL_ERROR "CMAKE_CXX_FLAGS holds -msimd128, from an older web preset: the program "
                      "without SIMD would have it too. Configure in a new folder (remove "
                      "${CMAKE_BINARY_DIR}).")
endif()
set(web_program_link_options -sSINGLE_FILE=0 -sASYNCIFY=1 -sMODULARIZE=1
    -sEXPORT_NAME=createSommaFrazioni -sENVIRONMENT=web,node -sINVOKE_RUN=0
    -sEXPORTED_RUNTIME_METHODS=ccall -sTOTAL_STACK=256KB -sINITIAL_MEMORY=1MB -sMALLOC=emmalloc)
target_link_options(somma-frazioni PRIVATE ${web_program_link_options})

# The same program without SIMD, for the engines that have none (a processor without SSE4.1,
# Safari before 16.4), where the module above does not even load: the page asks the browser
# whether it validates a few bytes of SIMD, and loads one or the other. Nothing but its search
# differs (src/arithmetic/search_variants_wasm_scalar.cpp).
add_arithmetic_and_conversation(_without_simd ${search_variants_without_simd})
add_executable(somma-frazioni-without-simd src/dialogue/main.cpp)
target_link_libraries(somma-frazioni-without-simd PRIVATE conversation_without_simd console
                                                          somma_warnings)
target_link_options(somma-frazioni-without-simd PRIVATE ${web_program_link_options})

# The page, gathered (cmake/gather-web-page.mjs) by the rule of cmake/web-page.mjs: what web/
# holds, the icons, the program, and the service worker that keeps them all for offline use.
set(SOMMA_PAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/page)
file(GLOB somma_page_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*
     ${PROJECT_SOURCE_DIR}/packaging/icons/web/*.png)
set(somma_page_gatherer ${PROJECT_SOURCE_DIR}/cmake/gather-web-page.mjs)
find_program(SOMMA_NODE NAMES node nodejs REQUIRED)
add_custom_command(OUTPUT ${SOMMA_PAGE_DIR}/service-worker.js
                   COMMAND ${SOMMA_NODE} ${somma_page_gatherer} ${PROJECT_SOURCE_DIR}
                           $<TARGET_FILE_DIR:somma-frazioni> ${SOMMA_PAGE_DIR} ${PROJECT_VERSION}
                   DEPENDS somma-frazioni somma-frazioni-without-simd ${somma_page_gatherer}
                           ${PROJECT_SOURCE_DIR}/cmake/web-page.mjs
                           ${somma_page_sources}
                           ${PROJECT_SOURCE_DIR}/packaging/icons/io.github.somma_frazioni.SommaFrazioni.svg
                   COMMENT "Gathering the web page"
                   VERBATIM)
add_custom_target(web_page ALL DEPENDS ${SOMMA_PAGE_DIR}/service-worker.js)
