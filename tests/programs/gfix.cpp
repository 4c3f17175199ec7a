// A fake gfix for tests: prints what Firebird 3's gfix prints in the
// situation its environment names and exits as gfix does (see
// FerramentaFirebirdFalsa.h). Situations (TIDEVAULT_FALSO_GFIX_SAIDA):
//   ok                nothing wrong (the default): prints nothing
//   erros_validacao   a validation (-v, or -mend) that found page errors:
//                     the summary, exit code 0 as gfix gives it
//   banco_ausente     the database file does not exist
//   sem_permissao     the server may not open the database file
//   login_invalido    the login is refused
#include <string>
#include <vector>

#include "FerramentaFirebirdFalsa.h"

using namespace tv::teste::falso;

int main(int argc, char** argv) {
    const TFerramenta gfix("GFIX", argc, argv);
    const auto posicionais = Posicionais(gfix.Argumentos());
    const std::string banco = posicionais.empty() ? "" : posicionais.back();
    const std::string situacao = gfix.Situacao().empty() ? "ok" : gfix.Situacao();

    const auto erroAbertura = [&](const std::string& pMotivo) {
        return std::vector<std::string>{
            "I/O error during \"open\" operation for file \"" + ArquivoDoBanco(banco) + "\"",
            "-Error while trying to open file", "-" + pMotivo};
    };

    if (situacao == "ok") return gfix.Responde({}, 0);
    if (situacao == "erros_validacao")
        return gfix.Responde({"Summary of validation errors", "\tNumber of database page errors\t: 1",
                              "\tNumber of database page warnings\t: 1"},
                             0);
    if (situacao == "banco_ausente") return gfix.Responde(erroAbertura("No such file or directory"), 1);
    if (situacao == "sem_permissao") return gfix.Responde(erroAbertura("Permission denied"), 1);
    if (situacao == "login_invalido")
        return gfix.Responde({"Your user name and password are not defined. Ask your database administrator to "
                              "set up a Firebird login."},
                             1);
    Escreve("situação desconhecida: " + situacao + "\n");
    return 122;
}
