# Checks that sources compile (syntax and types, no code generated) with the
# include directories and definitions of the target they belong to, without
# building that target. Run in script mode by ctest:
#   cmake -DCOMPILADOR=<c++> -DINCLUDES=<dir|dir...> -DDEFINICOES=<def|def...>
#         -DFONTES=<source|source...> -P CompilaSemConstruir.cmake
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" definicoes "${DEFINICOES}")
string(REPLACE "|" ";" fontes "${FONTES}")
set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror)
foreach(dir ${includes})
  list(APPEND flags "-I${dir}")
endforeach()
foreach(def ${definicoes})
  list(APPEND flags "-D${def}")
endforeach()
set(falhas "")
foreach(fonte ${fontes})
  execute_process(COMMAND "${COMPILADOR}" ${flags} "${fonte}"
    RESULT_VARIABLE resultado OUTPUT_VARIABLE saida ERROR_VARIABLE saida)
  if(NOT resultado EQUAL 0)
    string(APPEND falhas "\n${fonte}:\n${saida}")
  endif()
endforeach()
if(falhas)
  message(FATAL_ERROR "Não compilam:${falhas}")
endif()
