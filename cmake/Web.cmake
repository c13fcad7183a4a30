# The program in a web page, built with Emscripten: somma-frazioni.js, one file that carries the
# WebAssembly in itself (a page opened from a folder, file://, may fetch nothing beside it), and
# the page around it, web/: the console window made of the web's own parts (a log and a text
# field), with its style. Everything the page needs is gathered in the build's page/ folder,
# which the tests open and the web zip holds; none of it comes from elsewhere.

# The program waits for the page without a busy loop: suspended (Asyncify) while a line or a key
# is awaited. A factory makes one instance of it a run, each with the page's console functions
# (web/console.js); it runs in a page, or under node for the end-to-end suite. Its main() is
# called by the page, through ccall, whose promise gives its exit status once it has returned
# (a main() that was suspended returns to no one else).
target_link_options(somma-frazioni PRIVATE -sASYNCIFY=1 -sMODULARIZE=1
                    -sEXPORT_NAME=createSommaFrazioni -sENVIRONMENT=web,node -sINVOKE_RUN=0
                    -sEXPORTED_RUNTIME_METHODS=ccall)

# The page, gathered: what web/ holds, the icon, and the program.
set(SOMMA_PAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/page)
set(somma_page_files ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/console.js
                     ${PROJECT_SOURCE_DIR}/web/console.css)
set(somma_page_icon ${PROJECT_SOURCE_DIR}/packaging/icons/io.github.somma_frazioni.SommaFrazioni.svg)
add_custom_command(OUTPUT ${SOMMA_PAGE_DIR}/index.html
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${SOMMA_PAGE_DIR}
                   COMMAND ${CMAKE_COMMAND} -E copy ${somma_page_files} ${SOMMA_PAGE_DIR}
                   COMMAND ${CMAKE_COMMAND} -E copy ${somma_page_icon} ${SOMMA_PAGE_DIR}/icon.svg
                   DEPENDS ${somma_page_files} ${somma_page_icon}
                   VERBATIM)
add_custom_target(web_page ALL
                  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:somma-frazioni> ${SOMMA_PAGE_DIR}
                  DEPENDS ${SOMMA_PAGE_DIR}/index.html somma-frazioni
                  VERBATIM)
