# In a browser, through Emscripten: the same main becomes the page newton-fractal.html (from
# packaging/web/shell.html), newton-fractal.js and newton-fractal.wasm, served as static files.
# ASYNCIFY lets main's loops block as they do on a desktop: SDL's present and SDL_Delay give
# the browser its turn, so the picture grows row by row in the page.
set(shell_page ${CMAKE_CURRENT_LIST_DIR}/web/shell.html)
# Makes target a page of the shell page's (the benchmarks' floor page is one too).
function(newton_web_page target)
  set_target_properties(${target} PROPERTIES SUFFIX .html LINK_DEPENDS ${shell_page})
  # Debian's Emscripten 3.1.6 crashes minifying the page; the page is small anyway.
  target_link_options(${target} PRIVATE -sASYNCIFY -sALLOW_MEMORY_GROWTH -sMINIFY_HTML=0
                      "SHELL:--shell-file ${shell_page}")
endfunction()
newton_web_page(newton-fractal)
