# The program in a web page, built with Emscripten: somma-frazioni.js, one file that carries the
# WebAssembly in itself (a page opened from a folder, file://, may fetch nothing beside it), and
# the page around it, web/, with the terminal it runs in (xterm.js, from the npm registry,
# pinned in web/package-lock.json). Everything the page needs is gathered in the build's page/
# folder, which the tests open and the web zip holds.

# The program waits for the page's terminal without a busy loop: suspended (Asyncify) while a
# line or a key is awaited. A factory makes one instance of it a run, each with the terminal's
# functions (web/terminal.js); it runs in a page, or under node for the end-to-end suite. Its
# main() is called by the page, through ccall, whose promise gives its exit status once it has
# returned (a main() that was suspended returns to no one else).
target_link_options(somma-frazioni PRIVATE -sASYNCIFY=1 -sMODULARIZE=1
                    -sEXPORT_NAME=createSommaFrazioni -sENVIRONMENT=web,node -sINVOKE_RUN=0
                    -sEXPORTED_RUNTIME_METHODS=ccall)

# xterm.js and its fit addon, as web/package-lock.json pins them, installed where the build is.
find_program(SOMMA_NPM npm REQUIRED)
set(somma_npm_dir ${CMAKE_CURRENT_BINARY_DIR}/npm)
set(SOMMA_NODE_MODULES ${somma_npm_dir}/node_modules)
set(somma_terminal_files ${SOMMA_NODE_MODULES}/@xterm/xterm/lib/xterm.js
                         ${SOMMA_NODE_MODULES}/@xterm/xterm/css/xterm.css
                         ${SOMMA_NODE_MODULES}/@xterm/addon-fit/lib/addon-fit.js)
file(MAKE_DIRECTORY ${somma_npm_dir})
add_custom_command(OUTPUT ${SOMMA_NODE_MODULES}/.package-lock.json ${somma_terminal_files}
                   COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/package.json
                           ${PROJECT_SOURCE_DIR}/web/package-lock.json ${somma_npm_dir}
                   COMMAND ${SOMMA_NPM} ci --no-audit --no-fund --ignore-scripts --loglevel=error
                   WORKING_DIRECTORY ${somma_npm_dir}
                   DEPENDS ${PROJECT_SOURCE_DIR}/web/package.json
                           ${PROJECT_SOURCE_DIR}/web/package-lock.json
                   COMMENT "npm ci: the terminal of the web page, and the browser tests' driver"
                   VERBATIM)

# The page, gathered: what web/ holds, xterm.js beside it, and the program.
set(SOMMA_PAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/page)
set(somma_page_files ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/terminal.js
                     ${somma_terminal_files})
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
