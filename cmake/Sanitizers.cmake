# Applied to every target of the tree, so that the core, the tests and the tools agree.
if(LUMETTA_SANITIZE)
  string(REPLACE "," ";" _lumetta_sanitizers "${LUMETTA_SANITIZE}")
  foreach(_s IN LISTS _lumetta_sanitizers)
    add_compile_options(-fsanitize=${_s})
    add_link_options(-fsanitize=${_s})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()
