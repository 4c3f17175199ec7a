# Turns one file into a C++ source that holds its bytes, so that the program
# carries the file inside itself. Run in script mode at build time:
#   cmake -DENTRADA=<file> -DSAIDA=<generated .cpp> -DFUNCAO=<accessor name> -P EmbuteArquivo.cmake
# The generated source defines, in namespace tv,
#   std::string_view <FUNCAO>();
# which answers the file's bytes exactly (no terminator added to the view).
file(READ "${ENTRADA}" conteudo HEX)
string(LENGTH "${conteudo}" digitos)
math(EXPR tamanho "${digitos} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${conteudo}")
# One line per 16 bytes keeps the generated file readable in a diff tool.
string(REPEAT "0x..," 16 dezesseis)
string(REGEX REPLACE "(${dezesseis})" "\\1\n    " bytes "${bytes}")
file(WRITE "${SAIDA}.tmp"
"// Generated from ${ENTRADA} at build time. Do not edit.\n"
"#include <cstddef>\n#include <string_view>\n\n"
"namespace tv {\n\nnamespace {\n"
"const unsigned char Bytes[] = {\n    ${bytes}0x00};\n"
"constexpr std::size_t Tamanho = ${tamanho};\n}  // namespace\n\n"
"std::string_view ${FUNCAO}() { return {reinterpret_cast<const char*>(Bytes), Tamanho}; }\n\n"
"}  // namespace tv\n")
file(COPY_FILE "${SAIDA}.tmp" "${SAIDA}" ONLY_IF_DIFFERENT)
file(REMOVE "${SAIDA}.tmp")
