# Checks, with the include directories a layer's library really compiles
# with, that the layer sees the headers of its own layer and of every layer
# before it in the layer order, and that the header of any later layer is not
# found. Run in script mode by ctest:
#   cmake -DCOMPILADOR=<c++> -DINCLUDES=<dir|dir...> -DCAMADA=<layer>
#         -DCAMADAS=<layer|layer...> -DFONTES=<src> -DPASTA=<work folder>
#         -P VerificaCamadas.cmake
# CAMADAS is the layer order; a layer may use every layer listed before it.
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" camadas "${CAMADAS}")
set(flags "")
foreach(dir ${includes})
  list(APPEND flags "-I${dir}")
endforeach()
list(FIND camadas "${CAMADA}" posicao)
if(posicao LESS 0)
  message(FATAL_ERROR "camada desconhecida: ${CAMADA}")
endif()
file(MAKE_DIRECTORY "${PASTA}")

set(falhas "")
set(indice 0)
foreach(outra ${camadas})
  file(GLOB_RECURSE cabecalhos RELATIVE "${FONTES}" "${FONTES}/${outra}/*.h")
  list(SORT cabecalhos)
  list(GET cabecalhos 0 cabecalho)
  set(sonda "${PASTA}/sonda_${outra}.cpp")
  file(WRITE "${sonda}" "#include \"${cabecalho}\"\n")
  execute_process(COMMAND "${COMPILADOR}" -std=c++20 -fsyntax-only ${flags} "${sonda}"
    RESULT_VARIABLE resultado OUTPUT_VARIABLE saida ERROR_VARIABLE saida)
  if(indice LESS_EQUAL posicao)
    if(NOT resultado EQUAL 0)
      string(APPEND falhas "\n${CAMADA} deve ver ${cabecalho}:\n${saida}")
    endif()
  else()
    string(FIND "${saida}" "${cabecalho}: No such file or directory" naoAchado)
    if(resultado EQUAL 0 OR naoAchado LESS 0)
      string(APPEND falhas "\n${CAMADA} não deve ver ${cabecalho} (resultado ${resultado}):\n${saida}")
    endif()
  endif()
  math(EXPR indice "${indice} + 1")
endforeach()
if(falhas)
  message(FATAL_ERROR "Ordem das camadas violada:${falhas}")
endif()
